#include "platform/open_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

// Whether others may make, replace or remove names in the folder of path. One that cannot be
// looked at is taken for such a folder.
bool inFolderOfOthers(const std::string& path) {
    struct stat dir {};
    if (::stat(folderOf(path).c_str(), &dir) != 0) return true;
    return othersMayWrite(dir.st_mode, dir.st_uid, ::geteuid());
}

// Throws unless st is a regular file that the program may take as its own at path.
void checkOwn(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) throw notAFile(path, st.st_mode);
    if (st.st_uid != ::geteuid() && inFolderOfOthers(path))
        throw RefusedFile(path, anotherUsersFileText(path, st.st_uid));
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

} // namespace

std::string anotherUsersFileText(const std::string& path, uid_t owner) {
    return path + " belongs to another user (" + userName(owner) + ").";
}

std::string fileTarget(const std::string& path) {
    std::string target = writeTarget(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) checkOwn(target, st);
    return target;
}

int openFile(const std::string& path, int flags, mode_t mode, std::string* target) {
    const std::string file = fileTarget(path);
    if (target != nullptr) *target = file;
    return openFound(file, flags, mode);
}

int openFound(const std::string& file, int flags, mode_t mode) {
    // A link planted at the file meanwhile is not followed either.
    const int fd = openNow(file, (flags & ~O_TRUNC) | O_NOFOLLOW, mode);
    struct stat st {};
    if (fd < 0) {
        const int err = errno;
        // Something else put there meanwhile (a write-only open of a pipe fails with ENXIO).
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw notAFile(file, st.st_mode);
        errno = err;
        return -1;
    }
    try {
        if (::fstat(fd, &st) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot read " + file);
        checkOwn(file, st);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return settled(fd, flags);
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
