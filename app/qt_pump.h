// The link's waits in the program: sleep the step, then let the event loop handle what is
// pending (timers, clicks, repaints). Work posted by the link runs from the event loop once no
// wait of this pump is in progress, so it never runs inside the handler that posted it.
#pragma once

#include "link/core/pump.h"

#include <QObject>

#include <deque>
#include <functional>

class QtPump : public QObject, public Pump {
    Q_OBJECT
  public:
    // Waits nest (a click handled inside a wait may wait itself); past this depth a wait only
    // sleeps, so nesting cannot grow without end.
    static constexpr int kMaxDepth = 8;

    explicit QtPump(QObject* parent = nullptr) : QObject(parent) {}

    void sleepAndPump(int ms) override;
    void post(std::function<void()> fn) override;

    // Waits in progress (0 in the event loop itself).
    int depth() const { return depth_; }

  private:
    void schedule();
    void runPosted();

    int depth_ = 0;
    bool scheduled_ = false;
    std::deque<std::function<void()>> posted_;
};
