#include "platform/set_aside.h"

#include "platform/open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> out;
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = own >= 0 ? ::fdopendir(own) : nullptr;
    if (d == nullptr) {
        if (own >= 0) ::close(own);
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// The subfolder, made when missing: a folder of the user's at its name, else at its name with a
// number. Its name goes into name.
int asideFolder(int fd, std::string& name) {
    for (int n = 1; n <= 100; ++n) {
        name = std::string(kSetAsideFolder) + (n == 1 ? "" : " " + std::to_string(n));
        if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        const int in = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // His alone, or another name: what others could reach is no place for his files.
        if (in >= 0 && ::fstat(in, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(in, 0700) == 0)
            return in;
        if (in >= 0) ::close(in);
    }
    return -1;
}

// Moves name into the subfolder, never over what is there; false when it cannot be moved (a
// folder of his that the user may not move).
bool moveAside(int fd, const std::string& name, int aside) {
    std::string to = name;
    for (int n = 2; n <= 100; ++n) {
        if (::renameat2(fd, name.c_str(), aside, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EINVAL) { // a file system that cannot rename without replacing: looked at first
            struct stat st {};
            if (::fstatat(aside, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return ::renameat(fd, name.c_str(), aside, to.c_str()) == 0;
        } else if (errno != EEXIST) {
            return false;
        }
        to = name + " (" + std::to_string(n) + ")";
    }
    return false;
}

bool isLock(const std::string& name) {
    return name.ends_with(".lock") || name.ends_with(".guard");
}

} // namespace

void setAsideOthersFiles(int fd, const std::string& folder, DataFolder& found) {
    const uid_t user = ::geteuid();
    int aside = -1;
    std::string asideName;
    for (const std::string& name : namesIn(fd)) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid == user) {
            // The user's folders, links and pipes hold nothing the program reads.
            if (S_ISREG(st.st_mode) && (isLock(name) || (st.st_mode & 022) != 0 || st.st_nlink > 1))
                (void)renewFile(folder + "/" + name, !isLock(name));
            continue;
        }
        if (aside < 0) aside = asideFolder(fd, asideName);
        if (aside >= 0 && moveAside(fd, name, aside)) found.setAside.push_back({name, st.st_uid});
    }
    if (aside < 0) return;
    ::close(aside);
    found.setAsideFolder = folder + "/" + asideName;
}

} // namespace platform
