/*
 * Opens a pseudo-terminal pair for the simulated instrument, with both ends non-blocking and
 * closed on exec, and the slave set to raw mode; both descriptors close when the pair is
 * destroyed.
 */
#include "sim/pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}
} // namespace

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        // errno is saved because close() may overwrite it before fail() reports it.
        const int e = errno;
        close(master_);
        errno = e;
        fail("pty slave name");
    }
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        const int e = errno;
        close(master_);
        errno = e;
        fail("open pty slave");
    }
    // Raw from the start: no echo of what the instrument sends, no line editing.
    termios tio{};
    // If tcgetattr fails, the slave keeps its default mode and no error is raised.
    if (tcgetattr(slave_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

} // namespace sim
