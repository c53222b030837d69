// A recording stand-in for the serial layer: logs every call with its arguments, answers with
// scripted results, and serves reads from a byte string.
#pragma once

#include "link/core/sio_api.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sim {

class FakeSio : public SioApi {
  public:
    // Every call as "SioReset(6,24576,1024)", in order.
    std::vector<std::string> calls;
    // Bytes waiting to be read (SioRxQue, SioGetc, SioGets take from the front).
    std::string incoming;
    // Bytes written with SioPutc.
    std::string sent;
    // What SioWinError writes; nulTerminated false leaves the buffer's blanks behind it.
    std::string winErrorText = "Permission denied";
    bool winErrorNulTerminated = true;

    // The next call of function name returns result (results queue up); unscripted calls
    // return 0, or what the fake port holds for the read functions.
    void script(const std::string& name, int32_t result) { results_[name].push_back(result); }

    // Calls since the last clear, and clearing them.
    std::vector<std::string> takeCalls();

    int32_t SioBaud(int32_t port, int32_t baudCode) override;
    int32_t SioBrkSig(int32_t port, int32_t cmd) override;
    int32_t SioCTS(int32_t port) override;
    int32_t SioDCD(int32_t port) override;
    int32_t SioDone(int32_t port) override;
    int32_t SioDSR(int32_t port) override;
    int32_t SioDTR(int32_t port, int32_t cmd) override;
    int32_t SioEvent(int32_t port, int32_t mask) override;
    int32_t SioFlow(int32_t port, int32_t code) override;
    int32_t SiofOutxCtsFlow(int32_t port, int32_t flag) override;
    int32_t SioGetc(int32_t port) override;
    int32_t SioGets(int32_t port, char* buffer, int32_t size) override;
    int32_t SioInfo(int32_t cmd) override;
    int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask) override;
    int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) override;
    int32_t SioPutc(int32_t port, int32_t ch) override;
    int32_t SioPuts(int32_t port, const char* buffer, int32_t size) override;
    int32_t SioRead(int32_t port, int32_t reg) override;
    int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) override;
    int32_t SioRI(int32_t port) override;
    int32_t SioRTS(int32_t port, int32_t cmd) override;
    int32_t SioRxClear(int32_t port) override;
    int32_t SioRxQue(int32_t port) override;
    int32_t SioStatus(int32_t port, int32_t mask) override;
    int32_t SioTimer() override;
    int32_t SioTxClear(int32_t port) override;
    int32_t SioTxQue(int32_t port) override;
    int32_t SioUnGetc(int32_t port, int32_t ch) override;
    int32_t SioWinError(char* buffer, int32_t size) override;
    int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue) override;

  private:
    int32_t record(const std::string& name, std::initializer_list<long long> args, int32_t fallback = 0);

    std::map<std::string, std::deque<int32_t>> results_;
};

} // namespace sim
