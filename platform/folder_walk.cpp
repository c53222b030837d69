/*
 * Walks an absolute path from the root one name at a time, each step an openat relative to the
 * descriptor of the folder before, so every folder is judged by fstat on the very descriptor the
 * next step starts from. walkToFolder keeps a queue of names still to visit; a followed link's
 * target is spliced in at its front, and a missing name is made through makeFolderAt and looked at
 * again. judgeFolder gives each folder's verdict, and groupIsUsersAlone is asked only when the
 * group may write. A problem closes the current descriptor and fills the caller's DataFolder.
 */
#include "platform/folder_walk.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

// Ownership is judged before mode, so another user's folder is AnotherUsers even when nobody else
// may write it. For /tmp (owner 0, mode 01777), last false gives Trusted and last true falls
// through to OpenToOthers. A sticky world-writable folder of the user's own is OpenToOthers, since
// only root's counts.
FolderVerdict judgeFolder(uid_t owner, mode_t mode, bool usersGroup, bool last, uid_t user) {
    if (owner != user && owner != 0) return FolderVerdict::AnotherUsers;
    const bool othersWrite = (mode & S_IWOTH) != 0 || ((mode & S_IWGRP) != 0 && !usersGroup);
    if (!othersWrite) return FolderVerdict::Trusted;
    if (owner == 0 && (mode & S_ISVTX) != 0 && !last) return FolderVerdict::Trusted;
    return FolderVerdict::OpenToOthers;
}

// Both lookups share one 64 KiB buffer, so the user's name is copied out before the group lookup
// overwrites it; a failed or empty lookup answers false. Every listed member must be the user, and
// then no other user may have gid as primary group, since such users belong to it without being
// listed.
bool groupIsUsersAlone(gid_t gid, uid_t user) {
    std::vector<char> buf(1 << 16);
    passwd pw{}, *me = nullptr;
    if (::getpwuid_r(user, &pw, buf.data(), buf.size(), &me) != 0 || me == nullptr) return false;
    const std::string name = me->pw_name;
    group gr{}, *found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) != 0 || found == nullptr) return false;
    for (char** m = found->gr_mem; m != nullptr && *m != nullptr; ++m)
        if (name != *m) return false;
    // The list of users is one for the process.
    static std::mutex listed;
    const std::lock_guard<std::mutex> one(listed);
    ::setpwent();
    bool alone = true;
    for (passwd* p = nullptr; alone && ::getpwent_r(&pw, buf.data(), buf.size(), &p) == 0 && p != nullptr;)
        alone = p->pw_gid != gid || p->pw_uid == user;
    ::endpwent();
    return alone;
}

namespace {

// Splits on '/' and drops empty names, so "/home/u//x/" gives home, u, x; "." and ".." are kept
// for the walk. The last round has at equal to the size, where npos is clamped to the size and
// nothing is pushed.
std::deque<std::string> parts(const std::string& path) {
    std::deque<std::string> out;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) out.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += "/" + n;
    return out.empty() ? "/" : out;
}

