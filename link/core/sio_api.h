// The serial layer as a table of functions, so the serial port object can be driven by
// quillon's exports in the program and by a recording fake in tests. Port is the zero-based
// COM index; failures are negative results.
#pragma once

#include <cstdint>

class SioApi {
  public:
    virtual ~SioApi() = default;
    virtual int32_t SioBaud(int32_t port, int32_t baudCode) = 0;
    virtual int32_t SioBrkSig(int32_t port, int32_t cmd) = 0;
    virtual int32_t SioCTS(int32_t port) = 0;
    virtual int32_t SioDCD(int32_t port) = 0;
    virtual int32_t SioDone(int32_t port) = 0;
    virtual int32_t SioDSR(int32_t port) = 0;
    virtual int32_t SioDTR(int32_t port, int32_t cmd) = 0;
    virtual int32_t SioEvent(int32_t port, int32_t mask) = 0;
    virtual int32_t SioFlow(int32_t port, int32_t code) = 0;
    virtual int32_t SiofOutxCtsFlow(int32_t port, int32_t flag) = 0;
    virtual int32_t SioGetc(int32_t port) = 0;
    virtual int32_t SioGets(int32_t port, char* buffer, int32_t size) = 0;
    virtual int32_t SioInfo(int32_t cmd) = 0;
    virtual int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask) = 0;
    virtual int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) = 0;
    virtual int32_t SioPutc(int32_t port, int32_t ch) = 0;
    virtual int32_t SioPuts(int32_t port, const char* buffer, int32_t size) = 0;
    virtual int32_t SioRead(int32_t port, int32_t reg) = 0;
    virtual int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) = 0;
    virtual int32_t SioRI(int32_t port) = 0;
    virtual int32_t SioRTS(int32_t port, int32_t cmd) = 0;
    virtual int32_t SioRxClear(int32_t port) = 0;
    virtual int32_t SioRxQue(int32_t port) = 0;
    virtual int32_t SioStatus(int32_t port, int32_t mask) = 0;
    virtual int32_t SioTimer() = 0;
    virtual int32_t SioTxClear(int32_t port) = 0;
    virtual int32_t SioTxQue(int32_t port) = 0;
    virtual int32_t SioUnGetc(int32_t port, int32_t ch) = 0;
    virtual int32_t SioWinError(char* buffer, int32_t size) = 0;
    virtual int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue) = 0;
};

// The result the serial layer gives for a failure whose text SioWinError holds.
constexpr int32_t SioSystemError = -103;

// quillon's exports, bound by name on first use. A function that cannot be bound fails with
// SioSystemError, and the following SioWinError gives the reason instead of a system text.
SioApi& quillonSio();
