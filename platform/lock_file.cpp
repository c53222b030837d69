#include "platform/lock_file.h"

#include "platform/open_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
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

// The system's name of fd's file in its list of locks: "major:minor:inode".
std::optional<std::string> lockId(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return id;
}

// Whether the flock of a lock line ("1: FLOCK  ADVISORY  WRITE 1234 fe:00:10952883 0 EOF", as
// /proc/locks and fdinfo write them; a waiter's line has "->") is on the file id; its pid, if so.
// An id ":inode" matches that inode on any device.
std::optional<long> flockOn(const std::string& line, const std::string& id) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // fdinfo begins its lines with "lock:".
    const size_t at = !words.empty() && words[0] == "lock:" ? 1 : 0;
    if (words.size() < at + 6 || words[at + 1] != "FLOCK") return std::nullopt;
    const std::string& file = words[at + 5];
    if (file != id && !(id.starts_with(':') && file.ends_with(id))) return std::nullopt;
    return std::strtol(words[at + 4].c_str(), nullptr, 10);
}

enum class Holds { No, Yes, CannotTell };

// Whether a descriptor of process pid (other than skipFd of this process) holds the flock on id:
// fdinfo lists the locks each open file holds. The pid in the system's list is only the process
// that took the lock: a child it forked holds it too, and the pid may be another's by now. A
// process that may not be looked into (one that is not dumpable: setgid, with capabilities) cannot
// be told.
Holds holdsFlock(const std::string& pid, const std::string& id, int skipFd) {
    const std::string dir = "/proc/" + pid + "/fdinfo";
    const bool self = pid == std::to_string(::getpid());
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return errno == ENOENT || errno == ESRCH ? Holds::No : Holds::CannotTell;
    bool held = false;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        if (self && std::strtol(e->d_name, nullptr, 10) == skipFd) continue;
        std::ifstream info(dir + "/" + e->d_name);
        for (std::string line; !held && std::getline(info, line);)
            held = line.starts_with("lock:") && flockOn(line, id);
        if (held) break;
    }
    ::closedir(d);
    return held ? Holds::Yes : Holds::No;
}

// Whether fdinfo lists the locks a descriptor holds (Linux 4.1 on); without it a hold of the
// user's cannot be found there, and the process that took a lock is taken for its holder.
bool fdinfoShowsLocks() {
    static const bool shows = [] {
        utsname u{};
        int major = 0, minor = 0;
        return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
               (major > 4 || (major == 4 && minor >= 1));
    }();
    return shows;
}

struct ProcessOwner {
    bool exists = false;
    bool users = false; // runs as the user
    uid_t uid = 0;
};

ProcessOwner ownerOfProcess(const std::string& pid) {
    struct stat st {};
    if (::stat(("/proc/" + pid).c_str(), &st) != 0) return {};
    return {true, st.st_uid == ::geteuid(), st.st_uid};
}

struct Holders {
    enum Kind {
        Free,    // nobody holds it (let go a moment ago)
        Own,     // a program of the user's, or they cannot be told (no /proc)
        Foreign, // programs of other users only
    } kind;
    std::string name; // Foreign: whose
};

// Who holds the flock on fd's file.
Holders holdersOf(int fd) {
    std::optional<std::string> id = lockId(fd);
    std::ifstream locks("/proc/locks");
    if (!id || !locks) return {Holders::Own, {}};
    std::vector<std::string> lines;
    for (std::string line; std::getline(locks, line);)
        lines.push_back(line);
    std::vector<long> takers;
    for (int pass = 0; pass < 2 && takers.empty(); ++pass) {
        // Some file systems (subvolumes) list another device than stat gives: the inode alone then,
        // which at worst finds a hold of the user's that is not on this file.
        if (pass == 1) id = id->substr(id->rfind(':'));
        for (const std::string& line : lines)
            if (const std::optional<long> pid = flockOn(line, *id)) takers.push_back(*pid);
    }
    if (takers.empty()) return {Holders::Free, {}};
    // The usual holder first: the user's process that took it (when it cannot be looked into,
    // it is taken for the holder).
    std::string name;
    for (const long taker : takers) {
        if (taker <= 0) continue;
        const ProcessOwner owner = ownerOfProcess(std::to_string(taker));
        if (!owner.exists) continue;
        if (owner.users) {
            if (!fdinfoShowsLocks() || holdsFlock(std::to_string(taker), *id, fd) != Holds::No)
                return {Holders::Own, {}};
        } else if (name.empty()) {
            name = userName(owner.uid);
        }
    }
    const Holders foreign{Holders::Foreign, name.empty() ? "another user" : name};
    if (!fdinfoShowsLocks()) return foreign;
    // Then every process of the user's (all the user may see of /proc, whatever it hides); one that
    // cannot be looked into does not count here, or any agent of the user's would keep the file
    // from being replaced.
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return {Holders::Own, {}};
    bool own = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        if (!ownerOfProcess(e->d_name).users) continue;
        if ((own = holdsFlock(e->d_name, *id, fd) == Holds::Yes)) break;
    }
    ::closedir(proc);
    return own ? Holders{Holders::Own, {}} : foreign;
}

} // namespace

