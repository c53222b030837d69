// The Sio* exports: a table of open ports by index, each call forwarded to its port.
#define QUILLON_BUILD
#include "helper/sio.h"

#include "helper/sio_error.h"
#include "helper/sio_port.h"
#include "platform/ports/com_numbers.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>

namespace {

using quillon::sio::Port;

// Index 0..254 stands for COM1..COM255; SioReset adds 1 when it resolves the COM number.
constexpr int kPorts = 255; // COM1..COM255
// Upper bound that SioReset enforces on both queue sizes.
constexpr int32_t kMaxQueue = 16 * 1024 * 1024;

struct Table {
    std::mutex mutex;
    // Shared pointers let a call that has found a port keep using it while SioDone removes it from
    // the table.
    std::array<std::shared_ptr<Port>, kPorts> ports;
};

Table& table() {
    // A function-local static is built on first use.
    static Table t; // its destructor closes ports still open at exit
    return t;
}

bool validIndex(int32_t port) {
    return port >= 0 && port < kPorts;
}

// The open port at index, or null with the code for why not in code.
std::shared_ptr<Port> find(int32_t port, int32_t& code) {
    if (!validIndex(port)) {
        code = IE_BADID;
        return nullptr;
    }
    Table& t = table();
    // The lock covers only the lookup; the port's own call then runs without it, so one busy port
    // does not hold up calls on the others.
    std::lock_guard<std::mutex> lock(t.mutex);
    std::shared_ptr<Port> p = t.ports[static_cast<size_t>(port)];
    code = p ? 0 : IE_NOPEN;
    return p;
}

// The answer of the calls that the serial layer accepts but has no use for on this system.
int32_t notSupported(int32_t port) {
    // A valid index answers WSC_NOT_SUPPORTED whether or not the port is open.
    return validIndex(port) ? WSC_NOT_SUPPORTED : IE_BADID;
}

template <typename Call> int32_t withPort(int32_t port, Call call) {
    int32_t code;
    std::shared_ptr<Port> p = find(port, code);
    // Without a port, the code from find (IE_BADID or IE_NOPEN) is the result.
    return p ? call(*p) : code;
}

} // namespace

extern "C" {

int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) {
    if (!validIndex(port)) return IE_BADID;
    // Sizes are checked before the open test, so bad sizes give WSC_RANGE even for a port that is
    // already open.
    if (rxQueSize < 2 || rxQueSize > kMaxQueue || txQueSize < 2 || txQueSize > kMaxQueue) return WSC_RANGE;
    Table& t = table();
    // The lock is held through the whole open, so two SioReset calls on the same index cannot both
    // open it, and other ports' lookups wait meanwhile.
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.ports[static_cast<size_t>(port)]) return IE_OPEN;
    // Port 0 resolves COM1.
    const ports::ComTarget target = ports::resolveCom(port + 1);
    if (target.path.empty()) {
        // The resolver's own text becomes what SioWinError reports, with ENODEV as its number.
        quillon::sio::setLastErrorText(ENODEV, target.error);
        return WSC_WIN32ERR;
    }
    std::unique_ptr<Port> opened;
    const int r =
        Port::open(target.path, static_cast<size_t>(rxQueSize), static_cast<size_t>(txQueSize), opened);
    // Port::open's negative code is returned unchanged and the slot stays empty.
    if (r < 0) return r;
    t.ports[static_cast<size_t>(port)] = std::move(opened);
    return 0;
}

int32_t SioDone(int32_t port) {
    if (!validIndex(port)) return IE_BADID;
    std::shared_ptr<Port> p;
    {
        Table& t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        // The pointer leaves the table under the lock but is released after it, so a destructor
        // that drains output for up to 250 ms does not block the table.
        p = std::move(t.ports[static_cast<size_t>(port)]);
    }
    return p ? 0 : IE_NOPEN; // the port closes when its last user lets go
}

int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) {
    return withPort(port, [&](Port& p) { return p.parms(parity, stopBits, dataBits); });
}
int32_t SioBaud(int32_t port, int32_t baudCode) {
    return withPort(port, [&](Port& p) { return p.baud(baudCode); });
}
int32_t SioFlow(int32_t port, int32_t cmd) {
    // Only the low byte counts, e.g. 'H' for hardware handshake.
    return withPort(port, [&](Port& p) { return p.flow(static_cast<char>(cmd)); });
}
int32_t SiofOutxCtsFlow(int32_t port, int32_t flag) {
    return withPort(port, [&](Port& p) { return p.ctsOutFlow(flag != 0); });
}

