// The user's commands one at a time, in order: the same command again while it waits or runs is
// not taken, a choice given again counts as the newest, nothing starts inside a dialog's loop, and
// the end of the program drops a waiting command without letting it go on.
#include "app/command_queue.h"
#include "app/event_turn.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/gate.h"

#include <string>
#include <vector>

namespace {

using Task = CommandQueue::Task;

Task waitsAtGate(Gate& gate, std::vector<std::string>& log, std::string name) {
    log.push_back(name + " begins");
    co_await gate;
    log.push_back(name + " ends");
}

// Lets the event loop run what is due at once (the queue's hand-over, a turn waited for).
void letTheLoopTurn() {
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 2000));
}

CommandQueue::Body noted(std::vector<std::string>& log, std::string name) {
    return [&log, name] { return CommandQueue::act([&log, name] { log.push_back(name); }); };
}

TEST(CommandQueue, theSameCommandIsNotTakenAgainWhileItRuns_othersRunAfterItInOrder) {
    CommandQueue q;
    Gate gate;
    std::vector<std::string> log;
    EXPECT_TRUE(q.submit("settings", [&] { return waitsAtGate(gate, log, "settings"); }));
    EXPECT_FALSE(q.submit("settings", [&] { return waitsAtGate(gate, log, "again"); }));
    EXPECT_TRUE(q.submit("undo", noted(log, "undo")));
    EXPECT_FALSE(q.submit("undo", noted(log, "undo twice"))) << "waiting already";
    EXPECT_TRUE(q.submit("save", noted(log, "save")));
    EXPECT_EQ(q.keys(), (std::vector<std::string>{"settings", "undo", "save"}));
    letTheLoopTurn();
    EXPECT_EQ(log, std::vector<std::string>{"settings begins"}) << "nothing inside its wait";

    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return q.idle(); }, 2000));
    EXPECT_EQ(log, (std::vector<std::string>{"settings begins", "settings ends", "undo", "save"}));
    // Over: the same command is taken again.
    EXPECT_TRUE(q.submit("undo", noted(log, "undo later")));
    EXPECT_EQ(log.back(), "undo later") << "nothing runs or waits: at once";
}

TEST(CommandQueue, aChoiceGivenAgainCountsAsTheNewest) {
    CommandQueue q;
    Gate gate;
    std::vector<std::string> log;
    q.submit(
        "sensor", [&] { return waitsAtGate(gate, log, "sensor A"); }, CommandQueue::Again::Latest);
    q.submit("sensor", noted(log, "sensor B"), CommandQueue::Again::Latest);
    q.submit("waveform length", noted(log, "length 2"), CommandQueue::Again::Latest);
    q.submit("sensor", noted(log, "sensor A again"), CommandQueue::Again::Latest);
    EXPECT_EQ(q.keys(), (std::vector<std::string>{"sensor", "waveform length", "sensor"}));
    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return q.idle(); }, 2000));
    EXPECT_EQ(log,
              (std::vector<std::string>{"sensor A begins", "sensor A ends", "length 2", "sensor A again"}));
}

TEST(CommandQueue, nothingStartsInsideADialogsLoop) {
    CommandQueue q;
    std::vector<std::string> log;
    QDialog dialog;
    bool openWhenRan = true;
    // Given while the dialog is up (a timer fires in its loop): it waits for the dialog to close.
    QTimer::singleShot(0, &dialog, [&] {
        q.submit("save", [&] {
            return CommandQueue::act([&] {
                openWhenRan = QApplication::activeModalWidget() != nullptr;
                log.push_back("save");
            });
        });
        QTimer::singleShot(100, &dialog, [&] {
            log.push_back("dialog closed");
            dialog.reject();
        });
    });
    dialog.exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return q.idle(); }, 2000));
    EXPECT_EQ(log, (std::vector<std::string>{"dialog closed", "save"}));
    EXPECT_FALSE(openWhenRan);
}

