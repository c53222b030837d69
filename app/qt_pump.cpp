#include "app/qt_pump.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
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

} // namespace

QtPump::QtPump(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtPump::~QtPump() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void QtPump::sleepAndPump(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (depth_ >= kMaxDepth) return;
    ++depth_;
    // The window system's own input stays queued until the event loop proper takes it; what
    // reaches a window by other roads is held by the filter. With a window to let through, the
    // input is read now: that window's gets there, the rest is held.
    QCoreApplication::processEvents(through_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    --depth_;
    // Work that came due while we were waiting gets its turn in the event loop proper.
    if (depth_ == 0 && !posted_.empty()) schedule();
}

void QtPump::letThrough(QWindow* window) {
    through_ = window;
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
    // pass would take it in no fixed order with posted work. Take it now: a wake-up makes the
    // pass look at the window system as newly arrived input would.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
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
    // Inside a wait, and after it until what was held has been handed on (so the order stays).
    // Outside a wait a question box always gets the user's answer: one the link's work opened
    // (the record's arrival may ask), or one that what was held opened when it was handed on.
    if (depth_ == 0 && (held_.empty() || releasing_ || QApplication::activeModalWidget())) return false;
    if (!isUserAction(watched, e)) return false;
    if (through_ && watched == through_) return false;
    const bool first = held_.empty();
    held_.push_back({watched, std::unique_ptr<QEvent>(e->clone())});
    if (first && !releasing_) post([this] { releaseHeld(); });
    return true;
}

void QtPump::releaseHeld() {
    // Not behind a question box's back: what was held goes on once the box is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(20, this, [this] { post([this] { releaseHeld(); }); });
        return;
    }
    releasing_ = true;
    while (!held_.empty()) {
        Held h = std::move(held_.front());
        held_.pop_front();
        if (h.target) QCoreApplication::sendEvent(h.target, h.event.get());
    }
    releasing_ = false;
}
