#include "model/temp_file.h"

#include "model/safe_file.h"
#include "model/stored_records.h"
#include "platform/open_file.h"
#include "platform/registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
const char* const kLastFile = "LastFile";

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

void clsTempFile::Init(const std::string& file, const std::string& RegPath) {
    file_ = file;
    regPath_ = RegPath;
}

void clsTempFile::Clear() {
    if (!file_.empty() && ::unlink(file_.c_str()) != 0 && errno != ENOENT) fail("cannot delete " + file_);
    buffer_.clear();
    sealPending_ = false;
    SetLastFilePath("");
}

int32_t clsTempFile::Save() {
    if (file_.empty()) return -1;
    // Appended behind an entry cut short, the records could be taken for its rest.
    if (sealPending_) sealFile();
    Fd f{platform::openFile(file_, O_WRONLY | O_CREAT | O_APPEND)};
    if (f.fd < 0) fail("cannot open " + file_);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail("cannot open " + file_);
    if (!platform::writeAll(f.fd, buffer_)) {
        // A half-written record would spoil every record appended after it: cut it off.
        const int err = errno;
        // When even that fails, the next append must seal what is left first.
        if (::ftruncate(f.fd, st.st_size) != 0) sealPending_ = true;
        errno = err;
        fail("cannot write " + file_);
    }
    ::fsync(f.fd);
    buffer_.clear();
    return 0;
}

namespace {
// The file's bytes; a missing file reads as empty.
std::string readBytes(const std::string& path) {
    Fd f{platform::openFile(path, O_RDONLY)};
    if (f.fd < 0) {
        if (errno == ENOENT) return {};
        fail("cannot open " + path);
    }
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read " + path);
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}
} // namespace

std::string clsTempFile::sealedFileBytes() const {
    std::string bytes = readBytes(file_);
    if (auto sealed = sealedStore(bytes)) bytes = std::move(*sealed);
    return bytes;
}

void clsTempFile::sealFile() {
    const std::string bytes = readBytes(file_);
    if (auto sealed = sealedStore(bytes)) writeFileSafely(file_, *sealed);
    sealPending_ = false;
}

int32_t clsTempFile::Load() {
    if (file_.empty()) return -1;
    std::string bytes = readBytes(file_);
    sealPending_ = false;
    if (auto sealed = sealedStore(bytes)) {
        bytes = std::move(*sealed);
        try {
            writeFileSafely(file_, bytes);
        } catch (const std::system_error&) {
            // Nothing is appended before it is written (see Save); the records are read all the same.
            sealPending_ = true;
        }
    }
    buffer_ = std::move(bytes);
    return 0;
}

int32_t clsTempFile::DropFirst(size_t n) {
    if (file_.empty()) return -1;
    const std::string bytes = sealPending_ ? sealedFileBytes() : readBytes(file_);
    if (bytes.size() > n) {
        writeFileSafely(file_, std::string_view(bytes).substr(n));
        sealPending_ = false;
    } else if (buffer_.empty()) {
        Clear();
    } else if (::unlink(file_.c_str()) != 0 && errno != ENOENT) {
        fail("cannot delete " + file_);
    } else {
        sealPending_ = false;
    }
    return 0;
}

void clsTempFile::SetLastFilePath(const std::string& path) {
    if (regPath_.empty()) return;
    // A name the registry could not keep (a line break in it) must not leave the one before
    // standing: recovery would offer to append to a file that is not the log's.
    if (!platform::RegSetString(registry_, HKEY_LOCAL_MACHINE, regPath_, kLastFile, path) && !path.empty())
        platform::RegSetString(registry_, HKEY_LOCAL_MACHINE, regPath_, kLastFile, "");
}

std::string clsTempFile::GetLastFilePath() const {
    if (regPath_.empty()) return "";
    return platform::RegGetString(registry_, HKEY_LOCAL_MACHINE, regPath_, kLastFile, "");
}

std::string clsTempFile::ErrorText(int32_t val) {
    switch (val) {
    case -1:
        return "Error when opening file";
    case 0:
        return "All OK";
    default:
        return "Unknown Error";
    }
}
