#include "app/qt_pump.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

void QtPump::sleepAndPump(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (depth_ >= kMaxDepth) return;
    ++depth_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --depth_;
    // Work that came due while we were waiting gets its turn in the event loop proper.
    if (depth_ == 0 && !posted_.empty()) schedule();
}

void QtPump::post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
    schedule();
}

void QtPump::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        runPosted();
    });
}

void QtPump::runPosted() {
    // Fired inside a wait: the handler that waits is still running; the wait's end schedules anew.
    if (depth_ > 0) return;
    auto work = std::move(posted_);
    posted_.clear();
    for (auto& fn : work)
        fn();
}
