// quillon's serial functions: the classic Sio* interface of a Windows serial library, over POSIX
// termios. Character and command arguments are ints of which the low byte counts. A port is the 0-based index
// of its COM number (COM1 is port 0); the number is turned into a device path by the COM map
// (platform/ports). Failures are negative codes; no call waits: a reader thread per open port fills a receive
// queue that the calls only look at.
#pragma once
#include "helper/quillon.h"

#ifdef __cplusplus
extern "C" {
#endif

// Result codes.
#define IE_BADID (-1)            // port index outside 0..254
#define IE_OPEN (-2)             // port already open (here, or by another program)
#define IE_NOPEN (-3)            // the port is not open
#define IE_MEMORY (-4)           // out of memory
#define IE_DEFAULT (-5)          // bad default parameters
#define IE_HARDWARE (-10)        // hardware not present
#define IE_BYTESIZE (-11)        // data bits outside 5..8
#define IE_BAUDRATE (-12)        // unsupported baud rate
#define WSC_NO_DATA (-100)       // nothing waits in the receive queue
#define WSC_RANGE (-101)         // parameter out of range
#define WSC_WIN32ERR (-103)      // a system call failed: SioWinError tells why
#define WSC_BUFFERS (-105)       // cannot allocate the queues
#define WSC_THREAD (-106)        // cannot start the reader thread
#define WSC_NOT_SUPPORTED (-120) // the call has no meaning on this system

// Baud codes for SioBaud; a value above 9 is taken as the rate itself (e.g. 230400).
#define Baud110 0
#define Baud300 1
#define Baud1200 2
#define Baud2400 3
#define Baud4800 4
#define Baud9600 5
#define Baud19200 6
#define Baud38400 7
#define Baud57600 8
#define Baud115200 9

// SioParms codes.
#define NoParity 0
#define OddParity 1
#define EvenParity 2
#define MarkParity 3
#define SpaceParity 4
#define OneStopBit 0
#define OneAndHalfStopBits 1 // only with 5 data bits, as on the classic UARTs
#define TwoStopBits 2
#define WordLength5 5
#define WordLength6 6
#define WordLength7 7
#define WordLength8 8

// Opens the port's device exclusively with receive and transmit queues of the given sizes
// (2..16777216 bytes), raw, 19200 baud, 8N1, DTR and RTS on, no flow control. 0 on success.
QUILLON_API int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize);
// Closes the port; IE_NOPEN when it is not open.
QUILLON_API int32_t SioDone(int32_t port);
// Line format: parity code, stop-bits code, data bits (5..8).
QUILLON_API int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits);
// Rate as a baud code (0..9) or as the rate itself.
QUILLON_API int32_t SioBaud(int32_t port, int32_t baudCode);
// 'H' hardware handshake (RTS on receive, CTS on send), 'S' XON/XOFF, 'N' none.
QUILLON_API int32_t SioFlow(int32_t port, int32_t cmd);
// 0: sending ignores CTS (receive keeps its RTS handshake); 1: sending waits for CTS.
QUILLON_API int32_t SiofOutxCtsFlow(int32_t port, int32_t flag);

// Bytes waiting in the receive queue.
QUILLON_API int32_t SioRxQue(int32_t port);
// Bytes not yet handed to the device.
QUILLON_API int32_t SioTxQue(int32_t port);
// The next waiting byte (0..255) or WSC_NO_DATA.
QUILLON_API int32_t SioGetc(int32_t port);
// Copies up to size waiting bytes into buffer; returns their number (0 when none wait).
QUILLON_API int32_t SioGets(int32_t port, char* buffer, int32_t size);
// Puts a byte back at the front of the receive queue.
QUILLON_API int32_t SioUnGetc(int32_t port, int32_t ch);
// Queues one byte for sending: 1 when queued, 0 when the transmit queue is full.
QUILLON_API int32_t SioPutc(int32_t port, int32_t ch);
// Queues up to size bytes; returns how many were queued.
QUILLON_API int32_t SioPuts(int32_t port, const char* buffer, int32_t size);
QUILLON_API int32_t SioRxClear(int32_t port);
QUILLON_API int32_t SioTxClear(int32_t port);

// Modem lines: 1 or 0, or a negative code when the device has none (a pty).
QUILLON_API int32_t SioCTS(int32_t port);
QUILLON_API int32_t SioDCD(int32_t port);
QUILLON_API int32_t SioDSR(int32_t port);
QUILLON_API int32_t SioRI(int32_t port);
// 'S' set, 'C' clear, 'R' read the line.
QUILLON_API int32_t SioDTR(int32_t port, int32_t cmd);
QUILLON_API int32_t SioRTS(int32_t port, int32_t cmd);
// 'A' assert break, 'C' cancel it, 'D' detect (1 when a break arrived since the last 'D').
QUILLON_API int32_t SioBrkSig(int32_t port, int32_t cmd);
// Receive error bits (1 queue overflow, 2 overrun, 4 parity, 8 framing, 16 break) selected by
// mask; the returned bits are cleared.
QUILLON_API int32_t SioStatus(int32_t port, int32_t mask);

// The system's text of the last failure (strerror, with the device path for failed opens;
// "Error code N" when the system has no text), NUL-terminated and cut to size - 1 characters.
// Returns the number of characters stored, or WSC_RANGE for no buffer or size < 1.
QUILLON_API int32_t SioWinError(char* buffer, int32_t size);
// 'V': the version as 0xMmm (major, minor).
QUILLON_API int32_t SioInfo(int32_t cmd);
// Milliseconds of a monotonic clock (wraps like a 32-bit tick count).
QUILLON_API int32_t SioTimer(void);

// Calls that only make sense on the Windows library; WSC_NOT_SUPPORTED.
QUILLON_API int32_t SioEvent(int32_t port, int32_t mask);
QUILLON_API int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t mask);
QUILLON_API int32_t SioRead(int32_t port, int32_t reg);
QUILLON_API int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue);

#ifdef __cplusplus
}
#endif
