// The whole program against the simulated instrument and a headless LibreOffice Calc of the
// test's own; New Book, the lists and the start cell are used as the user uses them.
#pragma once

#include "app/e2e_fixture.h"
#include "app/spreadsheet_panel.h"
#include "excel/calc/calc_backend.h"
#include "headless_office.h"
#include "platform/qt/box_button.h"

#include <QAbstractItemView>
#include <QApplication>

namespace e2e {

class ProgramWithCalc : public ProgramOnSim {
  protected:
    void SetUp() override {
        office = std::make_unique<HeadlessOffice>(officeUmask());
        excel::calc::CalcOptions o;
        o.profileUrl = office->profileUrl();
        o.probeMs = o.answerMs = 60000; // a loaded test machine; the time limits have tests of their own
        o.connectMs = 60000;
        adjustCalc(o);
        calc = std::make_unique<excel::calc::CalcBackend>(o);
        services.spreadsheet = calc.get();
        ProgramOnSim::SetUp();
        if (IsSkipped()) return;
        // The window active with the focus in the start-cell box, as a user finds it: the first
        // click must not put the focus into the book list, whose refresh would meet an office
        // without a document.
        w->StartCell->setFocus();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override {
        ProgramOnSim::TearDown();
        calc.reset();
        office.reset();
    }
    virtual void adjustCalc(excel::calc::CalcOptions&) {}
    // The umask the user started the office with.
    virtual mode_t officeUmask() const { return 022; }
    // Until the office's answers so far are all shown (the window does not wait for them).
    bool settled(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        return pumpUntil([&] { return !w->spreadsheet().busy(); }, limit);
    }
    // New Book, clicked: the lists show the new book and its first sheet.
    std::string newBook() {
        QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
        EXPECT_TRUE(settled());
        return w->combBooks->currentText().toStdString();
    }
    std::unique_ptr<excel::Book> book(const std::string& name) {
        auto app = calc->attach();
        return app ? app->book(name) : nullptr;
    }
    void typeStartCell(const QString& keys) {
        w->StartCell->setFocus();
        w->StartCell->selectAll();
        QTest::keyClicks(w->StartCell, keys);
        QTest::keyClick(w->StartCell, Qt::Key_Return);
    }
    // Opens a list with a click and clicks its entry of that text; false when the list did not
    // open or has no such entry. The list is read afresh as it opens; the user looks for the entry
    // once it is there.
    bool chooseWithMouse(QComboBox* list, const QString& text) {
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, 5000)) return false;
        if (!settled(std::chrono::seconds(60)) || !view->isVisible()) return false;
        const int row = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row < 0) return false;
        // A pop-up takes no choice within a double-click's time of opening (a user is slower).
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        return QTest::qWaitFor([&] { return !view->isVisible(); }, 5000) && settled(std::chrono::seconds(60));
    }
    QStringList entries(const QComboBox* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    // --- records on the line while the office does what a test makes it do ---
    struct Answer {
        uint8_t byte;
        double ms;
    };
    // The instrument sends count records, numbered on from the last, each gap after the program
    // answered the one before (as the instrument waits for its answer).
    void sendRecords(int count, std::chrono::milliseconds gap = std::chrono::seconds(1)) {
        for (int i = 0; i < count; ++i) {
            ++sent_;
            instrument->sendRecordAfterAnswer(recordbuilder::withRootAttribute(fixture("record_v600_rf.txt"),
                                                                               "ExposureNumber",
                                                                               std::to_string(sent_)),
                                              sent_ == 1 ? std::chrono::milliseconds(0) : gap);
        }
    }
    bool allAnswered() { return instrument->received().size() >= static_cast<size_t>(sent_ + otherRecords); }
    // Each answer, timed from its record's last byte on the line.
    void collectAnswers() {
        const auto got = instrument->received();
        const auto written = instrument->recordsWritten();
        answers.clear();
        for (size_t i = 0; i < got.size() && i < written.size(); ++i)
            answers.push_back(
                {got[i].byte, std::chrono::duration<double, std::milli>(got[i].at - written[i]).count()});
    }
    // Every record acknowledged in time, and all of them in the log in the order sent.
    void expectAllAnsweredInOrder(int count) {
        collectAnswers();
        ASSERT_EQ(answers.size(), static_cast<size_t>(count));
        double most = 0;
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].byte, kAck) << "record " << i + 1;
            EXPECT_LT(answers[i].ms, kAnswerBoundMs) << "record " << i + 1;
            most = std::max(most, answers[i].ms);
        }
        RecordProperty("slowest_answer_ms", static_cast<int>(most));
        ASSERT_EQ(log().ExpCount(), count);
        for (int32_t n = 1; n <= count; ++n)
            EXPECT_EQ(log().Exposure(n)->ExpNumber, n);
    }
    bool exportsDone() { return !w->spreadsheet().busy(); }

    // An answer later than this is a link held by the office (those took 5 to 30 s); the usual
    // time, about half the poll's period, is measured by bench_latency and recorded by each test.
    static constexpr double kAnswerBoundMs = 500;

    std::unique_ptr<HeadlessOffice> office;
    std::unique_ptr<excel::calc::CalcBackend> calc;
    std::vector<Answer> answers;
    int sent_ = 0;
    int otherRecords = 0; // records a test sent itself, answered too
};

} // namespace e2e
