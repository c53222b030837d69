// A Qt timer that follows one of the link's timers: after the link changes the LinkTimer the
// window calls apply(), and each timeout calls the link's handler (never inside itself).
#pragma once

#include "link/core/link_timer.h"

#include <QObject>
#include <QTimer>

#include <functional>

class LinkTimerBinding : public QObject {
    Q_OBJECT
  public:
    // timer: the window's Qt timer; singleShot: it stops after each timeout (CheckTargetTimer).
    LinkTimerBinding(LinkTimer& source, QTimer& timer, bool singleShot, std::function<void()> handler,
                     QObject* parent = nullptr);

    // Starts, restarts or stops the Qt timer as the link's fields say.
    void apply();
    // True inside a handler of the link's timers (where no dialog may open: it would hold that timer).
    static bool inHandler() { return handling_ > 0; }

  private:
    void fire();

    LinkTimer& source_;
    QTimer& timer_;
    std::function<void()> handler_;
    uint32_t starts_ = 0;
    bool firing_ = false;
    static inline int handling_ = 0;
};
