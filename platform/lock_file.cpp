#include "platform/lock_file.h"

#include "platform/open_file.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

LockFile::LockFile(std::string path) : path_(std::move(path)) {
    tryLock();
}

LockFile::~LockFile() {
    release();
}

void LockFile::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LockFile::release() {
    if (fd_ < 0) return;
    // Closing the descriptor drops the lock; the file stays, so the next holder locks the same
    // file (deleting it could let two holders lock two different files).
    closeFile();
    status_ = Status::Unavailable;
    error_.clear();
    refused_ = false;
}

LockFile::Status LockFile::unavailable(std::string why, bool refused) {
    closeFile();
    error_ = std::move(why);
    if (error_.empty() || error_.back() != '.') error_ += '.';
    refused_ = refused;
    return status_ = Status::Unavailable;
}

LockFile::Status LockFile::tryLock() {
    if (status_ == Status::Held) return status_;
    error_.clear();
    refused_ = false;
    // Again only when the file at the name changed meanwhile (renewed by a program of the user's).
    for (int attempt = 0; attempt < 3; ++attempt) {
        closeFile();
        std::string target = path_;
        try {
            fd_ = openLock(path_, &target);
        } catch (const RefusedFile& e) {
            return unavailable(e.what(), true);
        } catch (const std::system_error& e) {
            return unavailable(path_ + " cannot be opened: " + e.code().message());
        }
        if (fd_ < 0) return unavailable(target + " cannot be opened: " + std::strerror(errno));
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno == EWOULDBLOCK) break;
        if (rc != 0) return unavailable(target + " cannot be locked: " + std::strerror(errno));
        // Held only while it is the file at the name: a fresh one may have taken its place. (A
        // fresh file that this open put there is locked already.)
        if (isFileAt(fd_, target)) return status_ = Status::Held;
    }
    closeFile();
    return status_ = Status::InUse;
}

} // namespace platform
