// The window never waits for the office, end to end with a real headless office, the simulated
// instrument and the program's own message boxes: an office frozen, or a single-instance pipe that
// never takes a connection, while rows go out at each arrival and the user answers each message;
// Help > About and the close button meanwhile; the waveforms of the longest record sent while
// records arrive; and rows that follow the book the user chooses after Start.
#include "program_with_calc.h"
#include "unanswered_pipe.h"

#include "excel/calc/office_pipe.h"
#include "excel/spreadsheet_export.h"
#include "model/exposure.h"
#include "model/waveform_matrix.h"
#include "platform/numbers.h"
#include "platform/qt/qt_prompt.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gmock/gmock.h>

#include <cmath>
#include <optional>

namespace {

using e2e::ProgramWithCalc;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The user at the screen: reads each message of the export a moment and clicks its OK, closes
// the About window once it shows, and answers the save question as told.
class User : public QObject {
  public:
    explicit User(platform::QtPrompt& prompt) : prompt_(prompt) {
        connect(&look_, &QTimer::timeout, this, [this] { look(); });
        look_.start(20);
    }
    std::vector<std::string> read; // the messages answered, in order (as shown)
    bool reading = true;           // false: the messages are left open
    std::optional<Clock::time_point> aboutShown, saveAsked, saveAnswered;
    QMessageBox::StandardButton saveAnswer = QMessageBox::No;

  private:
    void look() {
        if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (modal->text() == QStringLiteral("Do you want to save your exposures?")) {
                saveAsked = Clock::now();
                saveAnswered = Clock::now();
                QTest::mouseClick(modal->button(saveAnswer), Qt::LeftButton);
                return;
            }
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("frmAbout") && top->isVisible()) {
                if (!aboutShown) aboutShown = Clock::now();
                QTest::keyClick(top, Qt::Key_Escape);
                return;
            }
        QMessageBox* box = prompt_.shownMessage();
        if (!reading || box == nullptr || !box->isVisible()) {
            since_.reset();
            return;
        }
        if (!since_) since_ = Clock::now();
        if (Clock::now() - *since_ < milliseconds(300)) return; // read first
        read.push_back(box->text().toStdString());
        since_.reset();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    platform::QtPrompt& prompt_;
    QTimer look_;
    std::optional<Clock::time_point> since_;
};

class OfficeWaits : public ProgramWithCalc {
  protected:
    // The program's own limits.
    void adjustCalc(excel::calc::CalcOptions& o) override {
        o.probeMs = 250;
        o.answerMs = 250;
        o.connectMs = 1000;
    }
    // The program again, with its own message boxes on screen.
    void openWithOwnBoxes() {
        openWindow(&boxes);
        boxes.setParent(w.get());
        w->StartCell->setFocus();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        user = std::make_unique<User>(boxes);
    }
    // Help > About with the mouse; when it showed, counted from the click on its item.
    double openAbout() {
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w->mnuHelp->menuAction()).center());
        if (!QTest::qWaitFor([&] { return w->mnuHelp->isVisible(); }, 5000)) return 1e9;
        user->aboutShown.reset();
        const auto clicked = Clock::now();
        QTest::mouseClick(w->mnuHelp, Qt::LeftButton, {},
                          w->mnuHelp->actionGeometry(w->mnuHelpAbout).center());
        if (!user->aboutShown && !QTest::qWaitFor([&] { return user->aboutShown.has_value(); }, 10000))
            return 1e9;
        return msBetween(clicked, *user->aboutShown);
    }
    // The window's close button; when the save question came, counted from the press.
    double pressClose() {
        user->saveAsked.reset();
        const auto pressed = Clock::now();
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
        if (!user->saveAsked && !QTest::qWaitFor([&] { return user->saveAsked.has_value(); }, 10000))
            return 1e9;
        return msBetween(pressed, *user->saveAsked);
    }
    // The program ended after No: its window closed and everything of it gone; how long after No.
    double endOfProgram() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 10000)) << "the window stayed";
        w.reset();
        return user->saveAnswered ? msBetween(*user->saveAnswered, Clock::now()) : 1e9;
    }

    platform::QtPrompt boxes;
    std::unique_ptr<User> user;
};

