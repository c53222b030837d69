// A lock file of the user's own, held by flock for the life of the object; the system drops the
// lock however the process ends. No other user can take it from the program: the file is made
// with mode 0600 whatever the umask, and one found that others could have opened (wider than 0600,
// or with other names too) is replaced by a fresh private file unless a program of the user's holds
// it; so is one of the user's own that another user's program holds all the same (opened while it
// was wider, before this version). Such a file is never narrowed while it has another name. A hold
// that cannot be seen (from another process namespace, where the system lists no holder) is taken
// for a program of the user's only on a file nobody else could have opened. Another user's file,
// another user's link where links are not followed (see write_target.h), or what is no regular
// file is not used; the text says whose it is or what it is.
//
// Nothing here waits: a lock held by another program of the user's is InUse, and the caller tries
// again later or gives up.
#pragma once

#include "platform/write_target.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

class LockFile {
  public:
    enum class Status {
        Held,        // this object holds the lock
        InUse,       // a program of the user's holds it (or another lock object of this one)
        Unavailable, // the file cannot be used as the user's own lock: error() says why
    };

    // Tries once to lock the file at path, made when missing. When a file that another user holds
    // is replaced, beforeReplacing is called before the guard is taken and again under it, just
    // before the fresh file is made: tests put another program's attempt there.
    explicit LockFile(std::string path, std::function<void(bool underGuard)> beforeReplacing = {});
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Tries once more unless the lock is held; the status.
    Status tryLock();
    Status status() const { return status_; }
    // Why the status is Unavailable: whole sentences that name the file (and a link's target, or
    // the other user).
    const std::string& error() const { return error_; }
    // Whether it is Unavailable because of what is at the name: another user's link or file, no
    // regular file, or a file others could open (or his program holds) that cannot be replaced.
    bool refused() const { return refused_; }
    // Gives the lock up; the file stays, so that the next holder locks the same file.
    void release();

    const std::string& path() const { return path_; }

    // Beside the lock file once a file has been replaced (see replace); like the lock file it
    // stays.
    static constexpr const char* kGuardSuffix = ".guard";

  private:
    // One attempt; none when the file at the name changed meanwhile and it is worth another.
    std::optional<Status> lockOnce();
    std::optional<Status> lockOpenFile();
    // Held only while the locked file is the one at the name, which no replacement is changing.
    std::optional<Status> confirmHeld();
    // A file held by another user's program only, or (openToOthers) one that others could have
    // opened and no program of the user's holds: a fresh one takes its place, locked here, under
    // the guard, so that two programs of the user's never hold two files. why says what the file
    // is, for the text when it cannot be replaced.
    std::optional<Status> replace(const std::string& why, bool openToOthers);
    // It cannot be replaced, for reason: a file others could open serves all the same once it is
    // the user's alone, unless it has other names.
    std::optional<Status> notReplaced(const std::string& why, const std::string& reason, bool openToOthers);
    // The user's own guard beside the file, opened (made when make); -1 when it is not there or
    // not his own file, guardError_ saying why.
    int openGuard(bool make);
    Status inUse();
    Status unavailable(std::string why, bool refused = false);

    std::string path_;
    std::function<void(bool underGuard)> beforeReplacing_;
    std::string target_; // the file path leads to (through the user's own links)
    int fd_ = -1;
    Status status_ = Status::Unavailable;
    std::string error_;
    bool refused_ = false;
    std::string guardError_;
};

} // namespace platform
