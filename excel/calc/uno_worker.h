// The one thread that talks to the office. Every call into the office runs here, one after
// another, so the thread that runs the instrument link and the window never waits on the office:
// it hands a call over and handles its own events until the answer is there or the call's time
// is up. A call whose time is up is broken off (its connection is closed, which ends whatever the
// office left unanswered) and counts as a busy office; nothing of it stays behind.
#pragma once

#include "excel/backend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace excel::calc {

class UnoWorker {
  public:
    // pumpEvents: handles the caller's pending events (the program's event loop) without waiting;
    // empty: the caller just blocks until the answer or the time limit.
    explicit UnoWorker(std::function<void()> pumpEvents = {});
    ~UnoWorker();
    UnoWorker(const UnoWorker&) = delete;
    UnoWorker& operator=(const UnoWorker&) = delete;

    // Runs f here and returns its result (its exceptions pass through). limitMs is the time f may
    // go without starting a further office call (see beat); when it passes, abort runs on the
    // caller's thread to break the call off, the caller waits for f to end and a fault::Busy is
    // thrown. The time spent queued behind another call counts.
    template <class F> auto call(int limitMs, F f, const std::function<void()>& abort) -> decltype(f()) {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            run(
                limitMs, [&] { f(); }, abort);
        } else {
            std::optional<R> result;
            run(
                limitMs, [&] { result.emplace(f()); }, abort);
            return std::move(*result);
        }
    }
    // Replaces the way callers handle their events while they wait (the caller's thread only).
    void setPump(std::function<void()> pumpEvents) { pump_ = std::move(pumpEvents); }
    // Runs f here later; nobody waits for it (letting go of the office's objects).
    void post(std::function<void()> f);
    // Inside a call: a further office call starts, and gets a time limit of its own.
    static void beat();
    // True on the worker's own thread.
    bool onWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    struct Job;
    void run(int limitMs, const std::function<void()>& f, const std::function<void()>& abort);
    void loop();

    std::function<void()> pump_;
    std::mutex m_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace excel::calc
