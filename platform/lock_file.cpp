#include "platform/lock_file.h"

#include "platform/write_target.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr mode_t kPrivate = 0600;

int lockNow(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Who holds the flock on fd's file, from the system's list of locks: the name of another user
// when every holder found is another user's program; nothing when one is the user's own, or when
// the holders cannot be told (no /proc, a holder outside this process's view).
std::optional<std::string> foreignHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::optional<std::string> other;
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10952883 0 EOF"; a waiter's line has "->".
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.size() < 6 || words[1] != "FLOCK" || words[5] != id) continue;
        const long pid = std::strtol(words[4].c_str(), nullptr, 10);
        if (pid <= 0) return std::nullopt;
        struct stat proc {};
        if (::stat(("/proc/" + std::to_string(pid)).c_str(), &proc) == 0) {
            if (proc.st_uid == ::geteuid()) return std::nullopt;
            other = userName(proc.st_uid);
        } else if (errno == ENOENT) {
            // Hidden (a /proc that shows each user only his own processes): not the user's.
            if (!other) other = "another user";
        } else {
            return std::nullopt;
        }
    }
    return other;
}

} // namespace

std::string userName(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0')
        return found->pw_name;
    return "user " + std::to_string(uid);
}

LockFile::LockFile(std::string path) : path_(std::move(path)) {
    tryLock();
}

LockFile::~LockFile() {
    release();
}

void LockFile::release() {
    if (fd_ < 0) return;
    // Closing the descriptor drops the lock; the file stays, so the next holder locks the same
    // file (deleting it could let two holders lock two different files).
    ::close(fd_);
    fd_ = -1;
    status_ = Status::Unavailable;
    error_.clear();
    foreign_ = false;
}

LockFile::Status LockFile::unavailable(std::string why, bool foreign) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = std::move(why);
    if (error_.empty() || error_.back() != '.') error_ += '.';
    foreign_ = foreign;
    return status_ = Status::Unavailable;
}

LockFile::Status LockFile::tryLock() {
    if (status_ == Status::Held) return status_;
    error_.clear();
    foreign_ = false;
    try {
        target_ = writeTarget(path_);
    } catch (const RefusedLink& e) {
        return unavailable(e.what(), true);
    } catch (const std::system_error& e) {
        return unavailable(path_ + " cannot be opened: " + e.code().message());
    }
    // Read-only is enough for flock. Not inherited by programs started from here (the office
    // outlives a crash); a pipe put at the name does not hold the open.
    do {
        fd_ = ::open(target_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivate);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return unavailable(target_ + " cannot be opened: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return unavailable(target_ + " cannot be read: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return unavailable(target_ + " is not a file");
    if (st.st_uid != ::geteuid())
        return unavailable(target_ + " belongs to another user (" + userName(st.st_uid) + ")", true);
    // Whatever the umask made of it, or an older version of the program left: the user's alone.
    // Where modes cannot be changed (a read-only file system) it still serves the user's programs;
    // a hold of another user's is then told below.
    if ((st.st_mode & 07777) != kPrivate) (void)::fchmod(fd_, kPrivate);
    return lockOpenFile();
}

LockFile::Status LockFile::lockOpenFile() {
    if (lockNow(fd_) == 0) return status_ = Status::Held;
    if (errno != EWOULDBLOCK) return unavailable(target_ + " cannot be locked: " + std::strerror(errno));
    // Only a descriptor opened while the file was open to others lets another user hold it now.
    if (const std::optional<std::string> holder = foreignHolder(fd_)) return replaceForeignHeld(*holder);
    ::close(fd_);
    fd_ = -1;
    return status_ = Status::InUse;
}

LockFile::Status LockFile::replaceForeignHeld(const std::string& holder) {
    const std::string held = target_ + " is locked by a program of " + holder;
    // Another program of the user's that replaced it a moment ago: try its file.
    if (!isFileAt(fd_, target_)) {
        ::close(fd_);
        fd_ = -1;
        return tryLock();
    }
    std::string fresh;
    const int fd = makeReplacement(target_ + "-XXXXXX", target_, fresh);
    if (fd < 0)
        return unavailable(held + ", and no file can be made to replace it: " + std::strerror(errno), true);
    // Nobody else knows the fresh file yet, and it is as private as the old one now is.
    if (lockNow(fd) != 0 || ::rename(fresh.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(fresh.c_str());
        return unavailable(held + ", and it cannot be replaced: " + std::strerror(err), true);
    }
    ::close(fd_);
    fd_ = fd;
    if (isFileAt(fd_, target_)) return status_ = Status::Held;
    // Replaced at the same moment by another program of the user's, which holds it.
    ::close(fd_);
    fd_ = -1;
    return status_ = Status::InUse;
}

} // namespace platform
