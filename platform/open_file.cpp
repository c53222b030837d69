#include "platform/open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kOwn = 0600;

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    return "something else";
}

RefusedFile notAFile(const std::string& path, mode_t mode) {
    return RefusedFile(path, path + " is " + kindOf(mode) + ", not a regular file: Mirelon does not open it.",
                       S_ISDIR(mode) ? EISDIR : EINVAL);
}

// Throws unless st is a regular file of the user's own: another user's file is his to change at
// any time, wherever it lies.
void checkOwn(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) throw notAFile(path, st.st_mode);
    if (st.st_uid != ::geteuid())
        throw RefusedFile(path, path + " belongs to another user (" + userName(st.st_uid) + ").");
}

// Others may have opened it (and may hold it still), or reach it by another name.
bool openToOthers(const struct stat& st) {
    return (st.st_mode & 077) != 0 || st.st_nlink > 1;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Never waiting for a named pipe; not made the controlling terminal by a device.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int openNow(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | kOpenFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Blocking again as flags ask; the open alone was not to wait. False, with errno, when the mode
// cannot be changed.
bool settle(int fd, int flags) {
    if ((flags & O_NONBLOCK) != 0) return true;
    const int now = ::fcntl(fd, F_GETFL);
    return now >= 0 && ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == 0;
}

// fd, settled as flags ask; -1 with errno (fd closed) when it cannot be.
int settled(int fd, int flags) {
    if (settle(fd, flags)) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}

// Copies what from holds of size bytes; holes stay holes, so a file stretched by truncate (as far
// as the disk goes) is copied in the time its data take.
bool copyBytes(int from, int to, off_t size) {
    char chunk[1 << 16];
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break; // only a hole is left
        if (data < 0) data = at;               // holes not known here: all of it is data
        off_t end = ::lseek(from, data, SEEK_HOLE);
        if (end < 0 || end > size) end = size;
        for (at = data; at < end;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(end - at, sizeof chunk));
            const ssize_t n = ::pread(from, chunk, want, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) size = end = at; // cut short meanwhile
            if (::lseek(to, at, SEEK_SET) < 0 ||
                !writeAll(to, std::string_view(chunk, static_cast<size_t>(n))))
                return false;
            at += n;
        }
    }
    return ::ftruncate(to, size) == 0;
}

// A failed open of the program's file: what is at the name, when that is the reason.
int failedOpen(const std::string& file) {
    const int err = errno;
    struct stat st {};
    // Something else put there (a write-only open of a pipe fails with ENXIO), or another user's
    // file that he keeps from the user.
    if (::lstat(file.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) checkOwn(file, st);
    errno = err;
    return -1;
}

// Puts a fresh 0600 file at file in place of the one `judged` when looked at, its bytes copied
// when keepBytes, locked (flock) before it takes the name when lock. The fresh file's descriptor
// (read and write) once done; kChanged when the name holds another file by now; -1 with errno when
// no fresh file can be made.
constexpr int kChanged = -2;
int renew(const std::string& file, const struct stat& judged, bool keepBytes, bool lock) {
    std::string fresh;
    const int fd = makeFresh(file + "-XXXXXX", kOwn, fresh);
    if (fd < 0) return -1;
    const auto drop = [&](int result) {
        const int err = errno;
        ::close(fd);
        ::unlink(fresh.c_str());
        errno = err;
        return result;
    };
    struct stat mine {};
    if (::fstat(fd, &mine) != 0 || (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0)) return drop(-1);
    if (keepBytes) {
        const int from = openNow(file, O_RDONLY | O_NOFOLLOW, 0);
        // Gone or swapped meanwhile: looked at anew.
        const bool gone = from < 0 && (errno == ENOENT || errno == ELOOP);
        struct stat st {};
        const bool same = from >= 0 && ::fstat(from, &st) == 0 && sameFile(st, judged);
        const bool copied = same && copyBytes(from, fd, st.st_size) && ::fsync(fd) == 0;
        const int err = errno;
        if (from >= 0) ::close(from);
        errno = err;
        if (!copied) return drop(gone || (from >= 0 && !same) ? kChanged : -1);
    }
    // Swapped, so that what the name held is known: two programs of the user's that renew the same
    // file at once must not each go on with a fresh file of their own.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT) return drop(kChanged);
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return drop(-1);
        // A file system that cannot swap names: a plain rename, which cannot tell.
        return ::rename(fresh.c_str(), file.c_str()) == 0 ? fd : drop(-1);
    }
    struct stat out {};
    if (::lstat(fresh.c_str(), &out) == 0 && sameFile(out, judged)) {
        ::unlink(fresh.c_str()); // the old file's name; another name keeps it
        return fd;
    }
    // Another program of the user's renewed it first: its file goes back to the name. (Locked
    // meanwhile, the fresh file kept the name for nobody.)
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0 &&
        ::lstat(fresh.c_str(), &out) == 0 && sameFile(out, mine))
        return drop(kChanged);
    ::close(fd);
    return kChanged;
}

