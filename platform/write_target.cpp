/*
 * Decides where a write lands and makes the file that replaces it. writeTarget walks a chain of
 * links one lstat at a time, testing each against mayFollowLink with its folder's mode and owner,
 * and throws RefusedLink on a refusal. makeReplacement and makeFresh create a new, uniquely named
 * file with O_EXCL and the intended mode, for the caller to fill with writeAll and rename over the
 * target. failureReason and userName turn errors into the text the user sees.
 */
#include "platform/write_target.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// As the kernel: a name resolves through at most 40 links.
constexpr int kMaxLinks = 40;

std::string linkBody(const std::string& link) {
    // readlink cuts a long body short without saying so. A result that fills the buffer is
    // therefore read again into a buffer twice as large: 256, then 512, and so on.
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
        if (n < 0) throw std::system_error(errno, std::generic_category(), "the link cannot be read");
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

// A path as the user is told it: absolute, without "." and "..".
std::string shown(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

} // namespace

bool othersMayWrite(mode_t folderMode, uid_t folderOwner, uid_t user) {
    if ((folderMode & (S_IWGRP | S_IWOTH)) != 0) return true;
    // A folder of another user counts as open to others even at 0755, since its owner may change
    // its mode at any time; root's folders do not.
    return folderOwner != user && folderOwner != 0;
}

bool mayFollowLink(uid_t linkOwner, mode_t folderMode, uid_t folderOwner, uid_t user) {
    return linkOwner == user || !othersMayWrite(folderMode, folderOwner, user);
}

RefusedFile::RefusedFile(std::string path, std::string text, int code)
    : std::system_error(code, std::generic_category()), path_(std::move(path)), text_(std::move(text)) {}

RefusedLink::RefusedLink(std::string link, std::string target, std::string folder, uid_t owner)
    : RefusedFile(link,
                  link + " is a link to " + target + ", made by another user (" + userName(owner) + ") in " +
                      folder +
                      ", a folder others may write to. Mirelon neither reads nor writes through such a link: "
                      "the file it points to stays as it is."),
      target_(std::move(target)) {}

std::string failureReason(const std::system_error& e) {
    if (const auto* refused = dynamic_cast<const RefusedFile*>(&e)) return refused->what();
    return e.code().message();
}

std::string userName(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0')
        return found->pw_name;
    return "user " + std::to_string(uid);
}

std::string writeTarget(const std::string& path) {
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        // A missing name or one that is no link ends the walk, so a link to a missing file yields
        // that missing path. The walk follows 40 links and throws ELOOP at the 41st.
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        if (links == kMaxLinks) throw std::system_error(ELOOP, std::generic_category(), "too many links");
        const std::string folder = folderOf(name);
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0)
            throw std::system_error(errno, std::generic_category(), "the folder cannot be read");
        const std::string body = linkBody(name);
        // A relative body is resolved from the link's own folder: "../b" read from "/tmp/x/l"
        // gives "/tmp/x/../b". shown() reduces that to "/tmp/b" for the message only, while the
        // walk goes on with the unreduced name.
        const std::string next = !body.empty() && body.front() == '/' ? body : folder + "/" + body;
        if (!mayFollowLink(st.st_uid, dir.st_mode, dir.st_uid, ::geteuid()))
            throw RefusedLink(name, shown(next), shown(folder), st.st_uid);
        name = next;
    }
}

namespace {

// Six letters or digits for a temporary name, as unpredictable as the system makes them.
void fillName(std::string& name) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    // GRND_NONBLOCK keeps this from waiting for the entropy pool. A failed or short read falls
    // back to a per-thread Mersenne twister, seeded once.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static thread_local std::mt19937 fallback{std::random_device{}()};
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(fallback());
    }
    // Each byte is taken modulo 62, the length of kChars without its closing zero. The results
    // overwrite the pattern's last six characters.
    for (size_t i = 0; i < sizeof bytes; ++i)
        name[name.size() - sizeof bytes + i] = kChars[bytes[i] % (sizeof kChars - 1)];
}

} // namespace

namespace {

// A new file at pattern (see makeReplacement) with mode, less the umask unless exact.
int makeFile(const std::string& pattern, mode_t mode, bool exact, std::string& made) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = pattern;
        fillName(name);
        int fd;
        do {
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        // A name already taken is retried with fresh letters, up to 100 times, after which errno
        // is EEXIST. Any other error ends the call at once.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // The umask may have taken bits (it never adds any): given back. A file that cannot be
        // given its mode is not used: it would be more open, or less, than the file it replaces.
        if (exact && ::fchmod(fd, mode) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = err;
            return -1;
        }
        made = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int makeReplacement(const std::string& pattern, const std::string& target, std::string& made) {
    struct stat old {};
    // An existing regular file lends its permission bits less write for everyone, so a 0666 target
    // gives 0664. Otherwise 0644 is asked for, and the umask may take more.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        return makeFile(pattern, old.st_mode & 07777 & ~S_IWOTH, true, made);
    // Whatever the umask lets others do, they never write to a file of the program's.
    return makeFile(pattern, 0666 & ~(S_IWGRP | S_IWOTH), false, made);
}

int makeFresh(const std::string& pattern, mode_t mode, std::string& made) {
    return makeFile(pattern, mode, true, made);
}

bool isFileAt(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    // Same device and inode means the same file. A failed fstat or stat, such as for a name since
    // removed, gives false.
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a" gives ".", "/a" gives "/", and "x/y/z" gives "x/y".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write of zero bytes for a nonempty buffer would loop forever, so it is reported as
        // ENOSPC.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace platform
