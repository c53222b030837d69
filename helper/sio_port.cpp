#include "helper/sio_port.h"

#include "helper/sio.h"
#include "helper/sio_error.h"
#include "helper/sio_line.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace quillon::sio {

namespace {

// RTS drops when the receive queue is three quarters full and rises again at one quarter.
size_t highMark(const ByteQueue& q) {
    return q.capacity() - q.capacity() / 4;
}
size_t lowMark(const ByteQueue& q) {
    return q.capacity() / 4;
}

// How long closing waits for queued bytes to leave: a full transmit queue of the link (1024
// bytes) takes 89 ms at 115200 baud; a line that takes nothing is given up after this.
constexpr auto kDrainLimit = std::chrono::milliseconds(250);

// Unix 98 pseudo-terminal slaves (a simulator's end): flushing their output would throw away
// what the far end has not read yet, and closing them never waits anyway.
bool isPtySlave(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

// A device that cannot be had: busy, or a system error kept for SioWinError.
int openFailure(int err, const std::string& path) {
    if (err == EBUSY) return IE_OPEN;
    setLastError(err, path);
    return WSC_WIN32ERR;
}

int closeWithError(int fd, int err, const std::string& path) {
    ::close(fd);
    return openFailure(err == EWOULDBLOCK ? EBUSY : err, path); // the lock is held elsewhere
}

} // namespace

int Port::open(const std::string& path, size_t rxSize, size_t txSize, std::unique_ptr<Port>& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return openFailure(errno, path);
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return closeWithError(fd, errno, path);
    // TIOCEXCL keeps other programs out (except root); the lock also covers root and a second
    // COM number mapped to the same device.
    if (ioctl(fd, TIOCEXCL) != 0) return closeWithError(fd, errno, path);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return closeWithError(fd, errno, path);
    makeRaw(tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return closeWithError(fd, errno, path);
    // A freshly opened port starts with empty queues, whatever the device held before.
    tcflush(fd, TCIOFLUSH);
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines); // fails on a pty, which has no modem lines

    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) return closeWithError(fd, errno, path);
    try {
        out.reset(new Port(fd, wakeFd, path, rxSize, txSize, tio));
    } catch (const std::bad_alloc&) {
        ::close(wakeFd);
        ::close(fd);
        return WSC_BUFFERS;
    }
    try {
        out->thread_ = std::thread([p = out.get()] { p->run(); });
    } catch (const std::system_error& e) {
        out.reset();
        setLastError(e.code().value());
        return WSC_THREAD;
    }
    return 0;
}

Port::Port(int fd, int wakeFd, std::string path, size_t rxSize, size_t txSize, const termios& tio)
    : fd_(fd), wakeFd_(wakeFd), path_(std::move(path)), rx_(rxSize), tx_(txSize), tio_(tio) {
    (void)ioctl(fd_, TIOCGICOUNT, &counts_);
    breaksSeen_ = counts_.brk;
}

Port::~Port() {
    drainOutput();
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    // What is still not sent after the drain is dropped, so close() never waits for a stalled
    // line; and the exclusive mode goes, which would otherwise outlive us while another holder
    // keeps the device open (a simulator's pty).
    if (!isPtySlave(fd_)) tcflush(fd_, TCOFLUSH);
    (void)ioctl(fd_, TIOCNXCL);
    ::close(wakeFd_);
    ::close(fd_);
}

