// Work for the spreadsheet runs as jobs on a thread of its own, one job after another in the order
// they were handed over, so the window never waits for the spreadsheet: it hands a job over and
// goes on. What a job reads of the program (the panel's lists and start cell, the exposures) and
// what it changes there, it does on the window's thread through onWindow; its messages appear
// there without anyone waiting for them. Tests and benchmarks may run the same jobs at once on
// their own thread (InlineJobs).
//
// Threads: the window's thread hands jobs over (post), asks whether any wait (idle) and stops them;
// a job runs on the jobs' thread and reaches the window only through onWindow, toWindow and
// whenAnswered. A job touches nothing of the window directly: what it works with (the automation,
// the busy wait, the prompt, the export) is kept by the OfficeThread (keep), which the jobs' thread
// holds a share of while a job runs. So a call into the office that comes back after the window
// closed and was destroyed still finds all of it, and hands nothing to the window any more.
#pragma once

#include "excel/automation.h"
#include "platform/prompt.h"

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace excel {

// Thrown inside a job when the program closes: the job ends there.
struct Stopped {};

class OfficeJobs {
  public:
    virtual ~OfficeJobs() = default;

    // Window thread: job runs after the jobs handed over before it.
    virtual void post(std::function<void()> job) = 0;
    // Window thread: no job waits or runs (what the last one showed has been shown).
    virtual bool idle() const = 0;
    // Any thread: the program closes; a job ends at its next wait.
    virtual bool stopping() const = 0;
    // Any thread: whether the caller runs on the jobs' thread, or on the window's (both for jobs
    // run at once); for the assertions of the thread each member is for.
    virtual bool onJobThread() const = 0;
    virtual bool onWindowThread() const = 0;

    // Inside a job: fn runs on the window thread; its result, or what it threw, comes back here.
    template <class F> auto onWindow(F&& fn) -> decltype(fn()) {
        assert(onJobThread());
        using R = decltype(fn());
        std::exception_ptr error;
        if constexpr (std::is_void_v<R>) {
            runOnWindow([&] {
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error) std::rethrow_exception(error);
        } else {
            std::optional<R> result;
            runOnWindow([&] {
                try {
                    result.emplace(fn());
                } catch (...) {
                    error = std::current_exception();
                }
            });
            if (error) std::rethrow_exception(error);
            return std::move(*result);
        }
    }
    // Inside a job: fn runs on the window thread after what was handed there before; nobody waits.
    virtual void toWindow(std::function<void()> fn) = 0;
    // Inside a job: start runs on the window thread with a function to call with the answer once
    // it is there (a user's answer to a question); the job waits for it. Stopped when the program
    // closes first.
    template <class T> T whenAnswered(const std::function<void(std::function<void(T)>)>& start) {
        assert(onJobThread());
        auto answer = std::make_shared<std::optional<T>>();
        waitOnWindow([&start, answer](std::function<void()> done) {
            start([answer, done = std::move(done)](T value) {
                *answer = std::move(value);
                done();
            });
        });
        return std::move(**answer);
    }

  protected:
    // Runs fn (which throws nothing) on the window thread and returns once it ran.
    virtual void runOnWindow(const std::function<void()>& fn) = 0;
    // Runs start on the window thread and returns once it called done, which it may do later.
    virtual void waitOnWindow(const std::function<void(std::function<void()> done)>& start) = 0;
};

// The jobs' own thread. The window's thread takes what is handed to it through toWindow, a
// function that queues work for the window's event loop from any thread.
//
// The window holds the OfficeThread by a shared pointer, and the jobs' thread holds a share of it
// while a job runs: with it, everything kept (keep) stays while a job can reach it. It goes with the
// last share, on the window's thread, or on the jobs' thread after a job that outlived the window.
class OfficeThread : public OfficeJobs {
  public:
    // Window thread: the jobs' thread started, this thread taken for the window's.
    static std::shared_ptr<OfficeThread> start(std::function<void(std::function<void()>)> toWindow);
    // Stops (see stop) with a bound of a few seconds when the window did not; then what was kept
    // goes, the last kept first.
    ~OfficeThread() override;
    OfficeThread(const OfficeThread&) = delete;
    OfficeThread& operator=(const OfficeThread&) = delete;

    // Window thread, before the first job that uses it: object stays as long as this does.
    template <class T> T& keep(std::shared_ptr<T> object) {
        assert(onWindowThread());
        T& kept = *object;
        kept_.push_back(std::move(object));
        return kept;
    }

    // Window thread.
    void post(std::function<void()> job) override;
    bool idle() const override;
    // Any thread.
    bool stopping() const override;
    bool onJobThread() const override { return std::this_thread::get_id() == jobThread_; }
    bool onWindowThread() const override { return std::this_thread::get_id() == windowThread_; }
    // Jobs' thread (and tests on the window's): hands fn to the window unless it closed.
    void toWindow(std::function<void()> fn) override;

    // Window thread: the program closes. Nothing more reaches the window; the job under way ends at
    // its next wait, the others never run. breakOff ends what the spreadsheet is being asked now
    // (it is called again every 50 ms, for calls that start meanwhile). The thread is waited for
    // boundMs at most and left behind after that; false then.
    bool stop(const std::function<void()>& breakOff, int boundMs);

  private:
    struct Shared;
    explicit OfficeThread(std::function<void(std::function<void()>)> toWindow);
    void runOnWindow(const std::function<void()>& fn) override;
    void waitOnWindow(const std::function<void(std::function<void()> done)>& start) override;

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::thread::id jobThread_;
    const std::thread::id windowThread_ = std::this_thread::get_id();
    // Window thread only.
    uint64_t posted_ = 0;
    // What the jobs work with; set up before the first job, gone after the thread ended.
    std::vector<std::shared_ptr<void>> kept_;
};

// Jobs run at once on the thread that posts them, after the one under way (one posted from
// inside a job); onWindow and toWindow call at once. For tests and benchmarks, with prompts that
// answer at once.
class InlineJobs : public OfficeJobs {
  public:
    void post(std::function<void()> job) override;
    bool idle() const override { return !running_ && queue_.empty(); }
    bool stopping() const override { return false; }
    bool onJobThread() const override { return true; }
    bool onWindowThread() const override { return true; }
    void toWindow(std::function<void()> fn) override { fn(); }

  private:
    void runOnWindow(const std::function<void()>& fn) override { fn(); }
    void waitOnWindow(const std::function<void(std::function<void()> done)>& start) override;

    std::deque<std::function<void()>> queue_;
    bool running_ = false;
};

// The prompt of the office side: its boxes (OK alone) appear on the window's prompt, and neither
// the job nor the window waits for them. messageBox runs on the jobs' thread; the window's prompt
// is used on the window's thread only, and not at all once the window closed.
class WindowPrompt : public platform::Prompt {
  public:
    WindowPrompt(OfficeJobs& jobs, platform::Prompt& window) : jobs_(jobs), window_(window) {}
    platform::MsgResult messageBox(const std::string& text, platform::MsgButtons buttons,
                                   platform::MsgIcon icon, const std::string& title = "Mirelon") override;

  private:
    OfficeJobs& jobs_;
    platform::Prompt& window_;
};

// A job's waits for a busy spreadsheet: 100 ms at a time on the job's thread. The window hears of
// each step (waiting, with the wait's number and the time waited so far) and of the end (over), and
// cancel(number), from the window, gives that wait up.
class OfficeBusyWait : public BusyWait {
  public:
    // waiting and over run on the window's thread, and not at all once the window closed.
    OfficeBusyWait(OfficeJobs& jobs, std::function<void(int wait, int64_t elapsedMs)> waiting,
                   std::function<void(int wait)> over)
        : jobs_(jobs), waiting_(std::move(waiting)), over_(std::move(over)) {}
    // Jobs' thread.
    bool pause(int64_t elapsedMs) override;
    void done() override;
    // Any thread.
    void cancel(int wait) { cancelled_ = wait; }

  private:
    OfficeJobs& jobs_;
    std::function<void(int, int64_t)> waiting_;
    std::function<void(int)> over_;
    std::atomic<int> cancelled_{0};
    int wait_ = 0;
    bool inWait_ = false;
};

} // namespace excel
