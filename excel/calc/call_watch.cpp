/*
 * Keeps the calls in progress in a list that each Guard joins on its own thread and leaves when it
 * ends. A watcher thread looks every 20 ms and breaks off a call silent past its own limit, or a
 * limitless call running past the work limit. A limitless call silent past the probe time asks the
 * prober thread for one probe at a time, unless the office answered within the probe time. Both
 * threads start with the first guard and are joined by the destructor.
 */
#include "excel/calc/call_watch.h"

#include "excel/calc/office_pipe.h"

#include <atomic>

namespace excel::calc {

struct WatchedCall {
    std::function<void()> breakOff;
    int limitMs;
    int64_t started;
    std::atomic<int64_t> lastBeat;
    // Read and written only under the watch's mutex; the watcher and prober skip a call once it is
    // set.
    bool brokenOff = false;
};

namespace {
// The call in progress on this thread (calls nest: a call made inside a call is part of it).
thread_local std::atomic<int64_t>* currentBeat = nullptr;
constexpr auto kLook = std::chrono::milliseconds(20);
} // namespace

CallWatch::CallWatch(std::function<bool()> alive, int probeMs, int workMs)
    : alive_(std::move(alive)), probeMs_(probeMs), workMs_(workMs) {}

CallWatch::~CallWatch() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
        wake_.notify_all();
    }
    if (watcher_.joinable()) watcher_.join();
    if (prober_.joinable()) prober_.join();
}

CallWatch::Guard::Guard(CallWatch& watch, std::function<void()> breakOff, int limitMs)
    : watch_(watch), outer_(currentBeat) {
    // The last beat starts at the start time, so silence counts from the guard's creation.
    entry_ = new WatchedCall{std::move(breakOff), limitMs, steadyMs(), {steadyMs()}};
    // outer_ keeps the enclosing call's beat and the destructor restores it, so nested guards must
    // end in reverse order on one thread.
    currentBeat = &entry_->lastBeat;
    std::lock_guard lock(watch.m_);
    watch.calls_.push_back(entry_);
    // Started with the first call: a backend that is never used has no threads.
    if (!watch.watcher_.joinable()) {
        watch.watcher_ = std::thread([&watch] { watch.watch(); });
        watch.prober_ = std::thread([&watch] { watch.probe(); });
    }
}

CallWatch::Guard::~Guard() {
    currentBeat = outer_;
    {
        std::lock_guard lock(watch_.m_);
        watch_.calls_.remove(entry_);
    }
    delete entry_;
}

void CallWatch::beat() {
    if (currentBeat) currentBeat->store(steadyMs());
}

void CallWatch::breakOffAll() {
    std::lock_guard lock(m_);
    for (WatchedCall* e : calls_) {
        e->brokenOff = true;
        e->breakOff();
    }
}

void CallWatch::watch() {
    std::unique_lock lock(m_);
    while (!wake_.wait_for(lock, kLook, [this] { return stop_; })) {
        const int64_t now = steadyMs();
        for (WatchedCall* e : calls_) {
            if (e->brokenOff) continue;
            const int64_t silent = now - e->lastBeat.load();
            // With limitMs 500, a call whose last beat was 600 ms ago is broken off however
            // recently it started.
            const bool over = e->limitMs > 0 ? silent > e->limitMs : now - e->started > workMs_;
            if (over) {
                e->brokenOff = true;
                e->breakOff();
            } else if (e->limitMs == 0 && silent > probeMs_ && now - lastAlive_ > probeMs_ && !probing_) {
                probing_ = true;
                probeAsked_ = now;
                wake_.notify_all();
            }
        }
    }
}

void CallWatch::probe() {
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || probing_; });
        if (stop_) return;
        const int64_t asked = probeAsked_;
        // Unlocked while alive_ runs, so guards and the watcher are not held up by a slow probe.
        lock.unlock();
        const bool alive = alive_();
        lock.lock();
        probing_ = false;
        if (alive) {
            lastAlive_ = steadyMs();
            continue;
        }
        // The office does not answer: every call that was waiting for it when it was asked ends.
        for (WatchedCall* e : calls_)
            if (e->limitMs == 0 && !e->brokenOff && e->lastBeat.load() <= asked - probeMs_) {
                e->brokenOff = true;
                e->breakOff();
            }
    }
}

} // namespace excel::calc
