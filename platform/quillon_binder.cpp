#include "platform/quillon_binder.h"

#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace quillon {

namespace {

const char* const kLibraryName = "libquillon.so";

struct Library {
    void* handle = nullptr;
    std::string error;
};

Library& library() {
    static Library lib = [] {
        Library l;
        const std::string path = programFolder() + "/" + kLibraryName;
        l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* e = dlerror();
            l.error = "Cannot load " + path + (e ? std::string(": ") + e : std::string());
        }
        return l;
    }();
    return lib;
}

} // namespace

std::string programFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void* bind(const char* name) {
    Library& lib = library();
    if (!lib.handle)
        throw BindError(lib.error);
    dlerror();
    void* sym = dlsym(lib.handle, name);
    if (!sym)
        throw BindError(std::string("The function ") + name + " is missing from " + kLibraryName);
    return sym;
}

std::string checkAvailable() {
    try {
        for (const char* name : {"auxCRC16", "auxCRC16skipCR", "auxGetFloat32", "auxRshift", "auxLshift"})
            bind(name);
    } catch (const BindError& e) {
        return e.what();
    }
    return {};
}

int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length) {
    static auto* fn = function<int32_t(const uint8_t*, int32_t, int32_t)>("auxCRC16"); // bound on first call
    return fn(buffer, start, length);
}
int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length) {
    static auto* fn = function<int32_t(const uint8_t*, int32_t, int32_t)>("auxCRC16skipCR"); // bound on first call
    return fn(buffer, start, length);
}
float auxGetFloat32(const void* buffer, int32_t offset) {
    static auto* fn = function<float(const void*, int32_t)>("auxGetFloat32"); // bound on first call
    return fn(buffer, offset);
}
int32_t auxRshift(int32_t value, int32_t count) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("auxRshift"); // bound on first call
    return fn(value, count);
}
int32_t auxLshift(int32_t value, int32_t count) {
    static auto* fn = function<int32_t(int32_t, int32_t)>("auxLshift"); // bound on first call
    return fn(value, count);
}

} // namespace quillon
