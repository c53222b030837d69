// A lock file of the user's own in the data folder, held by flock for the life of the object; the
// system drops the lock however the process ends. It is opened as every file of the program's is
// (see open_file.h): made 0600 whatever the umask, and one found that others could have opened
// (wider than 0600, or with other names too) is replaced by a fresh one, so that a hold another
// user took through it stops nothing. A 0600 lock file of the user's that is held is therefore held
// by a program of his (also one in another process namespace). Another user's file, another user's
// link where links are not followed, or what is no regular file is not used; the text says whose
// it is or what it is.
//
// Nothing here waits: a lock held by another program of the user's is InUse, and the caller tries
// again later or gives up.
#pragma once

#include <string>

namespace platform {

class LockFile {
  public:
    enum class Status {
        Held,        // this object holds the lock
        InUse,       // a program of the user's holds it (or another lock object of this one)
        Unavailable, // the file cannot be used as the user's own lock: error() says why
    };

    // Tries once to lock the file at path, made when missing.
    explicit LockFile(std::string path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Tries once more unless the lock is held; the status.
    Status tryLock();
    Status status() const { return status_; }
    // Why the status is Unavailable: whole sentences that name the file (and a link's target, or
    // the other user).
    const std::string& error() const { return error_; }
    // Whether it is Unavailable because of what is at the name: another user's link or file, or no
    // regular file.
    bool refused() const { return refused_; }
    // Gives the lock up; the file stays, so that the next holder locks the same file.
    void release();

    const std::string& path() const { return path_; }

  private:
    Status unavailable(std::string why, bool refused = false);
    void closeFile();

    std::string path_;
    int fd_ = -1;
    Status status_ = Status::Unavailable;
    std::string error_;
    bool refused_ = false;
};

} // namespace platform
