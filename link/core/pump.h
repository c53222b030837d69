// How the link waits. Every wait for the instrument sleeps a few milliseconds and lets the
// program's other work run (timers, clicks): the program pumps its event loop, tests run their
// own small loop. The engine itself never blocks otherwise.
#pragma once

#include <chrono>
#include <functional>

class Pump {
  public:
    virtual ~Pump() = default;
    // Sleep ms milliseconds (0: none), then handle what is pending: due timers, input.
    virtual void sleepAndPump(int ms) = 0;
    // Run fn from the event loop once the handler now running has returned (never inside it).
    virtual void post(std::function<void()> fn) = 0;
    // As post, and only once what the user did during the waits (held meanwhile) has been
    // handled: that acted on what was on screen then, so what fn shows must come after it.
    virtual void postAfterHeldInput(std::function<void()> fn) { post(std::move(fn)); }
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};
