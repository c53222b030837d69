// The program with the simulated instrument and a running (headless) LibreOffice Calc: rows of
// arriving exposures, their undo, a waveform export by Send, and a book closed mid-export.
#include "program_with_calc.h"

#include <QProgressBar>

#include <gmock/gmock.h>

namespace {

using e2e::fixture;
using e2e::ProgramWithCalc;
using testing::ElementsAre;

TEST_F(ProgramWithCalc, arrivingRecordsLandAtTheStartCell_undoClearsThem_sendMakesTheChart) {
    const std::string b = newBook();
    ASSERT_EQ(b.rfind("Untitled", 0), 0u) << b;
    EXPECT_EQ(w->combSheets->currentText(), QStringLiteral("Sheet2"));
    EXPECT_EQ(w->StartCell->text(), QStringLiteral("A1"));
    typeStartCell(QStringLiteral("c4"));
    EXPECT_EQ(w->StartCell->text(), QStringLiteral("C4"));

    startLink();
    ASSERT_TRUE(w->session().ExcelConnected) << "the chosen book is open: automatic sending is on";
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(
        pumpUntil([&] { return w->StartCell->text() == QStringLiteral("C5"); }, std::chrono::seconds(30)));
    EXPECT_TRUE(book(b)->cell("Sheet2", 4, 3).isNumber);
    EXPECT_TRUE(log().Exposure(1)->xlExist);

    w->mnuExposureUndo->trigger();
    ASSERT_TRUE(settled());
    EXPECT_EQ(w->StartCell->text(), QStringLiteral("C4"));
    EXPECT_TRUE(book(b)->cell("Sheet2", 4, 3).empty);
    w->mnuExposureRedo->trigger();
    ASSERT_TRUE(settled());
    EXPECT_EQ(w->StartCell->text(), QStringLiteral("C5"));
    EXPECT_FALSE(book(b)->cell("Sheet2", 4, 3).empty);

    w->combExport->setCurrentIndex(0); // "Waveforms"
    log().ExpSelected(1);
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    ASSERT_TRUE(settled());
    auto after = book(b);
    EXPECT_EQ(after->cell("ChartData", 1, 2).text, "Exposure 1");
    EXPECT_EQ(after->cell("ChartData", 2, 2).text, "Time ms");
    ASSERT_EQ(after->charts().size(), 1u);
    EXPECT_EQ(after->charts()[0].sheetName, "Exposure 1");
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
}

TEST_F(ProgramWithCalc, bookClosedDuringAnExport_showsTheMessageAndTheProgramGoesOn) {
    const std::string b = newBook();
    for (int i = 0; i < 60; ++i)
        log().ParseData(fixture("record_v600_rf.txt"), true, false);
    // Rows go in blocks of 50: the book closes after the first block.
    QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (v == 50) book(b)->close();
    });
    prompt.script({platform::MsgResult::Ok});
    w->combExport->setCurrentIndex(2); // "All exposures"
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_THAT(prompt.texts(),
                ElementsAre(testing::StartsWith("Export all exposures"), excel::kClosedMessage));
    EXPECT_EQ(prompt.calls.back().title, "Mirelon (error 424)");
    EXPECT_FALSE(w->pbStatusBarProgress->isVisible());

    // The program goes on: a new book takes rows again, and the list holds it alone.
    const std::string again = newBook();
    EXPECT_EQ(w->combBooks->count(), 2);
    w->combExport->setCurrentIndex(1); // "This exposure"
    log().ExpSelected(1);
    prompt.script({platform::MsgResult::Ok});
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(book(again)->cell("Sheet2", 1, 1).empty);
}

} // namespace