// An O_PATH descriptor serves only as the base of the next openat. With O_DIRECTORY, O_NOFOLLOW
// makes a link at name fail instead of being followed.
int openPath(int at, const char* name) {
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

bool makeFolderAt(int at, const std::string& name) {
    // Something already at name (EEXIST) counts as there, whoever made it; the walk's next look
    // judges it.
    if (::mkdirat(at, name.c_str(), 0700) != 0) return errno == EEXIST;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st {};
    // Made 0700 less the umask, so nobody else's already; the mode the user's own bits lacked is
    // given back. Should that fail, the walk judges the folder as it finds it.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) (void)::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

// Only the last own names of the path as given are marked own; names spliced in from a link never
// are. For "/home/u/.config/Ostrana/Mirelon" with own 2, only Ostrana and Mirelon may be closed to
// 0700. One swaps count, capped at 8, covers both kinds of retry for the whole walk.
int walkToFolder(const std::string& path, size_t own, DataFolder& found, bool& madePrivate) {
    const uid_t user = ::geteuid();
    struct Todo {
        std::string name;
        bool own;
    };
    std::deque<Todo> todo;
    for (std::string& p : parts(path))
        todo.push_back({std::move(p), false});
    for (size_t i = todo.size() - std::min(own, todo.size()); i < todo.size(); ++i)
        todo[i].own = true;
    std::vector<std::string> shown; // the folder reached, as the user is told it
    int fd = openPath(AT_FDCWD, "/");
    const auto problem = [&](DataFolder::Problem p, const std::string& where, int error = 0) {
        if (fd >= 0) ::close(fd);
        found.problem = p;
        found.where = where;
        found.error = error;
        return -1;
    };
    // found.owner and found.mode are overwritten for each folder judged, so they describe the last
    // one reached.
    const auto judge = [&](const struct stat& st, bool mine, bool last) {
        const bool usersGroup = (st.st_mode & S_IWGRP) != 0 && groupIsUsersAlone(st.st_gid, user);
        const FolderVerdict v = judgeFolder(st.st_uid, st.st_mode, usersGroup, last, user);
        found.owner = st.st_uid;
        found.mode = st.st_mode & 07777;
        if (v == FolderVerdict::AnotherUsers)
            return problem(DataFolder::Problem::AnotherUsers, joined(shown));
        if (v == FolderVerdict::Trusted) return 0;
        // The program's own folder, open as an older version left it: the user's alone from now on.
        const int rd = mine && st.st_uid == user ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        const bool closed = rd >= 0 && ::fchmod(rd, 0700) == 0;
        if (rd >= 0) ::close(rd);
        if (!closed) return problem(DataFolder::Problem::OpenToOthers, joined(shown));
        if (last) madePrivate = true;
        return 0;
    };
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return problem(DataFolder::Problem::CannotMake, "/", errno);
    // The root is judged as the last folder only when the path names nothing below it.
    if (judge(st, false, todo.empty()) != 0) return -1;
    int links = 0, swaps = 0;
    while (!todo.empty()) {
        const Todo next = todo.front();
        todo.pop_front();
        if (next.name == ".") continue;
        const std::string where = joined(shown) + (shown.empty() ? "" : "/") + next.name;
        if (::fstatat(fd, next.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !makeFolderAt(fd, next.name) || ++swaps > 8)
                return problem(DataFolder::Problem::CannotMake, where, errno);
            // The name goes back to the front, so whatever stands there now is what gets opened
            // and judged.
            todo.push_front(next);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            // Two bytes more than lstat's size: a result that fills the buffer means the link grew
            // since the look and is refused below.
            std::vector<char> body(static_cast<size_t>(st.st_size) + 2);
            const ssize_t n = ::readlinkat(fd, next.name.c_str(), body.data(), body.size());
            const std::string target = n >= 0 ? std::string(body.data(), static_cast<size_t>(n)) : "";
            if (st.st_uid != user && st.st_uid != 0) {
                found.owner = st.st_uid;
                found.linkTarget = target;
                return problem(DataFolder::Problem::AnotherUsersLink, where);
            }
            if (n < 0 || static_cast<size_t>(n) >= body.size() || ++links > 40)
                return problem(DataFolder::Problem::CannotMake, where, n < 0 ? errno : ELOOP);
            std::deque<std::string> more = parts(target);
            // Pushed in reverse so the target's names come out in their own order ahead of what
            // followed the link; a relative target is resolved from the link's own folder, fd.
            for (auto p = more.rbegin(); p != more.rend(); ++p)
                todo.push_front({*p, false});
            if (!target.empty() && target.front() == '/') {
                ::close(fd);
                fd = openPath(AT_FDCWD, "/");
                shown.clear();
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return problem(DataFolder::Problem::CannotMake, where, ENOTDIR);
        const int in = openPath(fd, next.name.c_str());
        // An entry that was a folder at fstatat and is now a link or gone was replaced between the
        // two calls, so it is looked up again within the swap limit.
        if (in < 0 && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) && ++swaps <= 8) {
            todo.push_front(next); // swapped since the look: looked at anew
            continue;
        }
        if (in < 0) return problem(DataFolder::Problem::CannotMake, where, errno);
        ::close(fd);
        fd = in;
        // ".." drops the last shown name; at the root both fd and shown stay as they were.
        if (next.name == "..") {
            if (!shown.empty()) shown.pop_back();
        } else {
            shown.push_back(next.name);
        }
        // Judged by fstat of the descriptor actually entered, not by the earlier fstatat.
        if (::fstat(fd, &st) != 0) return problem(DataFolder::Problem::CannotMake, joined(shown), errno);
        if (judge(st, next.own, todo.empty()) != 0) return -1;
    }
    // fd is an O_PATH descriptor, of use only for lookups; the caller gets a read-only one of the
    // same folder.
    const int folder = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return problem(DataFolder::Problem::CannotMake, joined(shown), errno);
    ::close(fd);
    found.problem = DataFolder::Problem::None;
    return folder;
}

} // namespace platform
