// The spreadsheet's own thread: jobs one after another in the order handed over, the window's part
// of each on the window's thread, and a program that closes whatever a job is waiting for.
#include "excel/office_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The window's event loop, as this test's thread runs it.
class Window {
  public:
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(m_);
            queue_.push_back(std::move(fn));
        };
    }
    bool empty() {
        std::lock_guard lock(m_);
        return queue_.empty();
    }
    // Runs what was handed over until done holds or limit passes.
    bool runUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(10000)) {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(m_);
                now.swap(queue_);
            }
            for (auto& fn : now)
                fn();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

  private:
    std::mutex m_;
    std::deque<std::function<void()>> queue_;
};

TEST(OfficeThread, jobsRunInOrder_theirWindowPartsOnTheWindowsThread) {
    Window window;
    const auto thread = excel::OfficeThread::start(window.poster());
    excel::OfficeThread& jobs = *thread;
    const auto windowThread = std::this_thread::get_id();
    std::vector<int> order;
    bool wrongThread = false;
    for (int i = 1; i <= 3; ++i)
        jobs.post([&, i] {
            if (std::this_thread::get_id() == windowThread) wrongThread = true;
            const int seen = jobs.onWindow([&] {
                if (std::this_thread::get_id() != windowThread) wrongThread = true;
                order.push_back(i);
                return i;
            });
            // What the window part threw comes back to the job.
            try {
                jobs.onWindow([&]() -> int { throw std::runtime_error("on the window"); });
            } catch (const std::runtime_error&) {
                jobs.toWindow([&order, seen] { order.push_back(100 + seen); });
            }
        });
    EXPECT_FALSE(jobs.idle());
    ASSERT_TRUE(window.runUntil([&] { return jobs.idle(); }));
    EXPECT_EQ(order, (std::vector<int>{1, 101, 2, 102, 3, 103}));
    EXPECT_FALSE(wrongThread);
}

TEST(OfficeThread, aQuestionIsWaitedForOnTheJobsThreadOnly) {
    Window window;
    const auto thread = excel::OfficeThread::start(window.poster());
    excel::OfficeThread& jobs = *thread;
    std::function<void(int)> answer;
    int got = 0;
    jobs.post(
        [&] { got = jobs.whenAnswered<int>([&](std::function<void(int)> a) { answer = std::move(a); }); });
    ASSERT_TRUE(window.runUntil([&] { return static_cast<bool>(answer); }));
    // The window goes on while the question is open.
    EXPECT_FALSE(window.runUntil([&] { return jobs.idle(); }, milliseconds(100)));
    answer(7);
    ASSERT_TRUE(window.runUntil([&] { return jobs.idle(); }));
    EXPECT_EQ(got, 7);
}

// Closing ends a job whatever it waits for: the window that never runs its part, a question never
// answered, a call into the office that only the break-off ends. Jobs not yet begun never run.
TEST(OfficeThread, closingEndsAJobWhateverItWaitsFor_withinTheBound) {
    struct Case {
        const char* what;
        std::function<void(excel::OfficeJobs&, std::atomic<bool>& brokenOff)> job;
    };
    const std::vector<Case> cases{
        {"the window", [](excel::OfficeJobs& j, std::atomic<bool>&) { j.onWindow([] { return 1; }); }},
        {"a question", [](excel::OfficeJobs& j,
                          std::atomic<bool>&) { j.whenAnswered<int>([](std::function<void(int)>) {}); }},
        {"the office",
         [](excel::OfficeJobs&, std::atomic<bool>& brokenOff) {
             while (!brokenOff)
                 std::this_thread::sleep_for(milliseconds(5));
         }},
    };
    for (const Case& c : cases) {
        Window window; // never run: the window is busy closing
        std::atomic<bool> brokenOff{false}, later{false}, started{false};
        const auto thread = excel::OfficeThread::start(window.poster());
        excel::OfficeThread& jobs = *thread;
        jobs.post([&] {
            started = true;
            c.job(jobs, brokenOff);
        });
        jobs.post([&] { later = true; });
        while (!started)
            std::this_thread::sleep_for(milliseconds(1));
        const auto start = Clock::now();
        EXPECT_TRUE(jobs.stop([&] { brokenOff = true; }, 3000)) << c.what;
        const auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_LT(took, 2000) << c.what;
        EXPECT_FALSE(later) << c.what;
    }
}

// A job held in the office beyond the bound is left behind, and the window lets go of the thread.
// When the call comes back, the job still finds what it works with (kept by the thread), hands
// nothing to the window, and what was kept goes once the job has ended.
TEST(OfficeThread, aJobHeldBeyondTheBoundIsLeftBehind_whatItUsesStaysUntilItEnds) {
    struct Tool {
        explicit Tool(std::shared_ptr<std::atomic<bool>> gone) : gone_(std::move(gone)) {}
        ~Tool() { *gone_ = true; }
        int uses = 0;
        std::shared_ptr<std::atomic<bool>> gone_;
    };
    Window window;
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto toolGone = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<excel::OfficeThread> left;
    {
        const auto thread = excel::OfficeThread::start(window.poster());
        Tool& tool = thread->keep(std::make_shared<Tool>(toolGone));
        excel::OfficeThread& jobs = *thread;
        jobs.post([&jobs, &tool, started, release, ended] {
            *started = true;
            while (!*release) // an office call that nothing ends
                std::this_thread::sleep_for(milliseconds(5));
            ++tool.uses;
            jobs.toWindow([&tool] { tool.uses += 100; });
            try {
                jobs.onWindow([] { return 1; });
            } catch (const excel::Stopped&) {
                *ended = tool.uses == 1;
            }
        });
        while (!*started)
            std::this_thread::sleep_for(milliseconds(1));
        const auto start = Clock::now();
        EXPECT_FALSE(thread->stop({}, 300));
        EXPECT_LT(Clock::now() - start, milliseconds(2000));
        left = thread;
    }
    EXPECT_FALSE(left.expired()) << "the thread holds its share while the job runs";
    EXPECT_FALSE(*toolGone);
    *release = true;
    // The last share goes on the office thread, and what it kept goes with it a moment after.
    const auto end = Clock::now() + milliseconds(5000);
    while ((!left.expired() || !*toolGone) && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(left.expired());
    EXPECT_TRUE(*ended) << "the job ran on with what it uses and ended at its next hand-over";
    EXPECT_TRUE(*toolGone) << "what was kept went with the job";
    EXPECT_TRUE(window.empty()) << "nothing reached the closed window";
}

} // namespace