LockFile::LockFile(std::string path, std::function<void(bool underGuard)> beforeReplacing)
    : path_(std::move(path)), beforeReplacing_(std::move(beforeReplacing)) {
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
    refused_ = false;
}

LockFile::Status LockFile::unavailable(std::string why, bool refused) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = std::move(why);
    if (error_.empty() || error_.back() != '.') error_ += '.';
    refused_ = refused;
    return status_ = Status::Unavailable;
}

LockFile::Status LockFile::tryLock() {
    if (status_ == Status::Held) return status_;
    // Again only when the file at the name changed meanwhile (replaced by a program of the user's).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<Status> status = lockOnce();
        if (status) return *status;
    }
    return inUse();
}

std::optional<LockFile::Status> LockFile::lockOnce() {
    error_.clear();
    refused_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Read-only is enough for flock. Not inherited by programs started from here (the office
    // outlives a crash); a pipe put at the name does not hold the open.
    try {
        fd_ = openFile(path_, O_RDONLY | O_CREAT, kPrivate, &target_);
    } catch (const RefusedFile& e) {
        return unavailable(e.what(), true);
    } catch (const std::system_error& e) {
        return unavailable(path_ + " cannot be opened: " + e.code().message());
    }
    struct stat st {};
    if (fd_ < 0) {
        const int err = errno;
        // Another user's file that he keeps from the user (mode 0600) is his all the same.
        if (::lstat(target_.c_str(), &st) == 0 && st.st_uid != ::geteuid())
            return unavailable(anotherUsersFileText(target_, st.st_uid), true);
        return unavailable(target_ + " cannot be opened: " + std::strerror(err));
    }
    if (::fstat(fd_, &st) != 0) return unavailable(target_ + " cannot be read: " + std::strerror(errno));
    if (st.st_uid != ::geteuid()) return unavailable(anotherUsersFileText(target_, st.st_uid), true);
    // Others may have opened a file found open to them (whatever the umask made of it, or an older
    // version of the program left), or one that has another name too, and may hold it while they
    // live: unless a program of the user's holds it, a fresh file takes its place. Never narrowed
    // while it has another name: that other file keeps its mode.
    if (st.st_nlink > 1)
        return replace(target_ + " has other names too (" + std::to_string(st.st_nlink) + " links)", true);
    if ((st.st_mode & 0077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return replace(target_ + " could be opened by other users (mode " + mode + ")", true);
    }
    // Whatever the umask took of the user's own bits.
    if ((st.st_mode & 07777) != kPrivate) (void)::fchmod(fd_, kPrivate);
    return lockOpenFile();
}

std::optional<LockFile::Status> LockFile::lockOpenFile() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lockNow(fd_) == 0) return confirmHeld();
        if (errno != EWOULDBLOCK) return unavailable(target_ + " cannot be locked: " + std::strerror(errno));
        // Only a descriptor opened while the file was open to others lets another user hold it now.
        const Holders holders = holdersOf(fd_);
        if (holders.kind == Holders::Foreign)
            return replace(target_ + " is locked by a program of " + holders.name, false);
        if (holders.kind == Holders::Own) break;
        // Let go between the try and the look, or a holder that cannot be seen (another process
        // namespace): a file nobody else could open is held by a program of the user's.
    }
    return inUse();
}

