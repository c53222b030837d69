/*
 * Wraps the serial layer's functions in a serial-control object. The f-prefixed methods pass their
 * arguments straight through, while the property methods keep the selected port, queue sizes and
 * line settings and use them on the open port. PortOpen(true) resets the port, then applies
 * parity, stop bits and data bits, then the baud code, and closes the port again if any step
 * fails. Each failure of opening or closing is written to the shared or the object's own
 * last-error record through SetErrFromResult. fGets and fWinError fill one fixed result buffer,
 * and ResultString reads back the part they stored.
 */
#include "link/core/wscl32.h"

#include <algorithm>
#include <string_view>

namespace {

// The result buffer is made this size at construction and its length is not changed afterwards, so
// fGets and fWinError cut their lengths to it: a request of 8000 becomes 5000.
constexpr int32_t kResultBufferSize = 5000; // requests for the result buffer are cut to this
constexpr int32_t kWinErrorSize = 120;

// Limits n to 0..limit, so a negative length asks for nothing: clampLength(-3, 5000) is 0 and
// clampLength(7000, 5000) is 5000.
int32_t clampLength(int32_t n, int32_t limit) {
    return std::clamp(n, 0, limit);
}

// A whole number as the old number-to-text conversion wrote it: a blank where the sign would be.
std::string signedText(int32_t n) {
    // For example 42 gives " 42" and -103 gives "-103", so the fallback message reads "Error code
    // -103".
    return (n < 0 ? "" : " ") + std::to_string(n);
}

} // namespace

// A null err makes the object use its own record, so err_ is never null and SetErrFromResult can
// dereference it. The result buffer starts filled with blanks.
clsWscl32::clsWscl32(SioApi& sio, LastError* err)
    : sio_(sio), err_(err ? err : &ownErr_), resultBuffer_(kResultBufferSize, ' ') {}

int32_t clsWscl32::fBaud(int32_t port, int32_t BaudCode) {
    return sio_.SioBaud(port, BaudCode);
}
int32_t clsWscl32::fBrkSig(int32_t port, int32_t Cmd) {
    return sio_.SioBrkSig(port, Cmd);
}
int32_t clsWscl32::fCTS(int32_t port) {
    return sio_.SioCTS(port);
}
int32_t clsWscl32::fDCD(int32_t port) {
    return sio_.SioDCD(port);
}
int32_t clsWscl32::fDone(int32_t port) {
    return sio_.SioDone(port);
}
int32_t clsWscl32::fDSR(int32_t port) {
    return sio_.SioDSR(port);
}
int32_t clsWscl32::fDTR(int32_t port, uint8_t Char) {
    return sio_.SioDTR(port, Char);
}
int32_t clsWscl32::fEvent(int32_t port, int32_t Mask) {
    return sio_.SioEvent(port, Mask);
}
int32_t clsWscl32::fFlow(int32_t port, uint8_t Code) {
    return sio_.SioFlow(port, Code);
}
int32_t clsWscl32::fGetc(int32_t port) {
    return sio_.SioGetc(port);
}
int32_t clsWscl32::fGets(int32_t port, int32_t BufLen) {
    // The count is kept even when negative; ResultString clamps it, so a failed read yields an
    // empty result.
    resultCount_ = sio_.SioGets(port, resultBuffer_.data(), clampLength(BufLen, kResultBufferSize));
    return resultCount_;
}
int32_t clsWscl32::fInfo(int32_t Cmd) {
    return sio_.SioInfo(Cmd);
}
int32_t clsWscl32::fMessage(int32_t port, intptr_t Handle, int32_t MsgCode, int32_t EventMask) {
    return sio_.SioMessage(port, Handle, MsgCode, EventMask);
}
int32_t clsWscl32::fParms(int32_t port, int32_t Code1, int32_t Code2, int32_t Code3) {
    return sio_.SioParms(port, Code1, Code2, Code3);
}
int32_t clsWscl32::fPutc(int32_t port, uint8_t Char) {
    return sio_.SioPutc(port, Char);
}
int32_t clsWscl32::fPuts(int32_t port, const std::string& Buffer, int32_t BufLen) {
    // Never let the serial layer read past the text.
    const int32_t n = clampLength(BufLen, static_cast<int32_t>(std::min<size_t>(Buffer.size(), INT32_MAX)));
    // For example, BufLen 50 with a 10-character text sends 10 characters.
    return sio_.SioPuts(port, Buffer.data(), n);
}
int32_t clsWscl32::fRead(int32_t port, int32_t Reg) {
    return sio_.SioRead(port, Reg);
}
int32_t clsWscl32::fReset(int32_t port, int32_t RxQueSize, int32_t TxQueSize) {
    return sio_.SioReset(port, RxQueSize, TxQueSize);
}
int32_t clsWscl32::fRI(int32_t port) {
    return sio_.SioRI(port);
}
int32_t clsWscl32::fRTS(int32_t port, uint8_t Char) {
    return sio_.SioRTS(port, Char);
}
int32_t clsWscl32::fRxClear(int32_t port) {
    return sio_.SioRxClear(port);
}
int32_t clsWscl32::fRxQue(int32_t port) {
    return sio_.SioRxQue(port);
}
int32_t clsWscl32::fStatus(int32_t port, int32_t Mask) {
    return sio_.SioStatus(port, Mask);
}
int32_t clsWscl32::fTimer() {
    return sio_.SioTimer();
}
int32_t clsWscl32::fTxClear(int32_t port) {
    return sio_.SioTxClear(port);
}
int32_t clsWscl32::fTxQue(int32_t port) {
    return sio_.SioTxQue(port);
}
int32_t clsWscl32::fUnGetc(int32_t port, uint8_t Char) {
    return sio_.SioUnGetc(port, Char);
}
int32_t clsWscl32::fWinError(int32_t BufLen) {
    // Shares the result buffer with fGets, so whichever of the two runs later decides what
    // ResultString returns.
    resultCount_ = sio_.SioWinError(resultBuffer_.data(), clampLength(BufLen, kResultBufferSize));
    return resultCount_;
}
int32_t clsWscl32::fSetInteger(int32_t port, int32_t ParmName, int32_t ParmValue) {
    return sio_.SioSetInteger(port, ParmName, ParmValue);
}

