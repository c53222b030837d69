// An awaitable that hands a command's coroutine back to the window's event loop: it goes on at a
// later turn of the loop (so what the window system has queued comes first), once no modal dialog
// is open, so that it never runs inside another one's loop. A waiter that is dropped before its
// turn (the program ends) is not resumed.
#pragma once

#include "app/link_timers.h"
#include "platform/task.h"

#include <coroutine>
#include <memory>

class EventTurn {
  public:
    EventTurn() = default;
    EventTurn(const EventTurn&) = delete;
    EventTurn& operator=(const EventTurn&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

  private:
    std::shared_ptr<std::coroutine_handle<>> waiting_;
};

// A step of a command on the link (a sequence of the link engine), after which the command goes
// on outside every dialog: a sequence that waited ends inside the link's timer handler, which may
// run inside any dialog's loop. One that ended in the call that began it goes straight on.
template <typename T> platform::Task<T> linkStep(platform::Task<T> step) {
    T value = co_await std::move(step);
    if (LinkTimerBinding::inHandler()) co_await EventTurn();
    co_return value;
}

inline platform::Task<> linkStep(platform::Task<> step) {
    co_await std::move(step);
    if (LinkTimerBinding::inHandler()) co_await EventTurn();
}
