#include "link/core/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool clsSerialPort::checkIfOpen() const {
    if (devPath_.empty()) return true;
    const int fd = ::open(devPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    // quillon holds an open port under an exclusive lock, which also stops root.
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

bool clsSerialPort::CheckIfExist() const {
    struct stat st {};
    // A serial port is a character device; the map may name it through a link.
    return !devPath_.empty() && stat(devPath_.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