std::string clsWscl32::ResultString() const {
    // Clamped because a negative count from a failed call is no valid length; a count above the
    // buffer size is cut to it.
    return resultBuffer_.substr(0, static_cast<size_t>(clampLength(resultCount_, kResultBufferSize)));
}

int32_t clsWscl32::InBufferCount() {
    // A closed port reports nothing waiting, without asking the serial layer.
    if (!open_) return 0;
    const int32_t n = sio_.SioRxQue(port_);
    // A negative result is a failure code: it is kept for LineError, and the caller sees 0.
    if (n < 0) lineError_ = n;
    return n > 0 ? n : 0;
}

void clsWscl32::PortOpen(bool value) {
    if (port_ < 0) {
        // No port selected: opening is an error the caller can show, never a silent success.
        if (value) SetErrFromResult(-1);
        return;
    }
    // Closing runs even when the port is not open. open_ is cleared whatever the serial layer
    // answers, and only a negative answer is recorded.
    if (!value) {
        const int32_t r = sio_.SioDone(port_);
        open_ = false;
        SetErrFromResult(r);
        return;
    }
    // Opening an open port again changes nothing; a result of 0 records no error.
    if (open_) {
        SetErrFromResult(0);
        return;
    }
    // Cleared so that a failure code from an earlier session does not outlive a new open.
    lineError_ = 0;
    int32_t r = sio_.SioReset(port_, rxQueSize_, txQueSize_);
    if (r >= 0) {
        // Each step runs only if the one before succeeded, so the first negative result is the one
        // recorded.
        r = sio_.SioParms(port_, parityCode_, stopBitsCode_, dataBits_);
        if (r >= 0) r = sio_.SioBaud(port_, baudCode_);
        if (r < 0) sio_.SioDone(port_); // never leave the port half open
    }
    open_ = r >= 0;
    SetErrFromResult(r);
}

