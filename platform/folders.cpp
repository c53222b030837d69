/*
 * Works out where the data folder should be from the environment, then hands the path to
 * walkToFolder, which makes, checks and opens it along with every folder on the way. When the walk
 * reports that the data folder itself had been open to others, setAsideOthersFiles is run on the
 * open descriptor before it is closed. makeFolders makes any folder chain the same 0700 way,
 * parents first.
 */
#include "platform/folders.h"

#include "platform/folder_walk.h"
#include "platform/quillon_binder.h"
#include "platform/set_aside.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <utility>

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
    // Looked up by the real user id, and only when HOME is unset or empty.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "";
}

// The folder that holds "Ostrana", and the variable that names it.
std::pair<std::string, std::string> baseFolder() {
    std::string appData = env("APPDATA");
    // A relative APPDATA that names an existing folder from the working folder is accepted here
    // and made absolute by openDataFolder.
    if (isFolder(appData)) return {appData, "APPDATA"};
    std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return {xdg, "XDG_CONFIG_HOME"};
    std::string home = homeFolder();
    return {home.empty() ? std::string() : home + "/.config", "HOME"};
}

// Room for the longest name of a file in the data folder, with the suffix of a temporary one: a
// folder whose files cannot be named is no data folder.
constexpr size_t kLongestName = 64;

} // namespace

DataFolder openDataFolder() {
    DataFolder found;
    auto [base, namedBy] = baseFolder();
    found.namedBy = namedBy;
    if (base.empty()) return found;
    // A relative base, from APPDATA or HOME, is taken from the working folder.
    if (base.front() != '/') {
        std::error_code ec;
        base = std::filesystem::absolute(base, ec).string();
    }
    // Trailing slashes go, but "/" stays, so a base of "/" gives "/Ostrana/Mirelon" and not
    // "//Ostrana/Mirelon".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    found.path = (base == "/" ? std::string() : base) + "/Ostrana/Mirelon";
    // The path plus the longest file name must stay below PATH_MAX, or no file in the folder could
    // be named.
    if (found.path.size() + kLongestName >= PATH_MAX) {
        found.problem = DataFolder::Problem::CannotMake;
        found.where = found.path;
        found.error = ENAMETOOLONG;
        return found;
    }
    bool madePrivate = false;
    const int fd = walkToFolder(found.path, 2, found, madePrivate);
    if (fd < 0) return found;
    if (madePrivate) setAsideOthersFiles(fd, found.path, found);
    ::close(fd);
    return found;
}

std::string dataFolder() {
    const DataFolder found = openDataFolder();
    return found.used() ? found.path : std::string();
}

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    // Recursion ends where parent_path gives the path itself ("/") or nothing (a relative single
    // name).
    if (parent != path && !parent.empty() && !makeFolders(parent)) return false;
    // makeFolderAt also answers true when a file sits at path, so the result is checked again.
    return makeFolderAt(AT_FDCWD, path) && isFolder(path);
}

std::string programFolder() {
    return quillon::programFolder();
}

} // namespace platform
