// A wait of a coroutine that the test ends: co_await gate suspends, gate.open() goes on.
#pragma once

#include <coroutine>
#include <utility>

struct Gate {
    std::coroutine_handle<> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { waiting = h; }
    void await_resume() const noexcept {}
    void open() { std::exchange(waiting, {}).resume(); }
};