void clsWscl32::FlowControl(bool value) {
    sio_.SioFlow(port_, static_cast<uint8_t>(value ? 'H' : 'N'));
    sio_.SiofOutxCtsFlow(port_, 0); // sending never waits for CTS
    flowControl_ = value;
}

void clsWscl32::OutputByte(uint8_t value) {
    sio_.SioPutc(port_, value);
}

uint8_t clsWscl32::InputByte() {
    // Checks the queue first so that the read only runs when a byte is waiting. A closed port, an
    // empty queue and a failed read all return 0.
    if (!open_ || InBufferCount() <= 0) return 0;
    const int32_t c = sio_.SioGetc(port_);
    return c < 0 ? 0 : static_cast<uint8_t>(c & 0xFF);
}

std::string clsWscl32::InputString() {
    if (!open_) return {};
    // Reads at most one receive-queue's worth, then cuts the text to the count the serial layer
    // reports, never beyond rxQueSize_ characters.
    std::string buffer(static_cast<size_t>(rxQueSize_), ' ');
    const int32_t n = sio_.SioGets(port_, buffer.data(), rxQueSize_);
    if (n <= 0) return {};
    buffer.resize(static_cast<size_t>(std::min(n, rxQueSize_)));
    return buffer;
}

std::vector<uint8_t> clsWscl32::InputBytes() {
    if (!open_) return {};
    const std::string text = InputString();
    if (text.empty()) return {0}; // callers rely on at least one element
    return std::vector<uint8_t>(text.begin(), text.end());
}

void clsWscl32::CommPort(int32_t number) {
    // COM numbers are 1-based and port_ is 0-based. CommPort(3) stores 2, and 0 or 256 store -1,
    // which PortOpen treats as no port.
    port_ = (number >= 1 && number <= 255) ? number - 1 : -1;
}

void clsWscl32::InBufferSize(int32_t size) {
    // Sizes of zero or below are ignored. The size reaches SioReset at the next open, and
    // InputString reads at most this many characters.
    if (size > 0) rxQueSize_ = size;
}

void clsWscl32::Settings(const std::string&) {
    // The instrument only speaks 115200 8N1, whatever the text asks for.
    baudCode_ = 9;
    parityCode_ = 0;
    dataBits_ = 8;
    stopBitsCode_ = 0;
}

// Gives texts for the serial layer's negative result codes. For -103 the text comes from the
// serial layer itself; any other unknown code becomes "Error code" followed by the number.
std::string clsWscl32::GetErrorText(int32_t ErrorCode) {
    switch (ErrorCode) {
    case -1:
        return "Invalid COM port name";
    case -2:
        return "COM port already open";
    case -3:
        return "Cannot open COM port";
    case -4:
        return "Unable to allocate memory";
    case -5:
        return "Error in default parameters";
    case -10:
        return "Hardware not present";
    case -11:
        return "Unsupported byte size";
    case -12:
        return "Unsupported baud rate";
    case -100:
        return "No data";
    case -101:
        return "Parameter out of range";
    case -103: {
        std::string buffer(kWinErrorSize + 1, ' ');
        buffer[kWinErrorSize] = '\0'; // a guard in case the serial layer does not end its text
        sio_.SioWinError(buffer.data(), kWinErrorSize);
        // Cut back to the characters the serial layer could fill, then at the first terminator, so
        // anything after the terminator is dropped.
        buffer.resize(kWinErrorSize);
        const auto nul = buffer.find('\0');
        if (nul != std::string::npos) buffer.resize(nul);
        // An empty text would leave the user with a blank message: give the code instead.
        if (buffer.find_first_not_of(' ') == std::string::npos) return "Error code " + signedText(ErrorCode);
        return buffer;
    }
    case -105:
        return "Cannot allocate memory for buffers";
    case -106:
        return "Cannot start thread";
    default:
        return "Error code " + signedText(ErrorCode);
    }
}

void clsWscl32::SetErrFromResult(int32_t result) {
    // Non-negative results are successes and leave the record untouched, so an earlier error stays
    // until the next failure replaces it.
    if (result >= 0) return;
    err_->Number = result;
    err_->Description = GetErrorText(result);
}
