// The program's only access to the serial line: the properties of a serial communications
// control over the serial layer's functions. Nothing here waits: reads return what has already
// arrived, and failures of opening and closing land in the last-error record.
#pragma once

#include "link/core/last_error.h"
#include "link/core/sio_api.h"

#include <cstdint>
#include <string>
#include <vector>

class clsWscl32 {
  public:
    // err: the program-wide last-error record; without one the object keeps its own.
    explicit clsWscl32(SioApi& sio = quillonSio(), LastError* err = nullptr);
    clsWscl32(const clsWscl32&) = delete;
    clsWscl32& operator=(const clsWscl32&) = delete;

    // Thin pass-throughs: each returns the serial layer's result unchanged.
    int32_t fBaud(int32_t port, int32_t BaudCode);
    int32_t fBrkSig(int32_t port, int32_t Cmd);
    int32_t fCTS(int32_t port);
    int32_t fDCD(int32_t port);
    int32_t fDone(int32_t port);
    int32_t fDSR(int32_t port);
    int32_t fDTR(int32_t port, uint8_t Char);
    int32_t fEvent(int32_t port, int32_t Mask);
    int32_t fFlow(int32_t port, uint8_t Code);
    int32_t fGetc(int32_t port);
    int32_t fGets(int32_t port, int32_t BufLen); // into the result buffer, see ResultString
    int32_t fInfo(int32_t Cmd);
    int32_t fMessage(int32_t port, intptr_t Handle, int32_t MsgCode, int32_t EventMask);
    int32_t fParms(int32_t port, int32_t Code1, int32_t Code2, int32_t Code3);
    int32_t fPutc(int32_t port, uint8_t Char);
    int32_t fPuts(int32_t port, const std::string& Buffer, int32_t BufLen);
    int32_t fRead(int32_t port, int32_t Reg);
    int32_t fReset(int32_t port, int32_t RxQueSize, int32_t TxQueSize);
    int32_t fRI(int32_t port);
    int32_t fRTS(int32_t port, uint8_t Char);
    int32_t fRxClear(int32_t port);
    int32_t fRxQue(int32_t port);
    int32_t fStatus(int32_t port, int32_t Mask);
    int32_t fTimer();
    int32_t fTxClear(int32_t port);
    int32_t fTxQue(int32_t port);
    int32_t fUnGetc(int32_t port, uint8_t Char);
    int32_t fWinError(int32_t BufLen); // into the result buffer, see ResultString
    int32_t fSetInteger(int32_t port, int32_t ParmName, int32_t ParmValue);
    // The characters the last fGets or fWinError stored.
    std::string ResultString() const;

    int32_t InBufferCount();
    // The serial layer's failure code from the last look at the receive queue, 0 while the line
    // works: a device that hung up or went away reads as 0 bytes waiting, and this tells why.
    int32_t LineError() const { return lineError_; }
    bool PortOpen() const { return open_; }
    void PortOpen(bool value);
    bool FlowControl() const { return flowControl_; }
    void FlowControl(bool value);
    void OutputByte(uint8_t value);
    uint8_t InputByte();
    std::string InputString();
    std::vector<uint8_t> InputBytes();
    void CommPort(int32_t number);                 // COM1..COM255; any other number selects no port
    int32_t CommPort() const { return port_ + 1; } // 0: no port
    int32_t InBufferSize() const { return rxQueSize_; }
    void InBufferSize(int32_t size);
    std::string Settings() const { return "115200,N,8,1"; }
    void Settings(const std::string& text);
    // Kept for callers that set them; they have no effect.
    int32_t InputMode() const { return 0; }
    void InputMode(int32_t) {}
    int32_t InputLen() const { return 0; }
    void InputLen(int32_t) {}
    int32_t RThreshold() const { return 0; }
    void RThreshold(int32_t) {}

    std::string GetErrorText(int32_t ErrorCode);

    LastError& lastError() { return *err_; }

  private:
    void SetErrFromResult(int32_t result);

    SioApi& sio_;
    LastError ownErr_;
    LastError* err_;

    std::string resultBuffer_;
    int32_t resultCount_ = 0;
    bool open_ = false;
    int32_t lineError_ = 0;
    int32_t port_ = -1;
    int32_t baudCode_ = 5;
    int32_t parityCode_ = 0;
    int32_t dataBits_ = 8;
    int32_t stopBitsCode_ = 0;
    int32_t rxQueSize_ = 1024;
    int32_t txQueSize_ = 1024;
    bool flowControl_ = false;
};
