/*
 * Resumes a suspended coroutine from a zero-delay Qt timer, retrying every 20 ms while a modal
 * dialog is active. The timer holds the handle only weakly, so destroying the awaitable cancels
 * the resumption.
 */
#include "app/event_turn.h"

#include <QApplication>
#include <QTimer>

namespace {

constexpr int kDialogRetryMs = 20;

void resumeLater(std::weak_ptr<std::coroutine_handle<>> waiting, int ms) {
    QTimer::singleShot(ms, qApp, [waiting] {
        const std::shared_ptr<std::coroutine_handle<>> h = waiting.lock();
        if (!h) return; // dropped meanwhile
        if (QApplication::activeModalWidget() != nullptr) {
            resumeLater(waiting, kDialogRetryMs);
            return;
        }
        const std::coroutine_handle<> next = *h;
        next.resume();
    });
}

} // namespace

void EventTurn::await_suspend(std::coroutine_handle<> h) {
    waiting_ = std::make_shared<std::coroutine_handle<>>(h);
    resumeLater(waiting_, 0);
}
