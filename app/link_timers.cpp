#include "app/link_timers.h"

LinkTimerBinding::LinkTimerBinding(LinkTimer& source, QTimer& timer, bool singleShot,
                                   std::function<void()> handler, QObject* parent)
    : QObject(parent), source_(source), timer_(timer), handler_(std::move(handler)) {
    timer_.setSingleShot(singleShot);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LinkTimerBinding::fire);
}

void LinkTimerBinding::apply() {
    if (!source_.Enabled) {
        timer_.stop();
        starts_ = source_.Starts;
        return;
    }
    // A new start, a new interval or a stopped one-shot: count down afresh.
    if (source_.Starts != starts_ || timer_.interval() != source_.Interval || !timer_.isActive()) {
        starts_ = source_.Starts;
        timer_.start(source_.Interval);
    }
}

void LinkTimerBinding::fire() {
    if (firing_) return;
    if (timer_.isSingleShot()) source_.stop(); // the link sees a one-shot as spent, as the timer is
    // Cleared however the handler is left.
    struct Firing {
        bool& flag;
        explicit Firing(bool& f) : flag(f) {
            flag = true;
            ++handling_;
        }
        ~Firing() {
            flag = false;
            --handling_;
        }
    } firing(firing_);
    handler_();
}