LockFile::Status LockFile::inUse() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return status_ = Status::InUse;
}

int LockFile::openGuard(bool make) {
    const std::string guard = target_ + kGuardSuffix;
    int fd;
    do {
        fd = ::open(guard.c_str(), O_RDONLY | (make ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    kPrivate);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        guardError_ = guard + " cannot be opened: " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        guardError_ = st.st_uid != ::geteuid() ? anotherUsersFileText(guard, st.st_uid)
                      : st.st_nlink > 1        ? guard + " has other names too"
                                               : guard + " is not a regular file";
        ::close(fd);
        return -1;
    }
    if ((st.st_mode & 07777) != kPrivate) (void)::fchmod(fd, kPrivate);
    return fd;
}

std::optional<LockFile::Status> LockFile::confirmHeld() {
    // A program of the user's replacing a file that another user holds does so under the guard
    // (see replace): while it does, the file locked here may be the one it replaces.
    // The guard is there only once a file has been replaced.
    // Anything else at its name (another user's file or link where others may make files) is no
    // guard: no program of the user's can replace the file then (see openGuard(true)).
    const int guard = openGuard(false);
    if (guard >= 0 && lockNow(guard) != 0) {
        ::close(guard);
        return inUse();
    }
    const bool atName = isFileAt(fd_, target_);
    if (guard >= 0) ::close(guard);
    // Replaced a moment ago: the fresh file is the lock.
    if (!atName) return std::nullopt;
    return status_ = Status::Held;
}

std::optional<LockFile::Status> LockFile::replace(const std::string& why, bool openToOthers) {
    // One program of the user's at a time; those that lock the file meanwhile wait for it too.
    if (beforeReplacing_) beforeReplacing_(false);
    guardError_.clear();
    const int guard = openGuard(true);
    if (guard < 0) return notReplaced(why, "it cannot be replaced: " + guardError_, openToOthers);
    if (lockNow(guard) != 0) {
        ::close(guard);
        return inUse();
    }
    struct Unlock {
        int fd;
        ~Unlock() { now(); }
        void now() {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    } unlockGuard{guard};
    // Still the file at the name, and not held by a program of the user's.
    if (!isFileAt(fd_, target_)) return std::nullopt;
    if (lockNow(fd_) == 0) {
        // Nobody holds it now; a file others could open is replaced all the same, or they could
        // hold it once this program has ended.
        if (!openToOthers) return status_ = Status::Held;
    } else {
        const Holders holders = holdersOf(fd_);
        if (holders.kind == Holders::Own) return inUse();
        // Let go meanwhile: looked at again. Unless others could open it: a holder that cannot be
        // seen from here (another process namespace) may be anyone's, as the file is.
        if (holders.kind == Holders::Free && !openToOthers) return std::nullopt;
    }
    if (beforeReplacing_) beforeReplacing_(true);
    std::string fresh;
    const int fd = makeFresh(target_ + "-XXXXXX", kPrivate, fresh);
    if (fd < 0) {
        const std::string reason = "no file can be made to replace it: " + std::string(std::strerror(errno));
        unlockGuard.now();
        return notReplaced(why, reason, openToOthers);
    }
    // Nobody else knows the fresh file yet, and nobody else may open it.
    if (lockNow(fd) != 0 || ::rename(fresh.c_str(), target_.c_str()) != 0) {
        const std::string reason = std::string("it cannot be replaced: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(fresh.c_str());
        unlockGuard.now();
        return notReplaced(why, reason, openToOthers);
    }
    ::close(fd_);
    fd_ = fd;
    return status_ = Status::Held;
}

std::optional<LockFile::Status> LockFile::notReplaced(const std::string& why, const std::string& reason,
                                                      bool openToOthers) {
    struct stat st {};
    // Where no file can be made (a read-only folder), a file with no other name still serves the
    // user's programs once it is his alone, as far as its mode can be changed; a hold of another
    // user's is then told.
    if (openToOthers && ::fstat(fd_, &st) == 0 && st.st_nlink == 1) {
        (void)::fchmod(fd_, kPrivate);
        return lockOpenFile();
    }
    return unavailable(why + ", and " + reason, true);
}

} // namespace platform
