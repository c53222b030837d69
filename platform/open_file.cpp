#include "platform/open_file.h"

#include <cerrno>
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

// Blocking again as flags ask; the open alone was not to wait.
void settle(int fd, int flags) {
    if ((flags & O_NONBLOCK) != 0) return;
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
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
    settle(fd, flags);
    return fd;
}

int openChosenFile(const std::string& path, int flags) {
    struct stat st {};
    // Not even opened: the open of a device may act on it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw notAFile(path, st.st_mode);
    const int fd = openNow(path, flags, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mode = st.st_mode;
        ::close(fd);
        throw notAFile(path, mode);
    }
    settle(fd, flags);
    return fd;
}

std::optional<std::string> readChosenFile(const std::string& path) {
    const int fd = openChosenFile(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            if (n == 0) return bytes;
            errno = err;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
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
