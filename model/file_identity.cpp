/*
 * Reads a file's device, inode, size and nanosecond modification time through stat or fstat into a
 * FileIdentity; both lookups share one conversion and give nullopt whenever the system call fails.
 */
#include "model/file_identity.h"

#include <sys/stat.h>

namespace {
FileIdentity identity(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return id;
}
} // namespace

std::optional<FileIdentity> fileIdentityOf(const std::string& path) {
    struct stat st {};
    // An empty path gives nullopt without calling stat.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity(st);
}

std::optional<FileIdentity> fileIdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identity(st);
}
