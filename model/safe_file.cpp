#include "model/safe_file.h"

#include "platform/open_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr size_t kChunk = 1 << 16;

// The reason names no path: the temporary file is hidden from the user and a link's target is
// not the name he chose. The caller names his file.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

constexpr std::string_view kTemporaryPrefix = ".saving-";

// A name made from ".saving-XXXXXX" (see platform::makeReplacement).
bool isTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + 6 || !name.starts_with(kTemporaryPrefix)) return false;
    for (char c : name.substr(kTemporaryPrefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}
} // namespace

bool isSaveTemporary(const std::string& path) {
    return isTemporaryName(std::string_view(path).substr(path.find_last_of('/') + 1));
}

void removeLeftoverSaves(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Nobody holds it: the save that made it has ended without putting it in place.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {
    // Saving through a link replaces the file it points to, not the link; but only a link the
    // rule follows (the rename below would get past the kernel's own check). Nothing but a regular
    // file is replaced: a pipe or a socket there is someone's, not the user's log.
    path_ = platform::chosenFileTarget(path_);
    // A file the user protected against writing is not replaced behind his back (the rename
    // below would do that, even for root).
    struct stat target {};
    const bool exists = ::stat(path_.c_str(), &target) == 0;
    if (exists && ::access(path_.c_str(), W_OK) != 0 && errno == EROFS) fail("the file cannot be written");
    if (exists && ((target.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)) {
        errno = EACCES;
        fail("the file is write-protected");
    }
    const std::string folder = platform::folderOf(path_);
    removeLeftoverSaves(folder);
    // Same folder as the target, so the rename cannot cross file systems; a short name, so a
    // target whose name is as long as the folder allows still gets one.
    const std::string pattern = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    for (int attempt = 0; fd_ < 0; ++attempt) {
        // With the target's mode: a private file stays private.
        fd_ = platform::makeReplacement(pattern, path_, tmpPath_);
        if (fd_ < 0) fail("no file can be made in its folder");
        // A file system without locks leaves the file unlocked: no sweep removes it there either.
        const bool taken = ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // A leftover sweep of another program may have removed it between its making and its locking.
        if (!taken && platform::isFileAt(fd_, tmpPath_)) break;
        // Swept away by another program's save before it was locked: make another one.
        ::close(fd_);
        fd_ = -1;
        if (attempt == 8) {
            errno = EBUSY;
            fail("no file can be made in its folder");
        }
    }
    lockFd_ = ::dup(fd_);
    buffer_.reserve(kChunk);
}

SafeFileWriter::~SafeFileWriter() {
    discard();
}

void SafeFileWriter::discard() noexcept {
    if (fd_ >= 0 || lockFd_ >= 0) ::unlink(tmpPath_.c_str());
    if (fd_ >= 0) ::close(fd_);
    if (lockFd_ >= 0) ::close(lockFd_);
    fd_ = -1;
    lockFd_ = -1;
}

void SafeFileWriter::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kChunk) {
        flush();
        if (bytes.size() > kChunk) {
            buffer_.assign(bytes);
            flush();
            return;
        }
    }
    buffer_.append(bytes);
}

void SafeFileWriter::flush() {
    if (!platform::writeAll(fd_, buffer_)) fail("the file could not be written");
    buffer_.clear();
}

void SafeFileWriter::commit(const std::function<void(const FileIdentity&)>& beforeRename) {
    flush();
    if (::fsync(fd_) != 0) fail("the file could not be written");
    const std::optional<FileIdentity> written = fileIdentityOf(fd_);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int err = errno;
        discard();
        errno = err;
        fail("the file could not be written");
    }
    if (beforeRename && written) beforeRename(*written);
    if (::rename(tmpPath_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        discard();
        errno = err;
        fail("the written file could not be put in its place");
    }
    ::close(lockFd_);
    lockFd_ = -1;
    written_ = written;
    // Make the rename itself durable.
    int dir = ::open(platform::folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<FileIdentity> writeFileSafely(const std::string& path, std::string_view bytes) {
    SafeFileWriter w(path);
    w.write(bytes);
    w.commit();
    return w.written();
}
