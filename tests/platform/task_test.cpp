// Sequences as coroutines: a result or an exception handed to the awaiter, the owner told of the
// end, and a chain dropped while it waits leaving nothing behind and never going on.
#include "platform/task.h"

#include <gtest/gtest.h>

#include "support/gate.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::Task;

// Notes its end in a log, as the locals of a frame do when the frame goes.
struct Noted {
    // Held by reference, so the test's log must outlive every frame holding a Noted.
    std::vector<std::string>& log;
    std::string name;
    ~Noted() { log.push_back(name + " gone"); }
};

// Parks once at the gate; after it is opened it logs, then throws or returns 7, and the local's
// destructor puts "inner gone" after "inner went on".
Task<int> inner(Gate& gate, std::vector<std::string>& log, bool fail) {
    Noted local{log, "inner"};
    co_await gate;
    log.push_back("inner went on");
    if (fail) throw std::runtime_error("refused");
    co_return 7;
}

// The catch takes inner's exception inside outer, so outer itself ends without failing on either
// path.
Task<> outer(Gate& gate, std::vector<std::string>& log, bool fail) {
    Noted local{log, "outer"};
    try {
        const int v = co_await inner(gate, log, fail);
        log.push_back("got " + std::to_string(v));
    } catch (const std::runtime_error& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

TEST(Task, theResultOrTheExceptionReachesTheAwaiter_andTheOwnerIsToldOfTheEnd) {
    // Each pass gets a fresh gate and log, so one path leaves nothing for the other.
    for (const bool fail : {false, true}) {
        Gate gate;
        std::vector<std::string> log;
        bool ended = false;
        Task<> t = outer(gate, log, fail);
        // The callback runs when outer ends; before the gate opens it has not.
        t.start([&] { ended = true; });
        EXPECT_FALSE(ended) << "waiting at the gate";
        EXPECT_TRUE(log.empty());
        gate.open();
        // Opening the gate runs the whole chain to its end before open returns.
        EXPECT_TRUE(ended);
        EXPECT_FALSE(t.failed());
        const std::vector<std::string> expected =
            fail ? std::vector<std::string>{"inner went on", "inner gone", "caught refused", "outer gone"}
                 : std::vector<std::string>{"inner went on", "inner gone", "got 7", "outer gone"};
        EXPECT_EQ(log, expected);
    }
}

TEST(Task, aChainDroppedWhileItWaitsGoesWholeAndNeverGoesOn) {
    Gate gate;
    std::vector<std::string> log;
    bool ended = false;
    {
        Task<> t = outer(gate, log, false);
        t.start([&] { ended = true; });
        ASSERT_TRUE(gate.waiting);
    }
    // Dropping the task destroys both waiting frames, inner's first, and "inner went on" is never
    // logged.
    EXPECT_EQ(log, (std::vector<std::string>{"inner gone", "outer gone"}));
    EXPECT_FALSE(ended) << "a dropped task is not an ended one";
}

Task<> failsAtOnce() {
    throw std::logic_error("at once");
    // The co_return makes this a coroutine, so the throw happens inside the frame before any wait.
    co_return;
}

Task<> failsLater(Gate& gate) {
    co_await gate;
    throw std::logic_error("later");
}

TEST(Task, anExceptionBeforeTheFirstWaitLeavesStart_oneAfterItIsKeptForTheOwner) {
    Task<> first = failsAtOnce();
    // An exception thrown before the first suspension comes out of start itself.
    EXPECT_THROW(first.start(), std::logic_error);

    Gate gate;
    bool ended = false;
    Task<> later = failsLater(gate);
    later.start([&] { ended = true; });
    // Thrown after a resume, the exception stays in the task instead of reaching the code that
    // opened the gate.
    EXPECT_NO_THROW(gate.open()) << "the one who resumed it is not the one to handle it";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(later.failed());
    EXPECT_THROW(later.rethrowIfFailed(), std::logic_error);
}

} // namespace
