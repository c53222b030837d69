#include "platform/folders.h"

#include "platform/quillon_binder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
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

std::string dataFolder() {
    std::string base = baseFolder();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base.empty()) return programFolder();
    const std::string folder = (base == "/" ? std::string() : base) + "/Ostrana/Mirelon";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return isFolder(folder) ? folder : programFolder();
}

std::string programFolder() {
    return quillon::programFolder();
}

} // namespace platform