int32_t SioRxQue(int32_t port) {
    return withPort(port, [](Port& p) { return p.rxQue(); });
}
int32_t SioTxQue(int32_t port) {
    return withPort(port, [](Port& p) { return p.txQue(); });
}
int32_t SioGetc(int32_t port) {
    return withPort(port, [](Port& p) { return p.getc(); });
}
int32_t SioGets(int32_t port, char* buffer, int32_t size) {
    return withPort(port, [&](Port& p) { return p.gets(reinterpret_cast<uint8_t*>(buffer), size); });
}
int32_t SioUnGetc(int32_t port, int32_t ch) {
    // Only the low byte is kept: 0x141 puts back 0x41.
    return withPort(port, [&](Port& p) { return p.ungetc(static_cast<uint8_t>(ch)); });
}
int32_t SioPutc(int32_t port, int32_t ch) {
    const uint8_t b = static_cast<uint8_t>(ch);
    // b outlives the call because puts runs synchronously; the result is 1 when queued or sent, 0
    // when not.
    return withPort(port, [&](Port& p) { return p.puts(&b, 1); });
}
int32_t SioPuts(int32_t port, const char* buffer, int32_t size) {
    return withPort(port, [&](Port& p) { return p.puts(reinterpret_cast<const uint8_t*>(buffer), size); });
}
int32_t SioRxClear(int32_t port) {
    return withPort(port, [](Port& p) { return p.rxClear(); });
}
int32_t SioTxClear(int32_t port) {
    return withPort(port, [](Port& p) { return p.txClear(); });
}

int32_t SioCTS(int32_t port) {
    return withPort(port, [](Port& p) { return p.modemLine(TIOCM_CTS); });
}
int32_t SioDCD(int32_t port) {
    // TIOCM_CAR is the carrier-detect line that SioDCD reports.
    return withPort(port, [](Port& p) { return p.modemLine(TIOCM_CAR); });
}
int32_t SioDSR(int32_t port) {
    return withPort(port, [](Port& p) { return p.modemLine(TIOCM_DSR); });
}
int32_t SioRI(int32_t port) {
    // TIOCM_RNG is the ring-indicator line.
    return withPort(port, [](Port& p) { return p.modemLine(TIOCM_RNG); });
}
int32_t SioDTR(int32_t port, int32_t cmd) {
    return withPort(port, [&](Port& p) { return p.setLine(TIOCM_DTR, static_cast<char>(cmd)); });
}
int32_t SioRTS(int32_t port, int32_t cmd) {
    return withPort(port, [&](Port& p) { return p.setLine(TIOCM_RTS, static_cast<char>(cmd)); });
}
int32_t SioBrkSig(int32_t port, int32_t cmd) {
    return withPort(port, [&](Port& p) { return p.breakSignal(static_cast<char>(cmd)); });
}
int32_t SioStatus(int32_t port, int32_t mask) {
    return withPort(port, [&](Port& p) { return p.status(static_cast<uint32_t>(mask)); });
}

int32_t SioWinError(char* buffer, int32_t size) {
    if (!buffer || size < 1) return WSC_RANGE;
    const std::string text = quillon::sio::lastErrorText();
    // One place is kept for the NUL: a 20-character text with size 8 copies 7 characters and
    // returns 7.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

int32_t SioInfo(int32_t cmd) {
    // 0x100 reads as major 1, minor 00.
    if (static_cast<char>(cmd) == 'V' || static_cast<char>(cmd) == 'v') return 0x100; // 1.0
    return WSC_RANGE;
}

int32_t SioTimer(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Only the low 32 bits are kept, so the count wraps about every 49.7 days and can read as
    // negative.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int32_t SioEvent(int32_t port, int32_t) {
    return notSupported(port);
}
int32_t SioMessage(int32_t port, intptr_t, int32_t, int32_t) {
    return notSupported(port);
}
int32_t SioRead(int32_t port, int32_t) {
    return notSupported(port);
}
int32_t SioSetInteger(int32_t port, int32_t, int32_t) {
    return notSupported(port);
}

} // extern "C"