// The program's file at path opened by the rule (see openFile); lock: a lock file, whose fresh
// replacement is returned locked, as it took the name.
int openOwn(const std::string& path, int flags, std::string* target, bool lock) {
    const std::string file = writeTarget(path);
    if (target != nullptr) *target = file;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // A link planted at the file after the look is not followed either.
    const int base = (flags & ~O_TRUNC) | O_NOFOLLOW;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = -1;
        if ((flags & O_CREAT) != 0) {
            fd = openNow(file, base | O_EXCL, kOwn);
            if (fd < 0 && (errno != EEXIST || (flags & O_EXCL) != 0)) return failedOpen(file);
        }
        const bool made = fd >= 0;
        if (!made) fd = openNow(file, base & ~O_CREAT, 0);
        if (fd < 0 && errno == ENOENT && (flags & O_CREAT) != 0) continue; // gone again meanwhile
        if (fd < 0) return failedOpen(file);
        struct stat st {};
        try {
            if (::fstat(fd, &st) != 0)
                throw std::system_error(errno, std::generic_category(), "cannot read " + file);
            checkOwn(file, st);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // A file whose mode cannot be set as the rule says is refused, never used as it is.
        const auto refused = [&](bool remove) {
            const int err = errno;
            ::close(fd);
            if (remove) ::unlink(file.c_str());
            errno = err;
            return -1;
        };
        if (made) {
            // Whatever the umask took of the user's own bits.
            if (::fchmod(fd, kOwn) != 0) return refused(true);
        } else if (openToOthers(st)) {
            const int fresh = renew(file, st, !lock && (flags & O_TRUNC) == 0, lock);
            if (fresh != -1) {
                ::close(fd);
                if (lock && fresh >= 0) return fresh;
                if (fresh >= 0) ::close(fresh);
                continue; // the fresh file, or one put there meanwhile, is looked at anew
            }
            // None can be made beside it (a folder or file system read-only): it serves as it is,
            // narrowed unless another name shares it; through another name it is not written.
            if (st.st_nlink == 1 ? ::fchmod(fd, kOwn) != 0 : writing) return refused(false);
        }
        if ((flags & O_TRUNC) != 0 && writing && ::ftruncate(fd, 0) != 0) return refused(false);
        return settled(fd, flags);
    }
    errno = EAGAIN; // the name kept changing
    return -1;
}

} // namespace

std::string fileTarget(const std::string& path) {
    std::string target = writeTarget(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) checkOwn(target, st);
    return target;
}

int openFile(const std::string& path, int flags, std::string* target) {
    return openOwn(path, flags, target, false);
}

int openLock(const std::string& path, std::string* target) {
    return openOwn(path, O_RDONLY | O_CREAT, target, true);
}

bool renewFile(const std::string& file, bool keepBytes) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const int fd = renew(file, st, keepBytes, false);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int openChosenFile(const std::string& path, int flags) {
    // Only named at first (O_PATH: no device is opened, no pipe waited for); what the name held
    // then is opened, through its descriptor, once it is known to be a regular file, whatever
    // has come to the name meanwhile.
    const int named = openNow(path, O_PATH, 0);
    if (named < 0) return -1;
    struct stat st {};
    if (::fstat(named, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mode = st.st_mode;
        ::close(named);
        throw notAFile(path, mode);
    }
    int fd = openNow("/proc/self/fd/" + std::to_string(named), flags, 0666);
    const int err = errno;
    ::close(named);
    if (fd < 0 && err != ENOENT) {
        errno = err;
        return -1;
    }
    if (fd < 0) {
        // No /proc: opened by its name again, and refused should it no longer be a file.
        fd = openNow(path, flags, 0666);
        if (fd < 0) return -1;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const mode_t mode = st.st_mode;
            ::close(fd);
            throw notAFile(path, mode);
        }
    }
    return settled(fd, flags);
}

std::optional<std::string> readChosenFile(const std::string& path, size_t maxBytes) {
    const int fd = openChosenFile(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    const auto failed = [fd](int err) -> std::optional<std::string> {
        ::close(fd);
        errno = err;
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(errno);
    // Its size before a byte of it is read: a file too large is not even partly taken in.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return failed(EFBIG);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        // One byte past the bound at most: a file that grows meanwhile is refused all the same.
        const size_t left = maxBytes - bytes.size();
        const size_t room = left < sizeof chunk ? left + 1 : sizeof chunk;
        const ssize_t n = ::read(fd, chunk, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) return failed(EFBIG);
    }
    ::close(fd);
    return bytes;
}

std::string chosenFileTarget(const std::string& path) {
    std::string target = writeTarget(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw notAFile(target, st.st_mode);
    return target;
}

std::string refusalOf(const std::string& path) {
    try {
        fileTarget(path);
    } catch (const RefusedFile& e) {
        return e.what();
    } catch (const std::system_error&) {
        // Not the program's to refuse: read and written or not as ever.
    }
    return "";
}

} // namespace platform