enum class Fault { Frozen, PipeNeverAccepts };

class OfficeNeverAnswers : public OfficeWaits, public ::testing::WithParamInterface<Fault> {
  protected:
    void makeFault() {
        if (GetParam() == Fault::Frozen) {
            office->freeze();
            return;
        }
        // The office goes; a listener with no backlog takes its single-instance pipe and never
        // accepts.
        office->end();
        deaf = std::make_unique<UnansweredPipe>(excel::calc::officePipes(office->profileUrl()).singleInstance,
                                                0);
        ASSERT_TRUE(deaf->ok());
    }
    std::unique_ptr<UnansweredPipe> deaf;
};

INSTANTIATE_TEST_SUITE_P(Faults, OfficeNeverAnswers, testing::Values(Fault::Frozen, Fault::PipeNeverAccepts),
                         [](const auto& info) {
                             return info.param == Fault::Frozen ? "Frozen" : "PipeNeverAccepts";
                         });

TEST_P(OfficeNeverAnswers, userAnswersEachMessage_aboutOpensAtOnce_closeAsksAndNoEndsTheProgram) {
    openWithOwnBoxes();
    newBook();
    startLink();
    ASSERT_TRUE(w->session().ExcelConnected);
    makeFault();

    // Thirty seconds of records, one a second, each with its row (and its message) on the way.
    constexpr int kRecords = 30;
    sendRecords(kRecords);
    ASSERT_TRUE(pumpUntil([&] { return instrument->recordsWritten().size() >= 10; }, seconds(60)));
    const double about = openAbout();
    RecordProperty("about_ms", static_cast<int>(about));
    EXPECT_LT(about, 1000) << "Help > About waited";
    ASSERT_TRUE(pumpUntil([&] { return allAnswered(); }, seconds(90)));
    expectAllAnsweredInOrder(kRecords);
    EXPECT_GE(user->read.size(), 10u) << "the user answered a message for each row tried";
    EXPECT_THAT(user->read, testing::Each(platform::messageToQt(excel::kBusyMessage).toStdString()));

    // The office still does not answer: the close button asks at once, and No ends the program.
    const double asked = pressClose();
    RecordProperty("save_question_ms", static_cast<int>(asked));
    EXPECT_LT(asked, 2000) << "the close button waited";
    const double ended = endOfProgram();
    RecordProperty("ended_after_no_ms", static_cast<int>(ended));
    EXPECT_LT(ended, 5000) << "the office held the end of the program";
}

TEST_F(OfficeWaits, closePressedWhileExportsWaitOnAFrozenOffice_asksAtOnce) {
    openWithOwnBoxes();
    newBook();
    startLink();
    office->freeze();
    // Nobody answers the messages now: they and the rows behind them wait.
    user->reading = false;
    sendRecords(6, milliseconds(400));
    ASSERT_TRUE(pumpUntil([&] { return instrument->received().size() >= 3; }, seconds(30)));
    EXPECT_TRUE(!exportsDone() || boxes.shownMessage() != nullptr)
        << "nothing of the export was left waiting when the close came";

    // Cancel keeps the program; the exports and the link go on.
    user->saveAnswer = QMessageBox::Cancel;
    double asked = pressClose();
    RecordProperty("save_question_ms", static_cast<int>(asked));
    EXPECT_LT(asked, 2000) << "the close button waited for the office";
    EXPECT_TRUE(w->isVisible());
    user->reading = true;
    ASSERT_TRUE(pumpUntil([&] { return allAnswered(); }, seconds(30)));
    expectAllAnsweredInOrder(6);

    user->saveAnswer = QMessageBox::No;
    asked = pressClose();
    EXPECT_LT(asked, 2000);
    EXPECT_LT(endOfProgram(), 5000);
}

