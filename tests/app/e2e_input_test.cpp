// The window takes the user's input while the link works: a record with long waveforms arriving
// at the line's pace, and a command waiting for the instrument's answer. The user's keys, clicks
// and the window's close button come as the window system hands them over.
#include "e2e_fixture.h"

#include "app/command_queue.h"
#include "app/main_session.h"
#include "modal_helper.h"
#include "platform/qt/box_button.h"
#include "support/long_record.h"

#include <QCloseEvent>
#include <QMenu>
#include <QWindow>

#include <ctime>

namespace e2e {
namespace {

using sim::Clock;
using std::chrono::seconds;

// 115200 baud carries 11,520 bytes a second: one chunk every 100 ms.
constexpr size_t kChunkBytes = 1152;
constexpr auto kChunkGap = milliseconds(100);
// About 153 KB: 13 s on the line.
constexpr int kSamples = 25000;

long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<milliseconds>(to - from).count();
}

// Runs act once, at the first turn of the event loop at which ready() holds (from a timer, as
// the window system's input would come in).
void when(std::function<bool()> ready, std::function<void()> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), act = std::move(act)] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start(2);
}

void after(Clock::duration delay, std::function<void()> act) {
    const auto due = Clock::now() + delay;
    when([due] { return Clock::now() >= due; }, std::move(act));
}

class LongRecordOnSim : public ProgramOnSim {
  protected:
    // A long record at the line's pace; returns when its first chunk went out.
    void sendLongRecord() {
        record = recordbuilder::longRecord(kSamples, today());
        ASSERT_GT(record.size(), 150000u);
        ASSERT_LT(record.size(), 200000u);
        started = Clock::now();
        instrument->sendRecord(record, kChunkBytes, kChunkGap);
    }
    // Milliseconds from the last byte of the record to the program's answer; -1 before either.
    long long answeredAfter() const {
        const auto written = instrument->recordsWritten();
        const auto got = instrument->received();
        if (written.empty() || got.empty()) return -1;
        return msBetween(written.back(), got.back().at);
    }
    QWindow* window() const { return w->windowHandle(); }

    std::string record;
    Clock::time_point started{};
};

// Help > About pressed 3 s into the record opens at once; the record goes on arriving and is
// answered.
TEST_F(LongRecordOnSim, aboutOpensAtOnceWhileALongRecordArrivesAndTheRecordIsAnswered) {
    startLink();
    sendLongRecord();
    Clock::time_point pressed{}, opened{};
    bool receivingWhenOpened = false;
    after(seconds(3), [&] {
        ASSERT_TRUE(engine().receiving()) << "the record is still arriving";
        pressed = Clock::now();
        QTest::keyClick(window(), Qt::Key_H, Qt::AltModifier);
        // The Help menu by its access key; About opens from it as a modal box, looked at and
        // closed (Escape) from inside its own event loop.
        when([this] { return w->mnuHelp->isVisible(); },
             [&] {
                 whenModal([&](QWidget* dialog) {
                     if (dialog->objectName() != QStringLiteral("frmAbout")) return;
                     opened = Clock::now();
                     receivingWhenOpened = engine().receiving();
                     QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                 });
                 QTest::keyClick(w->mnuHelp->windowHandle(), Qt::Key_A);
             });
    });
    ASSERT_TRUE(pumpUntil([&] { return opened != Clock::time_point{}; }, seconds(10)));
    EXPECT_LT(msBetween(pressed, opened), 1000) << "About opened while the record arrived";
    RecordProperty("about_opened_ms", static_cast<int>(msBetween(pressed, opened)));
    EXPECT_TRUE(receivingWhenOpened);

    ASSERT_TRUE(pumpUntil([&] { return !line().empty(); }, seconds(30)));
    EXPECT_EQ(line(), (Bytes{kAck}));
    // (How soon, from its last byte, is bench_latency's measure: a busy machine stretches it.)
    RecordProperty("ack_ms", static_cast<int>(answeredAfter()));
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(log().Exposure(1)->ErrorType(), 0);
}

