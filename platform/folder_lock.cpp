#include "platform/folder_lock.h"

#include "platform/write_target.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(const std::string& folder) {
    const std::string path = folder + "/" + FileName;
    // Not inherited by programs started from here (the spreadsheet application outlives a crash).
    // Read-only is enough for flock, so a lock file that is not ours to write still serves.
    try {
        fd_ = openWriteTarget(path, O_RDONLY | O_CREAT);
    } catch (const std::system_error& e) {
        error_ = e.what();
        return;
    }
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        status_ = Status::Held;
        return;
    }
    status_ = errno == EWOULDBLOCK ? Status::InUse : Status::Unavailable;
    if (status_ == Status::Unavailable) error_ = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    if (fd_ < 0) return;
    // Closing the last descriptor drops the lock; the file stays, so the next program locks
    // the same inode (deleting it could let two programs lock two different files).
    ::close(fd_);
    fd_ = -1;
    status_ = Status::Released;
}

} // namespace platform
