// The instrument is answered in time whatever the office does while rows go out automatically:
// the chosen book closed with its message left open, the office frozen, the program holding the
// clipboard, an office whose pipe takes requests and never answers. And the panel used with the
// mouse: choosing a book refills the sheet list, New Book sends the rows to the book it made.
#include "program_with_calc.h"
#include "unanswered_pipe.h"

#include "excel/calc/office_pipe.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gmock/gmock.h>

namespace {

using e2e::ProgramWithCalc;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The helpers for records on the line and their answers are ProgramWithCalc's.
class OfficeFaults : public ProgramWithCalc {};

TEST_F(OfficeFaults, chosenBookClosed_itsMessageLeftOpen_theLinkGoesOn_oneBoxAtATime) {
    newBook(); // another book stays open: the office answers, the chosen book is not there
    const std::string b = newBook();
    startLink();
    ASSERT_TRUE(w->session().ExcelConnected);
    book(b)->close();

    int open = 0, most = 0, boxes = 0;
    bool answeredWhileOpen = false;
    prompt.onMessage = [&](const PromptCall&) {
        ++boxes;
        most = std::max(most, ++open);
        // The first box stays open until every record has been answered.
        if (boxes == 1) answeredWhileOpen = pumpUntil([&] { return allAnswered(); }, seconds(30));
        --open;
    };
    sendRecords(5);
    ASSERT_TRUE(pumpUntil([&] { return boxes == 5 && exportsDone(); }, seconds(60)));
    EXPECT_TRUE(answeredWhileOpen);
    expectAllAnsweredInOrder(5);
    EXPECT_EQ(most, 1) << "never a box over another";
    EXPECT_THAT(prompt.texts(), testing::Each(std::string(excel::SpreadsheetExport::kNotReachable)));
}

TEST_F(OfficeFaults, officeFrozenForTenSeconds_theLinkGoesOn_theRowsFollowWhenItThaws) {
    const std::string b = newBook();
    startLink();
    ASSERT_TRUE(w->session().ExcelConnected);
    office->freeze();
    bool thawed = false;
    QTimer::singleShot(10000, w.get(), [&] {
        office->thaw();
        thawed = true;
    });
    sendRecords(5);
    ASSERT_TRUE(pumpUntil([&] { return thawed; }, seconds(20)));
    EXPECT_GE(instrument->recordsWritten().size(), 5u) << "all five came while the office was frozen";
    // Once the office answers again the rows are written (or, had it said it was busy, the
    // message was shown).
    ASSERT_TRUE(pumpUntil(
        [&] {
            return allAnswered() && exportsDone() && (w->StartCell->text() == "A6" || !prompt.calls.empty());
        },
        seconds(90)));
    expectAllAnsweredInOrder(5);
    if (prompt.calls.empty()) {
        auto written = book(b);
        for (int32_t row = 1; row <= 5; ++row)
            EXPECT_FALSE(written->cell("Sheet2", row, 1).empty) << "row " << row;
    }
}

TEST_F(OfficeFaults, programHoldsTheClipboardWhileExporting_theLinkGoesOnAndTheRowsAreWritten) {
    const std::string b = newBook();
    startLink();
    QGuiApplication::clipboard()->setText(QStringLiteral("a copied comment"));
    sendRecords(5);
    ASSERT_TRUE(pumpUntil([&] { return allAnswered() && exportsDone() && w->StartCell->text() == "A6"; },
                          seconds(60)));
    expectAllAnsweredInOrder(5);
    EXPECT_FALSE(book(b)->cell("Sheet2", 5, 1).empty);
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
}

class SilentOffice : public OfficeFaults {
  protected:
    // The program's own limits: a second to reach the office, a quarter second per call.
    void adjustCalc(excel::calc::CalcOptions& o) override {
        o.probeMs = 250;
        o.connectMs = 1000;
    }
};

TEST_F(SilentOffice, pipeTakesRequestsAndNeverAnswers_theLinkGoesOn_theBookListReturnsAtOnce) {
    const std::string b = newBook();
    ASSERT_FALSE(b.empty());
    startLink();
    ASSERT_TRUE(w->session().ExcelConnected);
    // The office goes; what listens on its pipe now takes requests and never answers them.
    office->end();
    UnansweredPipe silent(excel::calc::officePipes(office->profileUrl()).singleInstance, 64);
    ASSERT_TRUE(silent.ok());

    sendRecords(5);
    ASSERT_TRUE(pumpUntil([&] { return allAnswered() && exportsDone(); }, seconds(60)));
    expectAllAnsweredInOrder(5);
    EXPECT_THAT(prompt.texts(), testing::Each(std::string(excel::kBusyMessage)));

    // Opening the book list asks the office for its books: it gives up within its time.
    QTest::qWait(1100); // past the moment in which a silent office is not asked again
    const size_t told = prompt.calls.size();
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(w->combBooks, Qt::LeftButton);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
        << "the click waited for the office";
    ASSERT_TRUE(pumpUntil([&] { return !w->spreadsheet().busy(); }, seconds(10)));
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("book_list_ms", static_cast<int>(took));
    EXPECT_LT(took, 2000) << "the book list took " << took << " ms";
    ASSERT_EQ(prompt.calls.size(), told + 1) << "told once that the spreadsheet does not answer";
    EXPECT_EQ(prompt.calls.back().text, excel::kBusyMessage);
}

TEST_F(ProgramWithCalc, choosingABookWithTheMouse_refillsTheSheetList) {
    const std::string first = newBook();
    book(first)->addWorksheet("Dosimetry");
    const std::string second = newBook();
    ASSERT_NE(first, second);
    ASSERT_EQ(w->combBooks->currentText().toStdString(), second);
    ASSERT_FALSE(entries(w->combSheets).contains(QStringLiteral("Dosimetry")));

    ASSERT_TRUE(chooseWithMouse(w->combBooks, QString::fromStdString(first)));
    EXPECT_EQ(w->combBooks->currentText().toStdString(), first);
    EXPECT_TRUE(entries(w->combSheets).contains(QStringLiteral("Dosimetry")))
        << entries(w->combSheets).join(", ").toStdString();

    // And back with the keyboard.
    w->combBooks->setFocus();
    ASSERT_TRUE(settled());
    const int target = w->combBooks->findText(QString::fromStdString(second));
    while (w->combBooks->currentIndex() != target) {
        const int was = w->combBooks->currentIndex();
        QTest::keyClick(w->combBooks, w->combBooks->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(w->combBooks->currentIndex(), was);
    }
    ASSERT_TRUE(settled());
    EXPECT_FALSE(entries(w->combSheets).contains(QStringLiteral("Dosimetry")));
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
}

TEST_F(ProgramWithCalc, newBookWhileCalcRuns_sendsTheRowsToTheNewBook) {
    const std::string first = newBook();
    const std::string second = newBook();
    ASSERT_NE(first, second);
    EXPECT_EQ(w->combBooks->currentText().toStdString(), second) << "the book New Book made";
    startLink();
    instrument->sendRecord(e2e::fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([&] { return w->StartCell->text() == QStringLiteral("A2"); }, seconds(30)));
    EXPECT_FALSE(book(second)->cell("Sheet2", 1, 1).empty);
    EXPECT_TRUE(book(first)->cell("Sheet2", 1, 1).empty);
}

} // namespace