// Samples of a long exposure: a pulse with a rise, a plateau with a little ripple, and a fall.
std::string pulse(int samples, int level) {
    std::vector<recordbuilder::StreamItem> items;
    for (int i = 0; i < samples; ++i) {
        const double edge = std::min({1.0, i / 500.0, (samples - i) / 500.0});
        items.push_back({1 + static_cast<int>(std::lround(edge * (level + (i % 7))))});
    }
    return recordbuilder::streamBytes(items);
}

// The longest record a stream carries: kV and radiation waveforms of 32,767 samples each.
std::string longestRecord() {
    constexpr int kSamples = 32767;
    auto r = recordbuilder::modern("6.10", "R/F high");
    r.add("<Settings TrigDelay=\"5\" TrigLevel=\"50%\" CalcDelay=\"4 s\" kVpDelay=\"10\"/>")
        .add(recordbuilder::valueElement("kV", "kV", "81"))
        .add(recordbuilder::wfsInfo(recordbuilder::rfCalibrationPayload()))
        .add(recordbuilder::dataStream("WfsS1", kSamples, pulse(kSamples, 150)))
        .add(recordbuilder::dataStream("WfsS2", kSamples, pulse(kSamples, 160)));
    return r.build();
}

// The column (1-based) of the exposure number in e's row: the cell that the setting fills.
int32_t numberColumn(excel::SpreadsheetExport& exporter, ProgramContext& ctx, const clsExposure& e) {
    const bool was = ctx.IncludeExposureNr;
    ctx.IncludeExposureNr = false;
    const auto without = exporter.exposureRow(e);
    ctx.IncludeExposureNr = true;
    const auto with = exporter.exposureRow(e);
    ctx.IncludeExposureNr = was;
    for (size_t i = 0; i < with.size() && i < without.size(); ++i)
        if (with[i].text != without[i].text) return static_cast<int32_t>(i) + 1;
    return 0;
}

class LongChart : public ProgramWithCalc {
  protected:
    // A call goes a quarter second unanswered before the office is asked whether it is alive (the
    // program's own figure); the rest as generous as for every behaviour test, the office's
    // answer to that question too (several offices at work on a loaded machine).
    void adjustCalc(excel::calc::CalcOptions& o) override {
        o.answerMs = 250;
        o.aliveMs = 5000;
    }
};

