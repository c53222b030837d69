// One program per data folder: an exclusive lock on a file in the folder, held for the life of
// the lock object. The system drops the lock when the process ends in any way (a crash, kill -9),
// so a dead program never leaves its folder locked. The file is the user's alone (see
// lock_file.h): another user can neither hold it nor make it look held.
#pragma once

#include "platform/lock_file.h"

#include <string>

namespace platform {

class FolderLock {
  public:
    enum class Status {
        Held,        // this object holds the folder
        InUse,       // another program of the user's (or another lock object) holds it
        Unavailable, // the lock file cannot be opened, locked or trusted; see error()
        Released,    // held, then given up
    };

    // Tries once, without waiting, to lock the file FileName in folder.
    explicit FolderLock(const std::string& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Status status() const { return status_; }
    // Why the status is Unavailable: a sentence naming the lock file (and a link's target, or
    // the other user it belongs to).
    const std::string& error() const { return error_; }
    // Gives the folder up before the object ends.
    void release();

    static constexpr const char* FileName = "mirelon.lock";

  private:
    LockFile lock_;
    Status status_ = Status::Unavailable;
    std::string error_;
};

} // namespace platform
