// The link's waits in the program: sleep the step, then let the event loop handle what is
// pending (timers, repaints). Work posted by the link runs from the event loop once no wait of
// this pump is in progress, so it never runs inside the handler that posted it.
//
// The user's own actions (clicks, keys, shortcuts, closing a window) are held while a wait is in
// progress and handed on, in order, once it is over: a menu command, a question box or a
// window close started while a record is collected or a command awaits its answer runs after
// that work instead of inside it, where it would hold up the instrument's answer. What the
// waits brought in is shown only after those actions (postAfterHeldInput): they act on what
// the user saw when taking them.
#pragma once

#include "link/core/pump.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWindow;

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
    void post(std::function<void()> fn) override;
    void postAfterHeldInput(std::function<void()> fn) override;

    // Waits in progress (0 in the event loop itself).
    int depth() const { return depth_; }
    // User actions held back until the waits are over.
    size_t held() const { return held_.size(); }
    // A window the user may use while waits go on (a wait's own Cancel box): its clicks and keys
    // reach it at once; those for any other window are held as ever. Null: none.
    void letThrough(QWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };

    void schedule();
    void runPosted();
    void releaseHeld();
    void deliverHeldInput();

    int depth_ = 0;
    bool scheduled_ = false;
    std::deque<std::function<void()>> posted_;
    std::deque<Held> held_;
    bool releasing_ = false;
    QPointer<QWindow> through_;
};
