// How the link waits. Every wait for the instrument sleeps a few milliseconds and lets the
// program's other work run (timers, clicks): the program pumps its event loop, tests run their
// own small loop. The engine itself never blocks otherwise.
#pragma once

#include <chrono>
#include <functional>

class Pump {
  public:
    virtual ~Pump() = default;
    // Sleep ms milliseconds (0: none), then handle what is pending: due timers. The user's input
    // waits until the handler that waits is over: a poll tick's waits, where nothing the user
    // starts (a dialog) may hold up the tick.
    virtual void sleepAndPump(int ms) = 0;
    // As sleepAndPump, and the user's input is handled too: a command's waits, during which
    // clicks, keys, dialogs and closing the window go on.
    virtual void waitWithInput(int ms) { sleepAndPump(ms); }
    // Run fn from the event loop once the handler now running has returned (never inside it).
    virtual void post(std::function<void()> fn) = 0;
    // As post, and only once the user's input that the window system still holds has been
    // handled: that acted on what was on screen then, so what fn shows must come after it.
    virtual void postAfterHeldInput(std::function<void()> fn) { post(std::move(fn)); }
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};
