// Sequences that wait for events (bytes on the line, a timer, a dialog being closed) without
// spinning an event loop: a Task is a coroutine that runs from where it is awaited or started up
// to its first suspension, and goes on when whatever it awaits resumes it (a timer's handler, the
// receive poll). Nothing waits inside a handler: the event loop stays the only one.
//
// A Task owns its coroutine: destroying a suspended Task destroys its frame, the Tasks it awaits
// included, so a sequence that is no longer wanted is dropped without running on. A Task is lazy:
// it starts when it is awaited (and hands its result back to the awaiter when it ends) or when
// start() is called on it. An exception ends the task; whoever awaits it gets it from co_await,
// start() throws it when the task ended before its first suspension, and an owner that is told
// of the end later finds it with rethrowIfFailed().
//
// g++ 12 miscompiles a co_await inside a larger expression (a condition, an operand of ! or &&):
// write each one as a statement of its own or as the whole initializer of a variable.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

template <typename T = void> class Task;

namespace taskdetail {

struct PromiseBase {
    std::coroutine_handle<> continuation; // the coroutine that awaits this one
    std::function<void()> onDone;         // a started task's owner, told when it has ended
    std::exception_ptr error;             // what ended it, when an exception did

    struct Final {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            // The owner may drop the task in here: nothing of the frame is touched after.
            if (p.onDone) {
                auto done = std::move(p.onDone);
                done();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};

template <typename Promise> class TaskBase {
  public:
    using handle = std::coroutine_handle<Promise>;

    TaskBase() = default;
    explicit TaskBase(handle h) : h_(h) {}
    TaskBase(TaskBase&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    TaskBase& operator=(TaskBase&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;
    ~TaskBase() { reset(); }

    explicit operator bool() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    // Runs the task up to its first suspension; whenDone is called once it has ended (not when
    // it is destroyed before). Exceptions of that first run reach the caller. A task may end in
    // this first run, whenDone then runs inside start(): there it must not destroy the Task.
    // (Later, from whatever resumes the task, the owner may drop it in whenDone.)
    void start(std::function<void()> whenDone = {}) {
        h_.promise().onDone = std::move(whenDone);
        h_.resume();
        if (h_ && h_.done()) rethrowIfFailed();
    }
    bool failed() const { return h_ && h_.done() && h_.promise().error; }
    void rethrowIfFailed() const {
        if (failed()) std::rethrow_exception(h_.promise().error);
    }
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        h_.promise().continuation = awaiting;
        return h_;
    }

  protected:
    handle h_;
};

} // namespace taskdetail

template <typename T> struct TaskPromise;

template <typename T> class [[nodiscard]] Task : public taskdetail::TaskBase<TaskPromise<T>> {
  public:
    using promise_type = TaskPromise<T>;
    using taskdetail::TaskBase<promise_type>::TaskBase;

    T await_resume() { return result(); }
    // The result of a task that has ended (its exception, when one ended it).
    T result() {
        this->rethrowIfFailed();
        if constexpr (!std::is_void_v<T>) return std::move(*this->h_.promise().value);
    }
};

template <typename T> struct TaskPromise : taskdetail::PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    template <typename U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <> struct TaskPromise<void> : taskdetail::PromiseBase {
    Task<void> get_return_object() {
        return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this));
    }
    void return_void() {}
};

} // namespace platform
