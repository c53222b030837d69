#include "excel/calc/uno_worker.h"

#include <atomic>

namespace excel::calc {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct UnoWorker::Job {
    std::function<void()> fn;
    std::exception_ptr error;
    bool started = false, done = false, cancelled = false;
    std::atomic<int64_t> lastBeat{0};
};

namespace {
thread_local std::atomic<int64_t>* currentBeat = nullptr;
}

UnoWorker::UnoWorker(std::function<void()> pumpEvents) : pump_(std::move(pumpEvents)) {
    thread_ = std::thread([this] { loop(); });
}

UnoWorker::~UnoWorker() {
    {
        std::unique_lock lock(m_);
        stop_ = true;
        wake_.notify_all();
        // Every call was broken off or ended before its caller went on, so the thread ends at
        // once; an office that holds even a release forever must not hold the program's exit.
        finished_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; });
        if (!ended_) {
            thread_.detach();
            return;
        }
    }
    thread_.join();
}

void UnoWorker::beat() {
    if (currentBeat) currentBeat->store(nowMs());
}

void UnoWorker::post(std::function<void()> f) {
    auto job = std::make_shared<Job>();
    job->fn = std::move(f);
    job->lastBeat = nowMs();
    std::lock_guard lock(m_);
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

void UnoWorker::loop() {
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) break; // stopping, and nothing left to let go of
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job->cancelled) continue;
        job->started = true;
        job->lastBeat = nowMs();
        lock.unlock();
        currentBeat = &job->lastBeat;
        try {
            job->fn();
        } catch (...) {
            job->error = std::current_exception();
        }
        currentBeat = nullptr;
        job->fn = nullptr; // what it held is let go of here, not under the lock
        lock.lock();
        job->done = true;
        finished_.notify_all();
    }
    ended_ = true;
    finished_.notify_all();
}

void UnoWorker::run(int limitMs, const std::function<void()>& f, const std::function<void()>& abort) {
    if (onWorker()) { // a call made from inside a call: it is part of that one
        f();
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = [&f] { f(); };
    job->lastBeat = nowMs();
    std::unique_lock lock(m_);
    jobs_.push_back(job);
    wake_.notify_all();
    bool brokenOff = false;
    // Short waits with the caller's events handled between them: the window and the link go on.
    const auto step = std::chrono::milliseconds(pump_ ? 2 : 20);
    while (!job->done) {
        finished_.wait_for(lock, step, [&] { return job->done; });
        if (job->done) break;
        if (!brokenOff && nowMs() - job->lastBeat.load() > limitMs) {
            brokenOff = true;
            if (!job->started) {
                // Still queued behind a call that does not end: it never runs.
                job->cancelled = true;
                throw Fault(fault::Busy, "The office did not answer in time");
            }
            lock.unlock();
            if (abort) abort();
            lock.lock();
            continue;
        }
        if (pump_) {
            lock.unlock();
            pump_();
            lock.lock();
        }
    }
    // f may refer to the caller's objects: it has ended before the caller goes on.
    if (brokenOff) throw Fault(fault::Busy, "The office did not answer in time");
    if (job->error) std::rethrow_exception(job->error);
}

} // namespace excel::calc