TEST_F(LongChart, waveformsOfTheLongestRecordWhileRecordsArrive_oneWholeChartAndEveryRow) {
    const std::string b = newBook();
    startLink();
    w->session().ctx.DisplayReferenceKv = true; // kV and radiation: three columns of 32,767 rows and more
    w->session().ctx.IncludeExposureNr = true;  // each row tells whose it is
    instrument->sendRecord(longestRecord());
    ++otherRecords;
    ASSERT_TRUE(pumpUntil([&] { return log().ExpCount() == 1 && exportsDone(); }, seconds(120)));
    ASSERT_EQ(log().Exposure(1)->ErrorType(), 0) << log().Exposure(1)->ErrorString();

    // Records arrive each second; Send in "Waveforms" for the long one, clicked meanwhile.
    constexpr int kRecords = 8;
    sendRecords(kRecords);
    ASSERT_TRUE(pumpUntil([&] { return instrument->recordsWritten().size() >= 3; }, seconds(30)));
    w->combExport->setCurrentIndex(0);
    log().ExpSelected(1);
    const auto sent = Clock::now();
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    EXPECT_LT(msBetween(sent, Clock::now()), 500) << "Send waited for the office";
    ASSERT_TRUE(pumpUntil([&] { return allAnswered() && exportsDone(); }, seconds(300)));
    RecordProperty("send_to_done_ms", static_cast<int>(msBetween(sent, Clock::now())));
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());

    // Every answer in time; the rows in the order the records came, after the long one's.
    collectAnswers();
    ASSERT_EQ(answers.size(), static_cast<size_t>(kRecords + 1));
    double most = 0;
    for (const auto& a : answers) {
        EXPECT_EQ(a.byte, e2e::kAck);
        most = std::max(most, a.ms);
    }
    RecordProperty("slowest_answer_ms", static_cast<int>(most));
    EXPECT_LT(most, kAnswerBoundMs);
    ASSERT_EQ(log().ExpCount(), kRecords + 1);
    for (int32_t n = 1; n <= log().ExpCount(); ++n) {
        EXPECT_TRUE(log().Exposure(n)->xlExist) << n;
        EXPECT_EQ(log().Exposure(n)->xlRowStart, n) << n;
        if (n > 1) {
            EXPECT_EQ(log().Exposure(n)->ExpNumber, n - 1);
        }
    }

    // The block whole, named by its one chart.
    WaveMatrix m;
    log().Exposure(1)->CalculateVectorsAbs(m, 0, 1, 0);
    const int32_t last = 2 + m.rows();
    auto sheet = book(b);
    EXPECT_EQ(sheet->cell("ChartData", 1, 2).text, "Exposure 1");
    EXPECT_EQ(sheet->cell("ChartData", 2, 2).text, "Time ms");
    for (int32_t col = 2; col <= 4; ++col) {
        EXPECT_TRUE(sheet->cell("ChartData", last, col).isNumber) << "column " << col;
        EXPECT_TRUE(sheet->cell("ChartData", last + 1, col).empty) << "column " << col;
    }
    const auto charts = sheet->charts();
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].sheetName, "Exposure 1");
    EXPECT_EQ(charts[0].source, (excel::CellRange{"ChartData", 3, 2, last, 4}));
    // Each row in the sheet is its own exposure's, in the order they came: its number cell.
    for (int32_t n = 1; n <= log().ExpCount(); ++n) {
        const clsExposure& e = *log().Exposure(n);
        const int32_t numberCol = numberColumn(w->spreadsheet().exporter(), w->session().ctx, e);
        ASSERT_GT(numberCol, 0);
        const auto cell = sheet->cell("Sheet2", n, numberCol);
        EXPECT_EQ(cell.isNumber ? vb::Format(cell.number, "0") : cell.text, vb::Format(e.ExpNumber, "0"))
            << "row " << n;
    }
}

// --- the rows follow the book the panel shows ---

TEST_F(ProgramWithCalc, bookChosenWithTheMouseAfterStart_takesTheNextRow) {
    // A book is open, but none chosen when the link starts: nothing is sent.
    const std::string first = calc->newBook();
    ASSERT_FALSE(first.empty());
    startLink();
    ASSERT_FALSE(w->session().ExcelConnected);

    ASSERT_TRUE(chooseWithMouse(w->combBooks, QString::fromStdString(first)));
    EXPECT_EQ(w->combSheets->currentText(), QStringLiteral("Sheet2"));
    sendRecords(1);
    ASSERT_TRUE(pumpUntil([&] { return allAnswered() && exportsDone(); }, seconds(60)));
    EXPECT_FALSE(book(first)->cell("Sheet2", 1, 1).empty) << "the row went to the book chosen";
    EXPECT_EQ(w->StartCell->text(), QStringLiteral("A2"));

    // New Book, then that book closed in the office without saving, then the first book chosen
    // again: its sheets, and the next row there.
    const std::string second = newBook();
    ASSERT_NE(second, first);
    QWidget elsewhere; // the user goes to the office's window to close the book
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    book(second)->close();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(chooseWithMouse(w->combBooks, QString::fromStdString(first)));
    EXPECT_EQ(entries(w->combSheets).join(", ").toStdString(), "Sheet2, Sheet1");
    typeStartCell(QStringLiteral("a5"));
    sendRecords(1);
    ASSERT_TRUE(pumpUntil([&] { return allAnswered() && exportsDone(); }, seconds(60)));
    expectAllAnsweredInOrder(2);
    EXPECT_FALSE(book(first)->cell("Sheet2", 5, 1).empty) << "the next row went to the first book";
    EXPECT_EQ(log().Exposure(2)->xlRowStart, 5);
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
}

} // namespace
