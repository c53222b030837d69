// Makes the sync of the recovery store fail (EIO), as a disk that could not take the data does,
// while the file MIRELON_FAIL_SYNC names exists. Loaded with LD_PRELOAD into the program, which
// knows nothing of it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

std::string pathOf(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool failing(int fd) {
    const char* flag = std::getenv("MIRELON_FAIL_SYNC");
    const std::string path = pathOf(fd);
    return flag != nullptr && ::access(flag, F_OK) == 0 && path.size() >= 14 &&
           path.compare(path.size() - 14, 14, "/exposures.tmp") == 0;
}

} // namespace

extern "C" int fsync(int fd) {
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
