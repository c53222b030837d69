#include "excel/office_jobs.h"

#include <chrono>

namespace excel {

struct OfficeThread::Shared {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    // Nothing reaches the window any more (it is going away).
    bool closed = false;
    bool ended = false;
    std::function<void(std::function<void()>)> toWindow;
    // Window thread only: the jobs whose last part has run there.
    uint64_t finished = 0;

    // One thing asked of the window: not started once the job gave up on it; a job that gave up
    // never leaves one behind that has started.
    struct Call {
        bool started = false, returned = false, done = false, abandoned = false;
    };
    bool post(std::function<void()> fn) {
        std::lock_guard lock(m);
        if (closed) return false;
        toWindow(std::move(fn));
        return true;
    }
};

OfficeThread::OfficeThread(std::function<void(std::function<void()>)> toWindow)
    : shared_(std::make_shared<Shared>()) {
    shared_->toWindow = std::move(toWindow);
}

std::shared_ptr<OfficeThread> OfficeThread::start(std::function<void(std::function<void()>)> toWindow) {
    std::shared_ptr<OfficeThread> t(new OfficeThread(std::move(toWindow)));
    // The thread holds what it uses itself: one left behind at the end finds it still there. Its
    // share of the OfficeThread (and of what it keeps) it holds while a job runs.
    t->thread_ = std::thread([s = t->shared_, owner = std::weak_ptr<OfficeThread>(t)] {
        std::unique_lock lock(s->m);
        for (;;) {
            s->cv.wait(lock, [&] { return s->stopping || !s->jobs.empty(); });
            if (s->stopping) break;
            auto job = std::move(s->jobs.front());
            s->jobs.pop_front();
            auto share = owner.lock();
            if (!share) break; // gone without a stop: nothing to run the job with
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job reports its own failures; what is left is the program closing.
            }
            job = nullptr; // what it held goes here, on this thread
            // Perhaps the last share, when the window is gone: what was kept goes here then.
            share.reset();
            lock.lock();
        }
        s->ended = true;
        s->cv.notify_all();
    });
    t->jobThread_ = t->thread_.get_id();
    return t;
}

OfficeThread::~OfficeThread() {
    stop({}, 3000);
    // The last kept first: it may use those kept before it.
    while (!kept_.empty())
        kept_.pop_back();
}

bool OfficeThread::stopping() const {
    std::lock_guard lock(shared_->m);
    return shared_->stopping;
}

bool OfficeThread::idle() const {
    assert(onWindowThread());
    return shared_->finished == posted_;
}

void OfficeThread::post(std::function<void()> job) {
    assert(onWindowThread());
    ++posted_;
    std::lock_guard lock(shared_->m);
    if (shared_->stopping) return;
    shared_->jobs.push_back([s = shared_, job = std::move(job)] {
        try {
            job();
        } catch (...) {
        }
        // Counted on the window, after everything the job handed there (never once it has closed).
        s->post([s] { ++s->finished; });
    });
    shared_->cv.notify_all();
}

void OfficeThread::toWindow(std::function<void()> fn) {
    shared_->post(std::move(fn));
}

void OfficeThread::runOnWindow(const std::function<void()>& fn) {
    waitOnWindow([&fn](std::function<void()> done) {
        fn();
        done();
    });
}

void OfficeThread::waitOnWindow(const std::function<void(std::function<void()> done)>& start) {
    auto s = shared_;
    auto call = std::make_shared<Shared::Call>();
    const bool posted = s->post([s, call, &start] {
        {
            std::lock_guard lock(s->m);
            if (call->abandoned) return;
            call->started = true;
        }
        start([s, call] {
            std::lock_guard lock(s->m);
            call->done = true;
            s->cv.notify_all();
        });
        std::lock_guard lock(s->m);
        call->returned = true;
        s->cv.notify_all();
    });
    if (!posted) throw Stopped{};
    std::unique_lock lock(s->m);
    // Once started, start refers to this frame until it returns: wait for that even when closing.
    s->cv.wait(lock, [&] {
        if (call->started) return call->returned && (call->done || s->stopping);
        return s->stopping;
    });
    if (call->done) return;
    call->abandoned = true;
    throw Stopped{};
}

bool OfficeThread::stop(const std::function<void()>& breakOff, int boundMs) {
    if (!thread_.joinable()) return true;
    if (onJobThread()) {
        // The window let go without stopping, and the job that held the last share has ended.
        {
            std::lock_guard lock(shared_->m);
            shared_->stopping = shared_->closed = true;
            shared_->jobs.clear();
        }
        thread_.detach();
        return false;
    }
    assert(onWindowThread());
    {
        std::lock_guard lock(shared_->m);
        shared_->stopping = true;
        shared_->closed = true;
        shared_->jobs.clear();
        shared_->cv.notify_all();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    bool ended = false;
    for (;;) {
        if (breakOff) breakOff();
        std::unique_lock lock(shared_->m);
        ended = shared_->cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return shared_->ended; });
        if (ended || std::chrono::steady_clock::now() >= end) break;
    }
    if (ended)
        thread_.join();
    else
        thread_.detach(); // held in the spreadsheet beyond any bound: it must not hold the program
    return ended;
}

void InlineJobs::post(std::function<void()> job) {
    queue_.push_back(std::move(job));
    if (running_) return;
    running_ = true;
    while (!queue_.empty()) {
        auto next = std::move(queue_.front());
        queue_.pop_front();
        try {
            next();
        } catch (const Stopped&) {
        }
    }
    running_ = false;
}

void InlineJobs::waitOnWindow(const std::function<void(std::function<void()> done)>& start) {
    auto done = std::make_shared<bool>(false);
    start([done] { *done = true; });
    // An answer that does not come at once never comes here.
    if (!*done) throw Stopped{};
}

platform::MsgResult WindowPrompt::messageBox(const std::string& text, platform::MsgButtons buttons,
                                             platform::MsgIcon icon, const std::string& title) {
    assert(jobs_.onJobThread());
    jobs_.toWindow(
        [&window = window_, text, buttons, icon, title] { window.showMessage(text, buttons, icon, title); });
    return platform::MsgResult::Ok;
}

bool OfficeBusyWait::pause(int64_t elapsedMs) {
    assert(jobs_.onJobThread());
    if (!inWait_) {
        inWait_ = true;
        ++wait_;
    }
    const int wait = wait_;
    jobs_.toWindow([this, wait, elapsedMs] { waiting_(wait, elapsedMs); });
    // In short steps, so that Cancel and closing end the wait at once.
    constexpr int kStepMs = 10;
    for (int slept = 0; slept < 100; slept += kStepMs) {
        if (cancelled_ == wait || jobs_.stopping()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    return !(cancelled_ == wait || jobs_.stopping());
}

void OfficeBusyWait::done() {
    assert(jobs_.onJobThread());
    if (!inWait_) return;
    inWait_ = false;
    const int wait = wait_;
    jobs_.toWindow([this, wait] { over_(wait); });
}

} // namespace excel
