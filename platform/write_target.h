// Where a write to a name lands. The program saves through the user's own links on purpose: the
// file the link points to is replaced and the link stays. But a link is followed only where the
// kernel's protected-links rule (fs.protected_symlinks = 1) would follow it, whatever the machine's
// setting: in a folder everyone may write to (sticky and world-writable, such as /tmp) another
// user could plant one pointing at any file of ours. Every writer of the program goes through here.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace platform {

// The kernel's rule: a link is followed when the user owns it, or when its folder is not both
// sticky and world-writable, or when it belongs to the folder's owner.
bool mayFollowLink(uid_t linkOwner, mode_t folderMode, uid_t folderOwner, uid_t user);

// A link the rule does not follow. Its text names the link and where it points.
class RefusedLink : public std::system_error {
  public:
    RefusedLink(std::string link, std::string target, std::string folder);
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& link() const { return link_; }
    const std::string& target() const { return target_; }

  private:
    std::string link_, target_, text_;
};

// Why a write failed, as the user is told: a refused link's own text (it names the link and where
// it points), else the system's reason.
std::string failureReason(const std::system_error& e);

// The file that a write to path replaces or makes: path itself when it names no link, else where
// its links lead (a link to a missing file leads to that file, which a write makes). Throws
// RefusedLink for a link the rule does not follow, std::system_error (ELOOP) for a chain of links
// without end.
std::string writeTarget(const std::string& path);

// open(2) of the file writeTarget finds, with flags (O_CREAT, O_APPEND, O_TRUNC...) and mode. That
// file is opened without following a link, so one planted there in the meantime is not followed
// either. A descriptor (close on exec), or -1 with errno when open fails; throws as writeTarget.
int openWriteTarget(const std::string& path, int flags, mode_t mode = 0666);

// Makes the file that is to take target's place by rename: a new file at pattern, whose last six
// characters ("XXXXXX") are filled with letters and digits as mkstemp fills them, made afresh (a
// link or file already there is never written through). It gets the mode of the file at target
// when there is one, so a private file stays private, and otherwise the mode any new file gets
// (0666 less the umask); it is never more open than that meanwhile. A descriptor (read and write,
// close on exec) and the name made, or -1 with errno.
int makeReplacement(const std::string& pattern, const std::string& target, std::string& made);

// Whether fd is (still) the file that path names.
bool isFileAt(int fd, const std::string& path);

// Writes all of bytes to fd; false, with errno, when a write fails.
bool writeAll(int fd, std::string_view bytes);

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);

} // namespace platform
