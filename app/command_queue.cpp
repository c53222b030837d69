#include "app/command_queue.h"

#include <QApplication>

#include <algorithm>

namespace {
constexpr int kDialogRetryMs = 20;
} // namespace

CommandQueue::CommandQueue(QObject* parent) : QObject(parent) {
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &CommandQueue::startNext);
}

CommandQueue::~CommandQueue() {
    shutDown();
}

bool CommandQueue::has(const std::string& key) const {
    return (runningNow() && current_ && current_->key == key) ||
           std::any_of(waiting_.begin(), waiting_.end(), [&key](const Entry& e) { return e.key == key; });
}

std::vector<std::string> CommandQueue::keys() const {
    std::vector<std::string> out;
    if (runningNow() && current_) out.push_back(current_->key);
    for (const Entry& e : waiting_)
        out.push_back(e.key);
    return out;
}

bool CommandQueue::submit(const std::string& key, Body body, Again again) {
    if (shutDown_) return false;
    if (again == Again::Latest)
        std::erase_if(waiting_, [&key](const Entry& e) { return e.key == key; });
    else if (has(key))
        return false;
    waiting_.push_back({key, std::move(body)});
    if (waiting_.size() == 1 && !runningNow()) startNext();
    return true;
}

namespace {
// What an exception said (empty for one that is no std::exception).
std::string whatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}
} // namespace

void CommandQueue::tellFailed(const std::string& key, const std::exception_ptr& error) {
    const std::string what = whatOf(error);
    // Not from here: whoever is told may give a command, which must not begin inside this one's end.
    QTimer::singleShot(0, this, [this, key, what] {
        if (failed && !shutDown_) failed(key, what);
    });
}

void CommandQueue::endFailed() {
    const Task ended = std::move(running_);
    const std::string key = current_ ? current_->key : std::string();
    current_.reset();
    try {
        ended.rethrowIfFailed();
    } catch (...) {
        tellFailed(key, std::current_exception());
    }
}

void CommandQueue::startNext() {
    if (running_.failed()) endFailed();
    while (!shutDown_ && !runningNow() && !waiting_.empty()) {
        // Never inside a dialog's loop: the command goes once the dialog is closed.
        if (QApplication::activeModalWidget() != nullptr) {
            next_.start(kDialogRetryMs);
            return;
        }
        running_.reset();
        current_ = std::move(waiting_.front());
        waiting_.pop_front();
        try {
            running_ = current_->body();
        } catch (...) {
            // Not even made: told as a command that failed, and the next one gets its turn.
            tellFailed(current_->key, std::current_exception());
            current_.reset();
            continue;
        }
        if (started) started(current_->key);
        try {
            running_.start([this] { next_.start(0); });
        } catch (...) {
            // Failed before its first wait: ended, and told, at the next turn as one failing later.
        }
        return;
    }
}

CommandQueue::Task CommandQueue::act(std::function<void()> fn) {
    fn();
    co_return;
}

void CommandQueue::shutDown() {
    shutDown_ = true;
    next_.stop();
    waiting_.clear();
    running_.reset();
    current_.reset();
}
