// File modes as the program leaves them: what a write makes of a file's mode under a umask.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>

// The permission bits of path; 0 when it cannot be read.
inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for a scope.
class UmaskFor {
  public:
    explicit UmaskFor(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskFor() { ::umask(old_); }
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

  private:
    mode_t old_;
};

// Runs write under umask mask, the file at path having mode before first (or no file when before
// is negative, made with text otherwise); the mode the file has afterwards.
inline mode_t modeAfterWrite(const std::string& path, mode_t mask, int before, const std::string& text,
                             const std::function<void()>& write) {
    if (before >= 0) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ::chmod(path.c_str(), static_cast<mode_t>(before));
    }
    {
        const UmaskFor scope(mask);
        write();
    }
    return modeOf(path);
}

// One row of a table of modes: under umask, a file of mode before (-1: none yet) has mode after
// once written.
struct ModeCase {
    mode_t umask;
    int before;
    mode_t after;
};
inline std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
    return out << std::oct << "umask " << c.umask << ", before " << c.before << ", after " << c.after
               << std::dec;
}
