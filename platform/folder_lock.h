// One program per data folder: an exclusive lock on a file in the folder, held for the life of
// the lock object. The system drops the lock when the process ends in any way (a crash, kill -9),
// so a dead program never leaves its folder locked.
#pragma once

#include <string>

namespace platform {

class FolderLock {
  public:
    enum class Status {
        Held,        // this object holds the folder
        InUse,       // another program (or another lock object) holds it
        Unavailable, // the lock file cannot be opened or locked (read-only folder...); see error()
        Released,    // held, then given up
    };

    // Tries once, without waiting, to lock the file FileName in folder.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Status status() const { return status_; }
    // The system's reason when the status is Unavailable.
    const std::string& error() const { return error_; }
    // Gives the folder up before the object ends.
    void release();

    static constexpr const char* FileName = "mirelon.lock";

  private:
    int fd_ = -1;
    Status status_ = Status::Unavailable;
    std::string error_;
};

} // namespace platform
