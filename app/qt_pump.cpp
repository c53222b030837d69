#include "app/qt_pump.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <thread>

namespace {

// What the user does to a window (as the window system hands it to Qt's window object) or by
// a keyboard shortcut. Moves and hovering are left alone: they change nothing.
bool isUserAction(const QObject* target, const QEvent* e) {
    switch (e->type()) {
    case QEvent::Shortcut:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return target->isWindowType();
    default:
        return false;
    }
}

// Whether a question box now open takes the user's input away from target's window.
bool blockedByQuestion(const QObject* target) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && target != modal->windowHandle();
}

// The window system hands on the input that a wait left out only when something new arrives
// (a wake-up of the event loop): without one a held key waited for the next mouse move.
void lookAtWindowSystemAgain() {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

} // namespace

QtPump::QtPump(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtPump::~QtPump() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void QtPump::sleepAndPump(int ms) {
    wait(ms, true);
}

void QtPump::waitWithInput(int ms) {
    wait(ms, false);
}

void QtPump::wait(int ms, bool holdInput) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (depth_ >= kMaxDepth) return;
    ++depth_;
    if (holdInput) ++holding_;
    // The window system's own input stays queued while a wait holds it; what reaches a window by
    // other roads is held by the filter.
    const bool readInput = holding_ == 0;
    QCoreApplication::processEvents(readInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (holdInput) {
        --holding_;
        // Whatever the window system left queued is looked at in the next turn that takes input.
        if (!readInput) lookAtWindowSystemAgain();
    }
    --depth_;
    // Work that came due while we were waiting gets its turn in the event loop proper.
    if (depth_ == 0 && !posted_.empty()) schedule();
}

void QtPump::post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
    schedule();
}

void QtPump::postAfterHeldInput(std::function<void()> fn) {
    post([this, fn = std::move(fn)] {
        deliverHeldInput();
        fn();
    });
}

void QtPump::deliverHeldInput() {
    // The window system keeps the input a wait left out in its own queue; the event loop's next
    // pass would take it in no fixed order with posted work. Take it now.
    lookAtWindowSystemAgain();
    QCoreApplication::processEvents();
    // What reached a window by other roads and waits here (behind a question box, it waits on).
    if (!held_.empty()) releaseHeld();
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

bool QtPump::eventFilter(QObject* watched, QEvent* e) {
    // Inside a wait that holds input, and after it until what was held has been handed on (so
    // the order stays). Outside such a wait a question box always gets the user's answer: one
    // the link's work opened (the record's arrival may ask), or one that what was held opened
    // when it was handed on.
    if (holding_ == 0 && (held_.empty() || releasing_ || QApplication::activeModalWidget())) return false;
    if (!isUserAction(watched, e)) return false;
    const bool first = held_.empty();
    held_.push_back({watched, std::unique_ptr<QEvent>(e->clone())});
    if (first) releaseHeldSoon(); // else a hand-on is on its way already
    return true;
}

void QtPump::releaseHeldSoon() {
    if (releaseScheduled_ || releasing_) return;
    releaseScheduled_ = true;
    // The first turn of the event loop, or of a wait that takes input, after the holding waits.
    QTimer::singleShot(0, this, [this] {
        releaseScheduled_ = false;
        releaseHeld();
    });
}

void QtPump::releaseHeld() {
    if (holding_ > 0) { // still inside a tick's wait
        releaseHeldSoon();
        return;
    }
    releasing_ = true;
    while (!held_.empty()) {
        Held& h = held_.front();
        // Not behind a question box's back: what was held for another window goes on once the
        // box is answered.
        if (h.target && blockedByQuestion(h.target)) {
            releasing_ = false;
            QTimer::singleShot(20, this, [this] { post([this] { releaseHeld(); }); });
            return;
        }
        Held next = std::move(h);
        held_.pop_front();
        if (next.target) QCoreApplication::sendEvent(next.target, next.event.get());
    }
    releasing_ = false;
}
