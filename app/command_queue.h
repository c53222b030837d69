// The user's commands, one at a time and in order. A command given while the same command (same
// key) waits or runs does nothing more; a different one waits its turn and runs after the running
// one has ended, its dialogs closed included, never inside another command's dialog or wait. A
// command starts at once when nothing runs or waits and no modal dialog is open (the click that
// gave it is still being handled), else from the event loop.
//
// A command is a coroutine: it runs up to its first wait (for the instrument, for the event loop)
// and goes on from the event loop. A command that ends by an exception, or that cannot even be
// made, is told (failed) and the next one gets its turn. Only the window thread uses this.
#pragma once

#include "platform/task.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CommandQueue : public QObject {
  public:
    using Task = platform::Task<>;
    // Makes the command's coroutine when its turn comes. The coroutine must own what it uses
    // (its parameters are copied into it): a body is no coroutine lambda itself.
    using Body = std::function<Task()>;

    explicit CommandQueue(QObject* parent = nullptr);
    ~CommandQueue() override;

    // What a command given again does while the same one (same key) waits or runs.
    enum class Again {
        Nothing, // it does nothing more
        Latest,  // a choice (a sensor, a waveform length, a window shown or hidden): the newest one
                 // counts, so it takes the place of one still waiting, at the end of the line
    };
    // False when the command was not taken (Again::Nothing while the same one waits or runs, or
    // the queue has shut down).
    bool submit(const std::string& key, Body body, Again again = Again::Nothing);
    // A command with this key waits or runs.
    bool has(const std::string& key) const;
    // The keys of the command running and of those waiting, in order.
    std::vector<std::string> keys() const;
    // Nothing runs and nothing waits.
    bool idle() const { return !runningNow() && waiting_.empty(); }
    // Told as each command begins (its key), for whoever follows the program's work.
    std::function<void(const std::string&)> started;
    // Told, from the event loop, of a command that ended by an exception: its key and what the
    // exception said (empty for one that is no std::exception).
    std::function<void(const std::string&, const std::string&)> failed;

    // A command that needs no wait: fn, run in the command's turn.
    static Task act(std::function<void()> fn);

    // The program ends: the waiting commands are dropped, and the running one where it waits;
    // nothing of them runs on.
    void shutDown();

  private:
    struct Entry {
        std::string key;
        Body body;
    };
    bool runningNow() const { return running_ && !running_.done(); }
    void startNext();
    // Ends the command that failed, and tells of it.
    void endFailed();
    // Tells of a command that ended by an exception (or could not be made), from the event loop.
    void tellFailed(const std::string& key, const std::exception_ptr& error);

    std::deque<Entry> waiting_;
    std::optional<Entry> current_;
    Task running_;
    bool shutDown_ = false;
    QTimer next_; // hands the turn on from the event loop
};
