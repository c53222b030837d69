#include "model/safe_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t kChunk = 1 << 16;

// The reason names no path: the temporary file is hidden from the user and a link's target is
// not the name he chose. The caller names his file.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {
    // Saving through a link replaces the file it points to, not the link.
    std::error_code ec;
    if (std::filesystem::is_symlink(path_, ec)) {
        auto target = std::filesystem::weakly_canonical(path_, ec);
        if (!ec) path_ = target.string();
    }
    // A file the user protected against writing is not replaced behind his back (the rename
    // below would do that, even for root).
    struct stat target {};
    const bool exists = ::stat(path_.c_str(), &target) == 0;
    if (exists && ((target.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)) {
        errno = EACCES;
        fail("the file is write-protected");
    }
    // Same folder as the target, so the rename cannot cross file systems; a short name, so a
    // target whose name is as long as the folder allows still gets one.
    std::string pattern = folderOf(path_) + "/.saving-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) fail("no file can be made in its folder");
    tmpPath_ = name.data();
    // mkstemp makes the file private; give it the mode a plainly created file would have.
    mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? (target.st_mode & 07777) : (0666 & ~mask);
    ::fchmod(fd_, mode);
    buffer_.reserve(kChunk);
}

SafeFileWriter::~SafeFileWriter() {
    discard();
}

void SafeFileWriter::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tmpPath_.c_str());
    }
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
    const char* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("the file could not be written");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    buffer_.clear();
}

void SafeFileWriter::commit() {
    flush();
    if (::fsync(fd_) != 0) fail("the file could not be written");
    const std::optional<FileIdentity> written = fileIdentityOf(fd_);
    if (::close(fd_) != 0) {
        const int err = errno;
        fd_ = -1;
        ::unlink(tmpPath_.c_str());
        errno = err;
        fail("the file could not be written");
    }
    fd_ = -1;
    if (::rename(tmpPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpPath_.c_str());
        errno = err;
        fail("the written file could not be put in its place");
    }
    written_ = written;
    // Make the rename itself durable.
    int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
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
