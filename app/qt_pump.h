// The link's waits in the program: sleep the step, then let the event loop handle what is
// pending (timers, repaints). Work posted by the link runs from the event loop once no wait of
// this pump is in progress, so it never runs inside the handler that posted it.
//
// A command's waits (waitWithInput) handle the user's input as the event loop does: a click, a
// key, a menu, a dialog or closing the window runs inside the wait; what of it needs the line
// waits for the link (LinkEngine::whenIdle). The waits inside a poll tick (sleepAndPump) hold
// the user's actions (clicks, keys, shortcuts, closing a window): a dialog opened there would
// hold up the tick. Held input is handed on, in order, as soon as no such wait is in progress
// any more: the window system's queue is looked at again at once, and what reached a window by
// other roads is sent on.
#pragma once

#include "link/core/pump.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QEvent;

class QtPump : public QObject, public Pump {
    Q_OBJECT
  public:
    // Waits nest (a timer handled inside a wait may wait itself); past this depth a wait only
    // sleeps, so nesting cannot grow without end.
    static constexpr int kMaxDepth = 8;

    // Watches the application's events from now on (there must be a QCoreApplication).
    explicit QtPump(QObject* parent = nullptr);
    ~QtPump() override;

    void sleepAndPump(int ms) override;
    void waitWithInput(int ms) override;
    void post(std::function<void()> fn) override;
    void postAfterHeldInput(std::function<void()> fn) override;

    // Waits in progress (0 in the event loop itself).
    int depth() const { return depth_; }
    // User actions held back until the waits that hold them are over.
    size_t held() const { return held_.size(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };

    void wait(int ms, bool holdInput);
    void schedule();
    void runPosted();
    // Hands on what was held once no holding wait is in progress (tried again until then).
    void releaseHeldSoon();
    void releaseHeld();
    void deliverHeldInput();

    int depth_ = 0;
    int holding_ = 0; // waits in progress that hold the user's input
    bool scheduled_ = false;
    bool releaseScheduled_ = false;
    std::deque<std::function<void()>> posted_;
    std::deque<Held> held_;
    bool releasing_ = false;
};
