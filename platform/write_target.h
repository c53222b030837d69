// Where a write lands. The program saves through the user's own links on purpose: the file the
// link points to is replaced and the link stays. But in a folder others may write to (sticky or not,
// such as /tmp, a shared folder, or a data folder an older version left open to everyone) another
// user could plant a link there pointing at any file of ours: there only the user's own links are
// followed, a stricter rule than the kernel's protected links. Every writer of the program goes
// through here, and so does every reader of the program's own files (see open_file.h).
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace platform {

// Whether anyone but the user may make, replace or remove names in a folder of that mode and owner:
// it is writable by its group or by everyone, or it belongs to another user (root aside), who may
// change its mode at will.
bool othersMayWrite(mode_t folderMode, uid_t folderOwner, uid_t user);

// The rule: a link is followed when the user owns it, or when others may not write to its folder.
// Wherever the kernel's protected-links rule (fs.protected_symlinks = 1) refuses a link, so does
// this one.
bool mayFollowLink(uid_t linkOwner, mode_t folderMode, uid_t folderOwner, uid_t user);

// A file the program does not read or write: its text says why in whole sentences, naming the file
// (and whose it is, or where a link points).
class RefusedFile : public std::system_error {
  public:
    RefusedFile(std::string path, std::string text, int code = EACCES);
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& path() const { return path_; }

  private:
    std::string path_, text_;
};

// A link the rule does not follow. Its text names the link, where it points and whose it is.
class RefusedLink : public RefusedFile {
  public:
    RefusedLink(std::string link, std::string target, std::string folder, uid_t owner);
    const std::string& link() const { return path(); }
    const std::string& target() const { return target_; }

  private:
    std::string target_;
};

// Why a write failed, as the user is told: a refusal's own text (it names the file, and a link's
// target or the other user), else the system's reason.
std::string failureReason(const std::system_error& e);

// The name of the user with uid, or "user <uid>" when the system has none.
std::string userName(uid_t uid);

// The file that a write to path replaces or makes: path itself when it names no link, else where
// its links lead (a link to a missing file leads to that file, which a write makes). Throws
// RefusedLink for a link the rule does not follow, std::system_error (ELOOP) for a chain of links
// without end.
std::string writeTarget(const std::string& path);

// Makes the file that is to take target's place by rename: a new file at pattern, whose last six
// characters ("XXXXXX") are filled with letters and digits as mkstemp fills them, made afresh (a
// link or file already there is never written through). It gets the mode of the file at target
// when there is one, so a private file stays private, but never write access for everyone; and
// otherwise the mode any new file gets (0666 less the umask), but writable by the user alone. It
// is never more open than that meanwhile. A descriptor (read and write, close on exec) and the
// name made, or -1 with errno, also when the file made cannot be given its mode (it is removed).
int makeReplacement(const std::string& pattern, const std::string& target, std::string& made);
// The same with the given mode, whatever the umask.
int makeFresh(const std::string& pattern, mode_t mode, std::string& made);

// Whether fd is (still) the file that path names.
bool isFileAt(int fd, const std::string& path);

// Writes all of bytes to fd; false, with errno, when a write fails.
bool writeAll(int fd, std::string_view bytes);

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);

} // namespace platform
