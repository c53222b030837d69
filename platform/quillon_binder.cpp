/*
 * Loads the helper library libquillon.so from the program's own folder and forwards calls to its
 * exports. library() makes the one dlopen attempt on first use and keeps either the handle or the
 * reason it failed; bind looks a name up in it and throws BindError with that reason or with the
 * missing name. checkAvailable binds every wrapped export up front and returns the first failure's
 * message, or an empty string. Each wrapper keeps its function pointer in a static local, so its
 * lookup runs on its first call.
 */
#include "platform/quillon_binder.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace quillon {

namespace {

const char* const kLibraryName = "libquillon.so";

// The outcome of the one load attempt: handle is null exactly when error says why.
struct Library {
    void* handle = nullptr;
    std::string error;
};

Library& library() {
    // A function-local static set by a lambda: C++ runs it once, thread-safely, on the first call,
    // and a failed load is kept, not retried.
    static Library lib = [] {
        Library l;
        std::string why;
        const std::string folder = programFolder(&why);
        // Never a library of whatever folder the program was started from: its code would run here.
        if (folder.empty()) {
            l.error = std::string("Cannot load ") + kLibraryName +
                      ": the folder of the program cannot be found (" + why +
                      "), and Mirelon loads its helper library from no other folder.";
            return l;
        }
        const std::string path = folder + "/" + kLibraryName;
        // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
        // rather than during a later call; RTLD_LOCAL keeps its symbols out of other libraries'
        // lookups.
        l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            // dlerror may return null; the message is then just the path.
            const char* e = dlerror();
            l.error = "Cannot load " + path + (e ? std::string(": ") + e : std::string());
        }
        return l;
    }();
    return lib;
}

} // namespace

std::string programFolder(std::string* why) {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink writes no terminating NUL and cuts long paths silently, so a result filling all
    // 4096 bytes may be cut short and counts as failure; n of 0 is reported as "no path".
    if (n <= 0 || static_cast<size_t>(n) == sizeof buf) {
        if (why)
            *why = "/proc/self/exe cannot be read: " + std::string(n < 0 ? std::strerror(errno) : "no path");
        return "";
    }
    const std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    // path is non-empty here because n > 0, so front() is valid; a relative result is refused.
    if (path.front() != '/' || slash == std::string::npos) {
        if (why) *why = "/proc/self/exe names no folder: " + path;
        return "";
    }
    // "/opt/app/bin/x" gives "/opt/app/bin"; "/x" has its slash at 0 and gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

void* bind(const char* name) {
    Library& lib = library();
    if (!lib.handle) throw BindError(lib.error);
    // Reading dlerror clears any error left pending from an earlier call before this lookup.
    dlerror();
    void* sym = dlsym(lib.handle, name);
    // A null address is taken as missing; the message names the export and the library.
    if (!sym) throw BindError(std::string("The function ") + name + " is missing from " + kLibraryName);
    return sym;
}

// Empty means every export resolved; otherwise the first BindError's text, which is the load
// failure itself when the library did not load.
std::string checkAvailable() {
    // The list must name each export exactly as its wrapper below does; a wrapper added without an
    // entry here is only checked at its own first call.
    try {
        // Every export wrapped below, so that none is found missing in the middle of a measurement.
        for (const char* name :
             {"auxCRC16",   "auxCRC16skipCR", "auxGetFloat32",   "auxRshift",   "auxLshift",    "SioBaud",
              "SioBrkSig",  "SioCTS",         "SioDCD",          "SioDone",     "SioDSR",       "SioDTR",
              "SioEvent",   "SioFlow",        "SiofOutxCtsFlow", "SioGetc",     "SioGets",      "SioInfo",
              "SioMessage", "SioParms",       "SioPutc",         "SioPuts",     "SioRead",      "SioReset",
              "SioRI",      "SioRTS",         "SioRxClear",      "SioRxQue",    "SioStatus",    "SioTimer",
              "SioTxClear", "SioTxQue",       "SioUnGetc",       "SioWinError", "SioSetInteger"})
            bind(name);
    } catch (const BindError& e) {
        return e.what();
    }
    return {};
}

// Each export is bound on its first call and kept.
int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length) {
    // Calling through the pointer relies on this type matching the export's own; dlsym returns
    // only an address, so nothing checks it.
    static auto* fn = function<int32_t(const uint8_t*, int32_t, int32_t)>("auxCRC16");
    return fn(buffer, start, length);
}
int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length) {
    static auto* fn = function<int32_t(const uint8_t*, int32_t, int32_t)>("auxCRC16skipCR");
    return fn(buffer, start, length);
}
float auxGetFloat32(const void* buffer, int32_t offset) {
    static auto* fn = function<float(const void*, int32_t)>("auxGetFloat32");
    return fn(buffer, offset);
}
int32_t auxRshift(int32_t value, int32_t count) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("auxRshift");
    return fn(value, count);
}
int32_t auxLshift(int32_t value, int32_t count) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("auxLshift");
    return fn(value, count);
}

