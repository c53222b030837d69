// A timer that the window owns and the link switches: the window (or a test loop) reads these
// fields after LinkObserver::timersChanged and calls the link's handler when it fires.
#pragma once

#include <cstdint>

struct LinkTimer {
    int32_t Interval = 0; // ms; no interval until the link sets one
    bool Enabled = false;
    uint32_t Starts = 0; // counts (re)starts: a new value restarts the countdown

    void start(int32_t ms) {
        Interval = ms;
        Enabled = true;
        ++Starts;
    }
    void stop() { Enabled = false; }
};