// The window's close button 3 s into the record: the save question at once; No ends the program
// with the port closed, the record's collection over and nothing left running.
TEST_F(LongRecordOnSim, theCloseButtonDuringALongRecordAsksAtOnceAndNoEndsTheProgram) {
    startLink();
    // An exposure not saved yet, so that closing asks.
    instrument->sendRecord(recordbuilder::longRecord(100, today()));
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
    const long long firstAck = answeredAfter();
    instrument->clearReceived();

    sendLongRecord();
    Clock::time_point pressed{}, asked{};
    prompt.onMessage = [&](const PromptCall&) { asked = Clock::now(); };
    prompt.script({platform::MsgResult::No});
    after(seconds(3), [&] {
        ASSERT_TRUE(engine().receiving()) << "the record is still arriving";
        pressed = Clock::now();
        QCloseEvent close;
        QCoreApplication::sendEvent(window(), &close);
    });
    ASSERT_TRUE(pumpUntil([&] { return !w->isVisible(); }, seconds(20)));
    prompt.onMessage = nullptr;

    EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion});
    EXPECT_LT(msBetween(pressed, asked), 2000) << "asked while the record arrived";
    RecordProperty("question_ms", static_cast<int>(msBetween(pressed, asked)));
    RecordProperty("ack_ms", static_cast<int>(firstAck));
    EXPECT_GE(firstAck, 0) << "answered";
    // The program ends: the port is free, the collection dropped, no timer left running, the
    // recovery store cleared as No says.
    EXPECT_TRUE(portFreeForOthers());
    EXPECT_FALSE(engine().receiving());
    EXPECT_TRUE(engine().recordText().empty());
    EXPECT_FALSE(w->timeSp.isActive());
    EXPECT_FALSE(engine().collectTimer.Enabled);
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_FALSE(pumpUntil([&] { return !line().empty(); }, milliseconds(500))) << "the part is not answered";
    EXPECT_EQ(log().ExpCount(), 1);
}

// Start's handshake waits on an answer to another command (about 1.6 s). Stop pressed meanwhile,
// by its key or its button, acts as soon as that wait is over; pressed twice, it still means Stop.
class WrongAnswerOnSim : public ProgramOnSim {};

TEST_F(WrongAnswerOnSim, stopPressedWhileTheHandshakeWaitsActsAtTheWaitsEnd) {
    struct Case {
        const char* name;
        int presses;
        bool click; // the Stop button instead of Ctrl+T
    };
    for (const Case c :
         {Case{"Ctrl+T once", 1, false}, Case{"Ctrl+T twice", 2, false}, Case{"a click on Stop", 1, true}}) {
        SCOPED_TRACE(c.name);
        instrument->setFault(sim::Fault::ForeignOnly, 1, 0x10, TavoTRX::cmd::GetModeBits);
        int pressed = 0;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            // In the answer wait: the command is out and acknowledged.
            if (pressed == c.presses || instrument->commands().empty() || engine().acknowledgement() != kAck)
                return;
            ++pressed;
            if (c.click)
                QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                                  w->boxStartStop->mapTo(w.get(), w->boxStartStop->rect().center()));
            else
                QTest::keyClick(w->windowHandle(), Qt::Key_T, Qt::ControlModifier);
        });
        during.start(100);
        // When Start's handshake ends, Stop's turn comes.
        Clock::time_point waitEnded{};
        QTimer ended;
        QObject::connect(&ended, &QTimer::timeout, [&] {
            if (waitEnded == Clock::time_point{} && !w->commands().has("start")) waitEnded = Clock::now();
        });
        ended.start(2);
        w->boxStartStop_Click(); // Start
        ASSERT_TRUE(pumpUntil([&] { return waitEnded != Clock::time_point{}; }, seconds(5)));
        during.stop();
        ended.stop();
        ASSERT_EQ(pressed, c.presses) << "pressed during the wait";
        EXPECT_EQ(instrument->commands().size(), 1u) << "the handshake ended with its first command";

        ASSERT_TRUE(pumpUntil([] { return portFreeForOthers(); }, seconds(3)));
        const long long released = msBetween(waitEnded, Clock::now());
        EXPECT_LT(released, 1000);
        RecordProperty(std::string("released_ms_") + (c.click ? "click" : std::to_string(c.presses)),
                       static_cast<int>(released));
        // And it stays stopped.
        EXPECT_FALSE(pumpUntil([this] { return !w->session().linkStopped; }, milliseconds(500)));
        EXPECT_TRUE(portFreeForOthers());
        EXPECT_EQ(w->mnuFileStat->text().toStdString(), "S&tart");
        instrument->clearReceived();
    }
}