void Port::drainOutput() {
    const auto end = std::chrono::steady_clock::now() + kDrainLimit;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_);
            int pending = 0;
            if (ioctl(fd_, TIOCOUTQ, &pending) != 0) pending = 0;
            if (failErr_ != 0 || (tx_.empty() && pending <= 0)) return;
        }
        if (std::chrono::steady_clock::now() >= end) return;
        wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Port::wake() {
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void Port::run() {
    uint8_t buf[4096];
    for (;;) {
        short events = 0;
        bool watchDevice = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (stop_) return;
            if (failErr_ == 0) {
                watchDevice = true;
                if (rx_.space() > 0) events |= POLLIN;
                if (!tx_.empty()) events |= POLLOUT;
            }
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {watchDevice ? fd_ : -1, events, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(m_);
            failErr_ = errno;
            continue;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t n;
            (void)!::read(wakeFd_, &n, sizeof n);
        }
        const short got = fds[1].revents;
        const bool hungUp = got & (POLLHUP | POLLERR | POLLNVAL);
        if ((got & POLLIN) || (hungUp && (events & POLLIN)))
            readSome(buf, sizeof buf, hungUp);
        else if (hungUp) {
            std::lock_guard<std::mutex> lock(m_);
            failErr_ = EIO;
        }
        if (got & POLLOUT) {
            std::lock_guard<std::mutex> lock(m_);
            flushTx();
        }
    }
}

void Port::readSome(uint8_t* buf, size_t bufSize, bool hungUp) {
    size_t want;
    {
        std::lock_guard<std::mutex> lock(m_);
        want = rx_.space() < bufSize ? rx_.space() : bufSize;
    }
    if (want == 0) return;
    const ssize_t n = ::read(fd_, buf, want);
    const int err = errno;
    std::lock_guard<std::mutex> lock(m_);
    if (n > 0) {
        rx_.push(buf, static_cast<size_t>(n));
        if (rtsHandshake_ && !ctsOut_ && !rtsLow_ && rx_.size() >= highMark(rx_)) {
            setRts(false);
            rtsLow_ = true;
        }
    } else if (n == 0) {
        failErr_ = EIO; // the device went away
    } else if (err == EAGAIN || err == EINTR) {
        if (hungUp) failErr_ = EIO;
    } else {
        failErr_ = err;
    }
}

void Port::flushTx() {
    uint8_t buf[4096];
    while (!tx_.empty() && failErr_ == 0) {
        const size_t n = tx_.peek(buf, sizeof buf);
        const ssize_t w = ::write(fd_, buf, n);
        if (w > 0) {
            tx_.drop(static_cast<size_t>(w));
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) failErr_ = errno;
        return;
    }
}

void Port::setRts(bool on) {
    int bit = TIOCM_RTS;
    (void)ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit); // a pty has no RTS line
}

void Port::afterDrain(bool wasFull) {
    if (rtsLow_ && rx_.size() <= lowMark(rx_)) {
        setRts(true);
        rtsLow_ = false;
    }
    if (wasFull) wake();
}

int Port::failed() {
    return systemFailure(failErr_);
}

int Port::systemFailure(int err) {
    setLastError(err, path_);
    return WSC_WIN32ERR;
}

int Port::applyTermios() {
    const int r = tcsetattr(fd_, TCSANOW, &tio_);
    const int err = errno;
    // Keep what the device really took: a pty, for one, always stays at 8 bits without parity,
    // and a later change must not fail over settings it never had.
    tcgetattr(fd_, &tio_);
    return r == 0 ? 0 : systemFailure(err);
}

// Sending waits for CTS only when asked; the kernel then also drives RTS from its own buffer.
// Otherwise the reader thread drives RTS from the receive queue.
void Port::updateHandshake() {
    if (rtsHandshake_ && ctsOut_)
        tio_.c_cflag |= CRTSCTS;
    else
        tio_.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if (rtsLow_ && !(rtsHandshake_ && !ctsOut_)) {
        setRts(true);
        rtsLow_ = false;
    }
}

int Port::parms(int parity, int stopBits, int dataBits) {
    std::lock_guard<std::mutex> lock(m_);
    termios t = tio_;
    const int r = applyParms(t, parity, stopBits, dataBits);
    if (r < 0) return r;
    tio_ = t;
    return applyTermios();
}

int Port::baud(int code) {
    std::lock_guard<std::mutex> lock(m_);
    termios t = tio_;
    const int r = applyBaud(t, code);
    if (r < 0) return r;
    tio_ = t;
    return applyTermios();
}

int Port::flow(char cmd) {
    std::lock_guard<std::mutex> lock(m_);
    tio_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    switch (cmd) {
    case 'H':
    case 'h':
        rtsHandshake_ = ctsOut_ = true;
        break;
    case 'S':
    case 's':
        rtsHandshake_ = ctsOut_ = false;
        tio_.c_iflag |= IXON | IXOFF;
        break;
    case 'N':
    case 'n':
        rtsHandshake_ = ctsOut_ = false;
        break;
    default:
        return WSC_RANGE;
    }
    updateHandshake();
    return applyTermios();
}

int Port::ctsOutFlow(bool on) {
    std::lock_guard<std::mutex> lock(m_);
    ctsOut_ = on;
    updateHandshake();
    return applyTermios();
}

int Port::rxQue() {
    std::lock_guard<std::mutex> lock(m_);
    if (rx_.empty() && failErr_) return failed();
    return static_cast<int>(rx_.size());
}

int Port::txQue() {
    std::lock_guard<std::mutex> lock(m_);
    int pending = 0;
    if (ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending < 0) pending = 0;
    return static_cast<int>(tx_.size()) + pending;
}

