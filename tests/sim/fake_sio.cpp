/*
 * Implements the recording serial fake: every Sio function goes through record, which appends
 * "Name(arg,arg)" to calls and returns the next scripted result for that name, else a fallback.
 * The read functions take their fallback from incoming and remove bytes from it only when the
 * returned result says bytes were read. The write functions append to sent before recording.
 * Scripting a result therefore overrides what the fake port would answer without stopping the call
 * from being logged.
 */
#include "sim/fake_sio.h"

#include <algorithm>
#include <cstring>

namespace sim {

// Swapping leaves calls empty, so the next take returns only later calls.
std::vector<std::string> FakeSio::takeCalls() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
}

// Scripted results are kept per function name and used first in, first out; once a name's queue is
// empty, fallback answers. For example, after script("SioGetc", -1) the first SioGetc returns -1
// and the second returns the next incoming byte.
int32_t FakeSio::record(const std::string& name, std::initializer_list<long long> args, int32_t fallback) {
    std::string line = name + "(";
    bool first = true;
    for (long long a : args) {
        // Arguments are joined by commas with no spaces, e.g. "SioReset(6,24576,1024)"; a call
        // with no arguments logs "SioTimer()".
        line += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    calls.push_back(line + ")");
    auto it = results_.find(name);
    if (it == results_.end() || it->second.empty()) return fallback;
    const int32_t r = it->second.front();
    it->second.pop_front();
    return r;
}

int32_t FakeSio::SioBaud(int32_t port, int32_t baudCode) {
    return record("SioBaud", {port, baudCode});
}
int32_t FakeSio::SioBrkSig(int32_t port, int32_t cmd) {
    return record("SioBrkSig", {port, cmd});
}
int32_t FakeSio::SioCTS(int32_t port) {
    return record("SioCTS", {port});
}
int32_t FakeSio::SioDCD(int32_t port) {
    return record("SioDCD", {port});
}
int32_t FakeSio::SioDone(int32_t port) {
    return record("SioDone", {port});
}
int32_t FakeSio::SioDSR(int32_t port) {
    return record("SioDSR", {port});
}
int32_t FakeSio::SioDTR(int32_t port, int32_t cmd) {
    return record("SioDTR", {port, cmd});
}
int32_t FakeSio::SioEvent(int32_t port, int32_t mask) {
    return record("SioEvent", {port, mask});
}
int32_t FakeSio::SioFlow(int32_t port, int32_t code) {
    return record("SioFlow", {port, code});
}
int32_t FakeSio::SiofOutxCtsFlow(int32_t port, int32_t flag) {
    return record("SiofOutxCtsFlow", {port, flag});
}

int32_t FakeSio::SioGetc(int32_t port) {
    // The byte is read as unsigned, so 0xFF gives 255; an empty port falls back to -100.
    const int32_t fallback = incoming.empty() ? -100 : static_cast<uint8_t>(incoming.front());
    const int32_t r = record("SioGetc", {port}, fallback);
    // A negative scripted result leaves the byte in place, while any non-negative result, scripted
    // or not, removes the front byte.
    if (r >= 0 && !incoming.empty()) incoming.erase(0, 1);
    return r;
}

int32_t FakeSio::SioGets(int32_t port, char* buffer, int32_t size) {
    // The fallback count is what waits, capped by size; a size of zero or below counts as zero.
    const auto n = static_cast<int32_t>(std::min<size_t>(incoming.size(), size > 0 ? size : 0));
    const int32_t r = record("SioGets", {port, size}, n);
    if (r > 0 && buffer) {
        // No more than the n waiting bytes are copied, even when a scripted result is larger; a
        // null buffer consumes nothing.
        const auto k = static_cast<size_t>(std::min(r, n));
        std::memcpy(buffer, incoming.data(), k);
        incoming.erase(0, k);
    }
    return r;
}

int32_t FakeSio::SioInfo(int32_t cmd) {
    return record("SioInfo", {cmd});
}
int32_t FakeSio::SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask) {
    return record("SioMessage", {port, static_cast<long long>(handle), msgCode, eventMask});
}
int32_t FakeSio::SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) {
    return record("SioParms", {port, parity, stopBits, dataBits});
}
int32_t FakeSio::SioPutc(int32_t port, int32_t ch) {
    // The byte is added to sent whatever result is scripted.
    sent.push_back(static_cast<char>(ch));
    return record("SioPutc", {port, ch});
}
int32_t FakeSio::SioPuts(int32_t port, const char* buffer, int32_t size) {
    // SioPuts also feeds sent, but only with a non-null buffer and a positive size.
    if (buffer && size > 0) sent.append(buffer, static_cast<size_t>(size));
    return record("SioPuts", {port, size});
}
int32_t FakeSio::SioRead(int32_t port, int32_t reg) {
    return record("SioRead", {port, reg});
}
int32_t FakeSio::SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) {
    return record("SioReset", {port, rxQueSize, txQueSize});
}
int32_t FakeSio::SioRI(int32_t port) {
    return record("SioRI", {port});
}
int32_t FakeSio::SioRTS(int32_t port, int32_t cmd) {
    return record("SioRTS", {port, cmd});
}
int32_t FakeSio::SioRxClear(int32_t port) {
    return record("SioRxClear", {port});
}
int32_t FakeSio::SioRxQue(int32_t port) {
    // Unscripted, it reports how many bytes are left in incoming.
    return record("SioRxQue", {port}, static_cast<int32_t>(incoming.size()));
}
int32_t FakeSio::SioStatus(int32_t port, int32_t mask) {
    return record("SioStatus", {port, mask});
}
int32_t FakeSio::SioTimer() {
    return record("SioTimer", {});
}
int32_t FakeSio::SioTxClear(int32_t port) {
    return record("SioTxClear", {port});
}
int32_t FakeSio::SioTxQue(int32_t port) {
    return record("SioTxQue", {port});
}
int32_t FakeSio::SioUnGetc(int32_t port, int32_t ch) {
    return record("SioUnGetc", {port, ch});
}

int32_t FakeSio::SioWinError(char* buffer, int32_t size) {
    // Only size is logged, not the buffer.
    const int32_t r = record("SioWinError", {size});
    if (buffer && size > 0) {
        // The text is cut at size bytes; a terminator is added only when room is left, so size 10
        // with "Permission denied" gives ten bytes and no NUL.
        const size_t n = std::min<size_t>(winErrorText.size(), static_cast<size_t>(size));
        std::memcpy(buffer, winErrorText.data(), n);
        if (winErrorNulTerminated && n < static_cast<size_t>(size)) buffer[n] = '\0';
    }
    return r;
}

int32_t FakeSio::SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue) {
    return record("SioSetInteger", {port, parmName, parmValue});
}

} // namespace sim