struct Noted {
    std::vector<std::string>& log;
    ~Noted() { log.push_back("frame gone"); }
};

Task waitsForTheEventLoop(std::vector<std::string>& log) {
    Noted n{log};
    co_await EventTurn();
    log.push_back("went on");
}

TEST(CommandQueue, theProgramsEndDropsAWaitingCommandWithoutLettingItGoOn) {
    std::vector<std::string> log;
    {
        CommandQueue q;
        q.submit("open", [&] { return waitsForTheEventLoop(log); });
        q.submit("save", noted(log, "save"));
        q.shutDown();
        EXPECT_EQ(log, std::vector<std::string>{"frame gone"});
        EXPECT_FALSE(q.submit("undo", noted(log, "undo")));
    }
    letTheLoopTurn(); // the turn the dropped command waited for
    EXPECT_EQ(log, std::vector<std::string>{"frame gone"});
}

Task failsAfterAWait(Gate& gate) {
    co_await gate;
    throw std::runtime_error("gone");
}

// A command that ends by an exception, before its first wait or after one: it is told, from the
// event loop, and nothing is thrown out of the queue; the next one runs in its turn.
TEST(CommandQueue, aCommandThatFailsIsToldAndTheNextStillRuns) {
    CommandQueue q;
    Gate first, second;
    std::vector<std::string> log;
    q.failed = [&](const std::string& key, const std::string& what) {
        log.push_back(key + " failed: " + what);
    };
    q.submit("settings", [&] { return waitsAtGate(first, log, "settings"); });
    q.submit("bad", [] { return CommandQueue::act([] { throw std::runtime_error("refused"); }); });
    q.submit("later", [&] { return failsAfterAWait(second); });
    q.submit("save", noted(log, "save"));
    EXPECT_NO_THROW({
        first.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(second.waiting); }, 2000));
        EXPECT_EQ(q.keys(), (std::vector<std::string>{"later", "save"}));
        second.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return q.idle() && log.size() == 5; }, 2000));
    });
    EXPECT_EQ(log, (std::vector<std::string>{"settings begins", "settings ends", "bad failed: refused",
                                             "save", "later failed: gone"}));
    // Given right after a failure, before the queue has told of it: taken, nothing thrown.
    q.submit("bad again", [] { return CommandQueue::act([] { throw std::logic_error("no"); }); });
    EXPECT_NO_THROW(EXPECT_TRUE(q.submit("undo", noted(log, "undo"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.back() == "bad again failed: no"; }, 2000));
}

// A command whose coroutine cannot even be made (its body throws before there is one), given
// while nothing runs and while another one waits: told as a failed command, nothing thrown out
// of the queue, and the next one runs.
TEST(CommandQueue, aCommandThatCannotBeMadeIsToldAndTheNextStillRuns) {
    CommandQueue q;
    Gate gate;
    std::vector<std::string> log;
    q.failed = [&](const std::string& key, const std::string& what) {
        log.push_back(key + " failed: " + what);
    };
    const auto unmade = []() -> Task { throw std::runtime_error("not made"); };
    EXPECT_NO_THROW(EXPECT_TRUE(q.submit("at once", unmade)));
    EXPECT_TRUE(q.idle());
    EXPECT_NO_THROW(EXPECT_TRUE(q.submit("undo", noted(log, "undo"))));
    q.submit("settings", [&] { return waitsAtGate(gate, log, "settings"); });
    q.submit("in turn", unmade);
    q.submit("save", noted(log, "save"));
    letTheLoopTurn(); // the first failure is told meanwhile
    EXPECT_NO_THROW({
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return q.idle() && log.size() == 6; }, 2000));
    });
    EXPECT_EQ(log, (std::vector<std::string>{"undo", "settings begins", "at once failed: not made",
                                             "settings ends", "save", "in turn failed: not made"}));
}

} // namespace
