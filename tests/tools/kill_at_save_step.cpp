// Ends the program (SIGKILL) at one step of a log file's save, for tests that kill a save at each
// of its steps and start the program again. Loaded with LD_PRELOAD into the program, which knows
// nothing of it; it watches the system calls of the save. MIRELON_KILL_SAVE="K PATH" kills the
// first save of the log file PATH just before its step K:
//   1 the first write to the temporary file beside PATH,
//   2 the sync of that file (written in full),
//   3 the recovery store's note of the save,
//   4 the rename of the temporary file onto PATH,
//   5 the removal of the recovery store.
// A K beyond these lets the save run to its end.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

struct Plan {
    int killAt = 0; // 0: nothing to do
    std::string target, temporaryPrefix;
    int done = 0; // the steps passed
};

const Plan& plan() {
    static const Plan p = [] {
        Plan q;
        const char* v = std::getenv("MIRELON_KILL_SAVE");
        const char* space = v ? std::strchr(v, ' ') : nullptr;
        if (!space) return q;
        q.killAt = std::atoi(v);
        q.target = space + 1;
        q.temporaryPrefix = q.target.substr(0, q.target.rfind('/') + 1) + ".saving-";
        return q;
    }();
    return p;
}

int& stepsDone() {
    static int done = 0;
    return done;
}

std::string pathOf(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool isStore(const std::string& path) {
    return path.size() >= 14 && path.compare(path.size() - 14, 14, "/exposures.tmp") == 0;
}

// Step n, when the steps before it have passed: the save goes on, or ends here.
void reach(int n) {
    if (stepsDone() != n - 1) return;
    stepsDone() = n;
    if (n == plan().killAt) ::raise(SIGKILL);
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (plan().killAt > 0 && (stepsDone() == 0 || stepsDone() == 2)) {
        const int saved = errno;
        const std::string path = pathOf(fd);
        if (path.rfind(plan().temporaryPrefix, 0) == 0) reach(1);
        if (isStore(path)) reach(3);
        errno = saved;
    }
    return next(fd, buf, count);
}

extern "C" int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (plan().killAt > 0 && stepsDone() == 1 && pathOf(fd).rfind(plan().temporaryPrefix, 0) == 0) reach(2);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (plan().killAt > 0 && plan().target == to) reach(4);
    return next(from, to);
}

extern "C" int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    if (plan().killAt > 0 && isStore(path)) reach(5);
    return next(path);
}
