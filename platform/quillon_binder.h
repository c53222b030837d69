// The program's view of libquillon.so: loaded by name from the program folder, each export
// bound by name on its first call, as the program has always reached its helper library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillon {

// Raised when the library or one of its exports cannot be found.
class BindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program folder (the executable's folder, as /proc/self/exe names it); "" when it cannot be
// found (no /proc in a container or sandbox), with the reason in *why when given.
std::string programFolder(std::string* why = nullptr);

// Loads the library from the program folder only (nothing is loaded when that folder is unknown)
// and binds every export the program calls. Returns "" when all is there, else a text for the
// user; start-up shows it instead of failing later.
std::string checkAvailable();

// Resolves one export by name; throws BindError when it is missing.
void* bind(const char* name);

template <typename Fn> Fn* function(const char* name) {
    return reinterpret_cast<Fn*>(bind(name));
}

// The exports the program calls, with their C signatures.
int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length);
int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length);
float auxGetFloat32(const void* buffer, int32_t offset);
int32_t auxRshift(int32_t value, int32_t count);
int32_t auxLshift(int32_t value, int32_t count);

// The serial layer (Sio*): port is the zero-based COM index (COM1 is 0); byte and character
// arguments travel as int. Failure is a negative result.
int32_t SioBaud(int32_t port, int32_t baudCode);
int32_t SioBrkSig(int32_t port, int32_t cmd);
int32_t SioCTS(int32_t port);
int32_t SioDCD(int32_t port);
int32_t SioDone(int32_t port);
int32_t SioDSR(int32_t port);
int32_t SioDTR(int32_t port, int32_t cmd);
int32_t SioEvent(int32_t port, int32_t mask);
int32_t SioFlow(int32_t port, int32_t code);
int32_t SiofOutxCtsFlow(int32_t port, int32_t flag);
int32_t SioGetc(int32_t port);
int32_t SioGets(int32_t port, char* buffer, int32_t size);
int32_t SioInfo(int32_t cmd);
int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask);
int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits);
int32_t SioPutc(int32_t port, int32_t ch);
int32_t SioPuts(int32_t port, const char* buffer, int32_t size);
int32_t SioRead(int32_t port, int32_t reg);
int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize);
int32_t SioRI(int32_t port);
int32_t SioRTS(int32_t port, int32_t cmd);
int32_t SioRxClear(int32_t port);
int32_t SioRxQue(int32_t port);
int32_t SioStatus(int32_t port, int32_t mask);
int32_t SioTimer();
int32_t SioTxClear(int32_t port);
int32_t SioTxQue(int32_t port);
int32_t SioUnGetc(int32_t port, int32_t ch);
int32_t SioWinError(char* buffer, int32_t size);
int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue);

} // namespace quillon