// The serial layer.
int32_t SioBaud(int32_t port, int32_t baudCode) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioBaud");
    return fn(port, baudCode);
}
int32_t SioBrkSig(int32_t port, int32_t cmd) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioBrkSig");
    return fn(port, cmd);
}
int32_t SioCTS(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioCTS");
    return fn(port);
}
int32_t SioDCD(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioDCD");
    return fn(port);
}
int32_t SioDone(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioDone");
    return fn(port);
}
int32_t SioDSR(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioDSR");
    return fn(port);
}
int32_t SioDTR(int32_t port, int32_t cmd) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioDTR");
    return fn(port, cmd);
}
int32_t SioEvent(int32_t port, int32_t mask) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioEvent");
    return fn(port, mask);
}
int32_t SioFlow(int32_t port, int32_t code) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioFlow");
    return fn(port, code);
}
int32_t SiofOutxCtsFlow(int32_t port, int32_t flag) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SiofOutxCtsFlow");
    return fn(port, flag);
}
int32_t SioGetc(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioGetc");
    return fn(port);
}
int32_t SioGets(int32_t port, char* buffer, int32_t size) {
    static auto* fn = function<int32_t(int32_t, char*, int32_t)>("SioGets");
    return fn(port, buffer, size);
}
int32_t SioInfo(int32_t cmd) {
    static auto* fn = function<int32_t(int32_t)>("SioInfo");
    return fn(cmd);
}
int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask) {
    // intptr_t carries a pointer-sized value to the library unchanged on both 32- and 64-bit
    // builds.
    static auto* fn = function<int32_t(int32_t, intptr_t, int32_t, int32_t)>("SioMessage");
    return fn(port, handle, msgCode, eventMask);
}
int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) {
    static auto* fn = function<int32_t(int32_t, int32_t, int32_t, int32_t)>("SioParms");
    return fn(port, parity, stopBits, dataBits);
}
int32_t SioPutc(int32_t port, int32_t ch) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioPutc");
    return fn(port, ch);
}
int32_t SioPuts(int32_t port, const char* buffer, int32_t size) {
    static auto* fn = function<int32_t(int32_t, const char*, int32_t)>("SioPuts");
    return fn(port, buffer, size);
}
int32_t SioRead(int32_t port, int32_t reg) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioRead");
    return fn(port, reg);
}
int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) {
    static auto* fn = function<int32_t(int32_t, int32_t, int32_t)>("SioReset");
    return fn(port, rxQueSize, txQueSize);
}
int32_t SioRI(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioRI");
    return fn(port);
}
int32_t SioRTS(int32_t port, int32_t cmd) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioRTS");
    return fn(port, cmd);
}
int32_t SioRxClear(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioRxClear");
    return fn(port);
}
int32_t SioRxQue(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioRxQue");
    return fn(port);
}
int32_t SioStatus(int32_t port, int32_t mask) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioStatus");
    return fn(port, mask);
}
int32_t SioTimer() {
    static auto* fn = function<int32_t()>("SioTimer");
    return fn();
}
int32_t SioTxClear(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioTxClear");
    return fn(port);
}
int32_t SioTxQue(int32_t port) {
    static auto* fn = function<int32_t(int32_t)>("SioTxQue");
    return fn(port);
}
int32_t SioUnGetc(int32_t port, int32_t ch) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("SioUnGetc");
    return fn(port, ch);
}
int32_t SioWinError(char* buffer, int32_t size) {
    // The buffer and size go to the library as given; nothing here checks them.
    static auto* fn = function<int32_t(char*, int32_t)>("SioWinError");
    return fn(buffer, size);
}
int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue) {
    // checkAvailable's list and these wrappers name the same 35 exports; keep them in step when
    // either changes.
    static auto* fn = function<int32_t(int32_t, int32_t, int32_t)>("SioSetInteger");
    return fn(port, parmName, parmValue);
}

} // namespace quillon
