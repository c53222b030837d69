// Watches the office calls in progress and breaks off the calls of an office that stopped
// answering. A call with a limit of its own (the busy probe, reaching the office) is broken off
// when it runs past it. Any other call may take the time its work needs (a chart over thirty
// thousand rows keeps a busy office working for seconds) as long as the office shows it is alive:
// once a call has gone without an answer for the probe time, the office is asked on a connection
// of its own whether it answers (see officeAlive), again each probe time while the call lasts; an
// office that does not answer has every such call broken off. No call runs past the work limit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace excel::calc {

struct WatchedCall;

class CallWatch {
  public:
    // alive: whether the office answers now, within a bound of its own (runs on a thread of the
    // watch's). probeMs: how long a call goes unanswered before the office is asked; workMs: the
    // most any call may take.
    CallWatch(std::function<bool()> alive, int probeMs, int workMs);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // One call in progress, for the guard's lifetime, which breakOff ends (from the watch's
    // threads): limitMs > 0 is its own limit (the time since its last beat); 0 lets it work while
    // the office is alive.
    class Guard {
      public:
        Guard(CallWatch& watch, std::function<void()> breakOff, int limitMs);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        CallWatch& watch_;
        WatchedCall* entry_;
        std::atomic<int64_t>* outer_;
    };

    // Inside a call: a further office call starts; the time without an answer counts from now.
    static void beat();
    // Any thread: every call in progress is broken off (the program closes).
    void breakOffAll();

  private:
    void watch();
    void probe();

    std::function<bool()> alive_;
    const int probeMs_, workMs_;
    std::mutex m_;
    std::condition_variable wake_;
    std::list<WatchedCall*> calls_;
    bool stop_ = false;
    // A probe asked for and not yet answered; when the office last answered one.
    bool probing_ = false;
    int64_t probeAsked_ = 0;
    int64_t lastAlive_ = 0;
    std::thread watcher_, prober_;
};

} // namespace excel::calc
