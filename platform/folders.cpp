#include "platform/folders.h"

#include "platform/quillon_binder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string homeFolder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "";
}

std::string baseFolder() {
    std::string appData = env("APPDATA");
    if (isFolder(appData)) return appData;
    std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

} // namespace

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (parent != path && !parent.empty() && !makeFolders(parent)) return false;
    if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST && isFolder(path);
    // The umask may have taken the user's own bits: given back, to the folder made here only.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) (void)::fchmod(fd, 0700);
        ::close(fd);
    }
    return isFolder(path);
}

std::string dataFolder() {
    std::string base = baseFolder();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base.empty()) return programFolder();
    const std::string folder = (base == "/" ? std::string() : base) + "/Ostrana/Mirelon";
    return makeFolders(folder) ? folder : programFolder();
}

std::string programFolder() {
    return quillon::programFolder();
}

} // namespace platform