// File > Exit chosen while a handshake waits on an answer to another command: the save question
// at once; No ends the program with the port closed, the handshake's wait cut short.
TEST_F(WrongAnswerOnSim, exitWhileTheHandshakeWaitsAsksAtOnceAndNoEndsTheProgram) {
    startLink();
    instrument->sendRecord(recordbuilder::longRecord(100, today())); // an exposure not saved yet
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
    w->boxStartStop_Click(); // Stop; the next Start shakes hands
    ASSERT_TRUE(w->session().linkStopped);
    instrument->clearReceived();
    instrument->setFault(sim::Fault::ForeignOnly, 1, 0x10, TavoTRX::cmd::GetModeBits);
    Clock::time_point pressed{}, asked{};
    prompt.onMessage = [&](const PromptCall&) { asked = Clock::now(); };
    prompt.script({platform::MsgResult::No});
    // In the answer wait: File by its access key, then Exit.
    when([this] { return !instrument->commands().empty() && engine().acknowledgement() == kAck; },
         [&] {
             pressed = Clock::now();
             QTest::keyClick(w->windowHandle(), Qt::Key_F, Qt::AltModifier);
             when([this] { return w->mnuFile->isVisible(); },
                  [this] { QTest::keyClick(w->mnuFile->windowHandle(), Qt::Key_X); });
         });
    w->boxStartStop_Click(); // Start: the handshake goes on from the event loop
    ASSERT_TRUE(pumpUntil([&] { return !w->isVisible(); }, seconds(5)));
    const auto closed = Clock::now();
    prompt.onMessage = nullptr;

    EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion});
    EXPECT_LT(msBetween(pressed, asked), 1000) << "asked inside the wait";
    RecordProperty("question_ms", static_cast<int>(msBetween(pressed, asked)));
    EXPECT_LT(msBetween(pressed, closed), 1500) << "the wait (about 1.6 s more) was not waited out";
    EXPECT_TRUE(portFreeForOthers());
    EXPECT_EQ(instrument->commands().size(), 1u) << "nothing more was sent";
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
}

// A close that comes while a command's dialog is open (the window system holds the user's back;
// a session's may still come) is not taken: the command runs on inside its dialog, and the
// close question never opens inside it. Closed afterwards, the window asks as ever.
class DialogOpenOnSim : public ProgramOnSim {};

TEST_F(DialogOpenOnSim, aCloseWhileACommandsDialogIsOpenIsNotTaken) {
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt")); // unsaved: closing asks
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled(); }));
    bool stillOpen = false, visible = false;
    whenModal([&](QWidget* dialog) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
        stillOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        visible = w->isVisible();
    });
    w->mnuFileSettings->trigger();
    ASSERT_TRUE(pumpUntil([this] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(prompt.calls.empty()) << testing::PrintToString(prompt.texts());

    prompt.script({platform::MsgResult::No});
    QCloseEvent close;
    QCoreApplication::sendEvent(w->windowHandle(), &close);
    ASSERT_TRUE(pumpUntil([this] { return !w->isVisible(); }));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion});
}

} // namespace
} // namespace e2e
