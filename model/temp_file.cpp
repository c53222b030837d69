#include "model/temp_file.h"

#include "model/safe_file.h"
#include "model/store_entries.h"
#include "model/stored_records.h"
#include "platform/open_file.h"
#include "platform/registry.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
const char* const kLastFile = "LastFile";
// Set once this version has the data folder's store in its own layout: from then on the store is
// read as this layout whatever damage did to it.
const char* const kStoreLayout = "StoreLayout";
const char* const kOwnLayout = "2";
constexpr uint64_t kLargestStore = uint64_t{1} << 30;

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The file's bytes; a missing file reads as empty, and none that exceeds largest is read (size is
// set, and nothing returned).
std::string readBytes(const std::string& path, uint64_t largest, uint64_t& size) {
    size = 0;
    Fd f{platform::openFile(path, O_RDONLY)};
    if (f.fd < 0) {
        if (errno == ENOENT) return {};
        fail("cannot open " + path);
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail("cannot read " + path);
    size = static_cast<uint64_t>(st.st_size);
    if (size > largest) return {};
    std::string bytes;
    bytes.reserve(size);
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read " + path);
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        // Grown meanwhile past what may be read: as large as that.
        if (bytes.size() > largest) {
            size = bytes.size();
            return {};
        }
    }
    size = bytes.size();
    return bytes;
}

// A name beside path for what the program keeps of it, that says what and when.
std::string keptName(const std::string& path, const char* what, int attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%S", &local);
    return path + "." + stamp + (attempt > 0 ? "-" + std::to_string(attempt + 1) : "") + "." + what;
}

// The name of a file made in a folder is on the disk once the folder is synced.
bool syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    Fd folder{::open(slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1)).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return folder.fd >= 0 && ::fsync(folder.fd) == 0;
}

// Writes bytes to a new private file beside path; its name. Never over anything that is there.
std::string keepCopy(const std::string& path, std::string_view bytes) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = keptName(path, "before-rewrite", attempt);
        Fd f{::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (f.fd < 0) {
            if (errno == EEXIST) continue;
            fail("cannot keep the original of " + path);
        }
        if (!platform::writeAll(f.fd, bytes) || ::fsync(f.fd) != 0 || !syncFolderOf(name)) {
            const int err = errno;
            ::unlink(name.c_str());
            errno = err;
            fail("cannot keep the original of " + path);
        }
        return name;
    }
    errno = EEXIST;
    fail("cannot keep the original of " + path);
}

// Moves path aside whole, under a name that says why; the new name.
std::string setAside(const std::string& path, const char* why) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = keptName(path, why, attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno != EEXIST) break;
    }
    fail("cannot move " + path + " aside");
}
} // namespace

uint64_t clsTempFile::largestReadable() {
    // Reading one and writing it again takes a few times its size.
    uint64_t largest = kLargestStore;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        largest = std::min<uint64_t>(largest, limit.rlim_cur / 4);
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        largest =
            std::min<uint64_t>(largest, static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 8);
    return largest;
}

void clsTempFile::Init(const std::string& file, const std::string& RegPath) {
    file_ = file;
    regPath_ = RegPath;
}

void clsTempFile::Clear() {
    buffer_.clear();
    // Records that could not be read at the start were never offered: they wait for the next one.
    if (unread_) return;
    if (!file_.empty() && ::unlink(file_.c_str()) != 0 && errno != ENOENT) fail("cannot delete " + file_);
    sealPending_ = false;
    chain_ = 0;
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
    // Written is not yet safe: the records count as kept only once they are on the disk.
    if (!platform::writeAll(f.fd, buffer_) || ::fsync(f.fd) != 0) {
        // A half-written record would spoil every record appended after it: cut it off, so that
        // the next try writes it whole.
        const int err = errno;
        // When even that fails, the next append must seal what is left first.
        if (::ftruncate(f.fd, st.st_size) != 0) sealPending_ = true;
        errno = err;
        fail("cannot write " + file_);
    }
    buffer_.clear();
    markOwnLayout();
    return 0;
}

