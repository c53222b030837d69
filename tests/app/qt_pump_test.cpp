// The link's waits and timers on the Qt event loop.
#include "app/link_timers.h"
#include "app/qt_pump.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window that notes what the user does to it.
class NotingWindow : public QWidget {
  public:
    explicit NotingWindow(std::vector<std::string>& order) : order_(order) {
        auto* save = new QAction(this);
        save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        addAction(save);
        QObject::connect(save, &QAction::triggered, [this] { order_.push_back("shortcut"); });
        resize(100, 100);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override { order_.push_back("press"); }
    void mouseReleaseEvent(QMouseEvent*) override { order_.push_back("release"); }
    void closeEvent(QCloseEvent* e) override {
        order_.push_back("close");
        e->accept();
    }

  private:
    std::vector<std::string>& order_;
};

// A pump and a window shown, that notes what the user does to it.
class PumpAndWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        win = w.windowHandle();
    }
    void click() { QTest::mouseClick(win, Qt::LeftButton, {}, QPoint(10, 10)); }

    QtPump pump;
    std::vector<std::string> order;
    NotingWindow w{order};
    QWindow* win = nullptr;
};

TEST_F(PumpAndWindow, theUsersActionsDuringAWaitRunAfterItInTheirOrder) {
    QTimer::singleShot(0, [&] {
        order.push_back("wait begins");
        pump.sleepAndPump(1);
        // The user clicks, presses a shortcut and closes the window while the link waits (a
        // timer inside the wait stands for the window system delivering it then).
        QTimer::singleShot(0, [&] {
            click();
            QTest::keyClick(win, Qt::Key_S, Qt::ControlModifier);
            QCloseEvent close;
            QCoreApplication::sendEvent(win, &close);
        });
        for (int i = 0; i < 5; ++i)
            pump.sleepAndPump(2);
        EXPECT_GE(pump.held(), 4u);
        order.push_back("wait ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 6; }, 2000));
    EXPECT_EQ(order, (std::vector<std::string>{"wait begins", "wait ends", "press", "release", "shortcut",
                                               "close"}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pump.held(), 0u);

    // Outside a wait nothing is held.
    order.clear();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(order, (std::vector<std::string>{"press", "release"}));
}

// A command's wait takes the user's actions as they come: the window reacts inside the wait.
TEST_F(PumpAndWindow, aCommandsWaitHandsTheUsersActionsOnAtOnce) {
    QTimer::singleShot(0, [&] {
        order.push_back("wait begins");
        QTimer::singleShot(0, [&] {
            click();
            QTest::keyClick(win, Qt::Key_S, Qt::ControlModifier);
        });
        for (int i = 0; i < 5; ++i)
            pump.waitWithInput(2);
        EXPECT_EQ(pump.held(), 0u);
        order.push_back("wait ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 5; }, 2000));
    EXPECT_EQ(order, (std::vector<std::string>{"wait begins", "press", "release", "shortcut", "wait ends"}));
}

// Inside a command's wait the poll's tick holds the user's actions during its own waits; they are
// handed on, in order, as soon as the tick is over, while the command still waits.
TEST_F(PumpAndWindow, whatATickHeldInsideACommandsWaitIsHandedOnWhenTheTickEnds) {
    QTimer::singleShot(0, [&] {
        order.push_back("command waits");
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            order.push_back("tick begins");
            QTimer::singleShot(0, [&] { click(); });
            for (int i = 0; i < 3; ++i)
                pump.sleepAndPump(2);
            EXPECT_EQ(pump.held(), 2u);
            order.push_back("tick ends");
        });
        tick.start(0);
        for (int i = 0; i < 20; ++i)
            pump.waitWithInput(2);
        order.push_back("command ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 6; }, 2000));
    EXPECT_EQ(order, (std::vector<std::string>{"command waits", "tick begins", "tick ends", "press",
                                               "release", "command ends"}));
    EXPECT_EQ(pump.held(), 0u);
}

// A question box that the user answers with a click.
class ClickedBox : public QDialog {
  public:
    explicit ClickedBox(std::vector<std::string>& order) : order_(order) { resize(80, 40); }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        order_.push_back("box clicked");
        accept();
    }

  private:
    std::vector<std::string>& order_;
};

TEST_F(PumpAndWindow, aQuestionBoxAfterAWaitGetsTheUsersAnswerAndWhatWasHeldWaitsForIt) {
    QTimer::singleShot(0, [&] {
        // The user clicks the window during the link's wait...
        QTimer::singleShot(0, [&] { click(); });
        for (int i = 0; i < 3; ++i)
            pump.sleepAndPump(2);
        // ...then the same handler asks a question (as a record's arrival may): the user answers it.
        ClickedBox box(order);
        QTimer::singleShot(20, [&] {
            if (box.windowHandle()) QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        box.exec();
        order.push_back("handler ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 4; }, 3000));
    EXPECT_EQ(order, (std::vector<std::string>{"box clicked", "handler ends", "press", "release"}));
}

TEST(QtPump, postedWorkRunsAfterTheWaitingHandlerNeverInsideIt) {
    QtPump pump;
    std::vector<std::string> order;
    QTimer::singleShot(0, [&] {
        order.push_back("handler begins");
        pump.post([&] { order.push_back("posted"); });
        for (int i = 0; i < 5; ++i)
            pump.sleepAndPump(2); // the handler waits, as a record collection does
        order.push_back("handler ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 2000));
    EXPECT_EQ(order, (std::vector<std::string>{"handler begins", "handler ends", "posted"}));
    EXPECT_EQ(pump.depth(), 0);
}

TEST(QtPump, aWaitLetsTimersFireAndNestedWaitsStopGrowingAtTheLimit) {
    QtPump pump;
    int fired = 0, deepest = 0;
    // Each timer's handler waits again, so handlers of the other timers nest inside it.
    std::vector<std::unique_ptr<QTimer>> timers;
    for (int i = 0; i < QtPump::kMaxDepth + 4; ++i) {
        auto t = std::make_unique<QTimer>();
        QObject::connect(t.get(), &QTimer::timeout, [&] {
            ++fired;
            deepest = std::max(deepest, pump.depth());
            pump.sleepAndPump(1);
        });
        t->start(0);
        timers.push_back(std::move(t));
    }
    QElapsedTimer clock;
    clock.start();
    while (fired < 100 && clock.elapsed() < 10000) // a deadline, never reached when all is well
        pump.sleepAndPump(1);
    timers.clear();
    EXPECT_GE(fired, 100);
    EXPECT_EQ(deepest, QtPump::kMaxDepth);
    EXPECT_EQ(pump.depth(), 0);
}

TEST(LinkTimerBinding, followsTheLinksTimerAndTreatsAOneShotAsSpent) {
    LinkTimer source;
    QTimer qt;
    int calls = 0;
    LinkTimerBinding poll(source, qt, false, [&] { ++calls; });
    poll.apply();
    EXPECT_FALSE(qt.isActive()); // no interval before the link sets one

    source.start(20);
    poll.apply();
    EXPECT_TRUE(qt.isActive());
    EXPECT_EQ(qt.interval(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 2000));
    source.stop();
    poll.apply();
    EXPECT_FALSE(qt.isActive());

    LinkTimer check;
    QTimer qtCheck;
    int checks = 0;
    LinkTimerBinding once(check, qtCheck, true, [&] { ++checks; });
    check.start(10);
    once.apply();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 2000));
    EXPECT_FALSE(check.Enabled);
    EXPECT_FALSE(QTest::qWaitFor([&] { return checks > 1; }, 100));
    // A new start arms it again.
    check.start(10);
    once.apply();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 2; }, 2000));
}

} // namespace
