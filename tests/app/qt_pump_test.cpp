// The link's waits and timers on the Qt event loop.
#include "app/link_timers.h"
#include "app/qt_pump.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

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