int Port::getc() {
    std::lock_guard<std::mutex> lock(m_);
    uint8_t b;
    const bool wasFull = rx_.space() == 0;
    if (rx_.pop(&b, 1) == 0) return failErr_ ? failed() : WSC_NO_DATA;
    afterDrain(wasFull);
    return b;
}

int Port::gets(uint8_t* out, int size) {
    if (!out || size < 0) return WSC_RANGE;
    std::lock_guard<std::mutex> lock(m_);
    const bool wasFull = rx_.space() == 0;
    const size_t n = rx_.pop(out, static_cast<size_t>(size));
    if (n == 0) return failErr_ && size > 0 ? failed() : 0;
    afterDrain(wasFull);
    return static_cast<int>(n);
}

int Port::ungetc(uint8_t b) {
    std::lock_guard<std::mutex> lock(m_);
    return rx_.pushFront(b) ? 0 : WSC_BUFFERS;
}

int Port::puts(const uint8_t* data, int size) {
    if (!data || size < 0) return WSC_RANGE;
    std::lock_guard<std::mutex> lock(m_);
    if (failErr_) return failed();
    size_t done = 0;
    const size_t n = static_cast<size_t>(size);
    // Straight to the device while nothing is queued ahead, so bytes keep their order.
    if (tx_.empty() && n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w > 0)
            done = static_cast<size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            failErr_ = errno;
            return failed();
        }
    }
    if (done < n) {
        done += tx_.push(data + done, n - done);
        wake();
    }
    return static_cast<int>(done);
}

int Port::rxClear() {
    std::lock_guard<std::mutex> lock(m_);
    const bool wasFull = rx_.space() == 0;
    rx_.clear();
    tcflush(fd_, TCIFLUSH);
    afterDrain(wasFull);
    return 0;
}

int Port::txClear() {
    std::lock_guard<std::mutex> lock(m_);
    tx_.clear();
    tcflush(fd_, TCOFLUSH);
    return 0;
}

int Port::modemLine(int bit) {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return systemFailure(errno);
    return (lines & bit) ? 1 : 0;
}

int Port::setLine(int bit, char cmd) {
    std::lock_guard<std::mutex> lock(m_);
    int b = bit;
    switch (cmd) {
    case 'S':
    case 's':
        return ioctl(fd_, TIOCMBIS, &b) == 0 ? 0 : systemFailure(errno);
    case 'C':
    case 'c':
        return ioctl(fd_, TIOCMBIC, &b) == 0 ? 0 : systemFailure(errno);
    case 'R':
    case 'r':
        return modemLine(bit);
    default:
        return WSC_RANGE;
    }
}

int Port::breakSignal(char cmd) {
    std::lock_guard<std::mutex> lock(m_);
    switch (cmd) {
    case 'A':
    case 'a':
        return ioctl(fd_, TIOCSBRK) == 0 ? 0 : systemFailure(errno);
    case 'C':
    case 'c':
        return ioctl(fd_, TIOCCBRK) == 0 ? 0 : systemFailure(errno);
    case 'D':
    case 'd': {
        serial_icounter_struct now{};
        if (ioctl(fd_, TIOCGICOUNT, &now) != 0) return systemFailure(errno);
        const bool seen = now.brk != breaksSeen_;
        breaksSeen_ = now.brk;
        return seen ? 1 : 0;
    }
    default:
        return WSC_RANGE;
    }
}

int Port::status(uint32_t mask) {
    std::lock_guard<std::mutex> lock(m_);
    serial_icounter_struct now{};
    if (ioctl(fd_, TIOCGICOUNT, &now) != 0) return 0; // no counters (a pty): nothing to report
    uint32_t bits = 0;
    if (now.buf_overrun != counts_.buf_overrun) bits |= 1;
    if (now.overrun != counts_.overrun) bits |= 2;
    if (now.parity != counts_.parity) bits |= 4;
    if (now.frame != counts_.frame) bits |= 8;
    if (now.brk != counts_.brk) bits |= 16;
    bits &= mask;
    // Report each kind once: the reported kinds start counting afresh.
    if (bits & 1) counts_.buf_overrun = now.buf_overrun;
    if (bits & 2) counts_.overrun = now.overrun;
    if (bits & 4) counts_.parity = now.parity;
    if (bits & 8) counts_.frame = now.frame;
    if (bits & 16) counts_.brk = now.brk;
    return static_cast<int>(bits);
}

} // namespace quillon::sio