std::string clsTempFile::storeText(std::string bytes, bool& rewrite) {
    LoadedStore loaded = loadedStore(std::move(bytes), earlierPossible());
    rewrite = loaded.change != StoreChange::none;
    chain_ = loaded.chain;
    return std::move(loaded.text);
}

void clsTempFile::rewrite(const std::string& bytes, const std::string& text) {
    // A reading that went wrong must never be the only copy left. Nothing is appended before the
    // rewrite, so a second try after a failed one keeps the same file: one copy of it is enough.
    if (note_.kind != LoadNote::Kind::rewritten) {
        note_.keptAs = keepCopy(file_, bytes);
        note_.kind = LoadNote::Kind::rewritten;
    }
    writeFileSafely(file_, text);
}

void clsTempFile::sealFile() {
    uint64_t size = 0;
    std::string bytes = readBytes(file_, largestReadable(), size);
    if (bytes.size() != size) {
        // Grown too large since the start: no longer read, and nothing appended to it.
        errno = EFBIG;
        fail("cannot read " + file_);
    }
    bool changed = false;
    const std::string text = storeText(bytes, changed);
    if (changed) rewrite(bytes, text);
    sealPending_ = false;
    markOwnLayout();
}

int32_t clsTempFile::Load() {
    if (file_.empty()) return -1;
    note_ = {};
    // Until it is read whole, nothing may delete or cut the file.
    unread_ = true;
    uint64_t size = 0;
    std::string bytes;
    std::string text;
    bool changed = false, tooLarge = false;
    try {
        bytes = readBytes(file_, largestReadable(), size);
        tooLarge = bytes.size() != size;
        if (!tooLarge) text = storeText(bytes, changed);
    } catch (const std::bad_alloc&) {
        tooLarge = true;
        bytes = {};
        text = {};
    }
    note_.size = size;
    if (tooLarge) {
        // More than the program can hold: kept whole for whoever can read it, and a new store begun.
        note_.keptAs = setAside(file_, "too-large");
        note_.kind = LoadNote::Kind::tooLarge;
        buffer_.clear();
        chain_ = 0;
        sealPending_ = false;
        unread_ = false;
        markOwnLayout();
        return 0;
    }
    unread_ = false;
    sealPending_ = changed;
    if (changed) {
        try {
            rewrite(bytes, text);
            sealPending_ = false;
        } catch (const std::system_error&) {
            // Nothing is appended before it is written (see Save); the records are read all the same.
        }
    }
    if (!sealPending_) markOwnLayout();
    buffer_ = std::move(text);
    return 0;
}

int32_t clsTempFile::DropFirst(size_t n) {
    if (file_.empty()) return -1;
    if (unread_) return 0;
    if (sealPending_) sealFile();
    uint64_t size = 0;
    const std::string bytes = readBytes(file_, largestReadable(), size);
    if (bytes.size() != size) {
        errno = EFBIG;
        fail("cannot read " + file_);
    }
    if (bytes.size() > n) {
        writeFileSafely(file_, std::string_view(bytes).substr(n));
        chain_ = entriesChain(readStore(std::string_view(bytes).substr(n)).entries);
    } else if (buffer_.empty()) {
        Clear();
        return 0;
    } else if (::unlink(file_.c_str()) != 0 && errno != ENOENT) {
        fail("cannot delete " + file_);
    } else {
        chain_ = 0;
    }
    chain_ = entriesChain(readStore(buffer_).entries, chain_);
    return 0;
}

void clsTempFile::PutStr(const std::string& str) {
    buffer_ += str;
    chain_ = entriesChain(readStore(str).entries, chain_);
}

bool clsTempFile::earlierPossible() const {
    return regPath_.empty() ||
           platform::RegGetString(registry_, HKEY_LOCAL_MACHINE, regPath_, kStoreLayout, "") != kOwnLayout;
}

void clsTempFile::markOwnLayout() {
    if (!regPath_.empty() && earlierPossible())
        platform::RegSetString(registry_, HKEY_LOCAL_MACHINE, regPath_, kStoreLayout, kOwnLayout);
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
