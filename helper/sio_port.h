// One open serial port: the device, its line settings, and a reader thread that moves bytes
// between the device and the port's queues, so that no Sio call ever waits on the device.
#pragma once
#include "helper/sio_queue.h"

#include <cstdint>
#include <linux/serial.h>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

namespace quillon::sio {

class Port {
  public:
    // Opens path; on success stores the port in out and returns 0, else a Sio code.
    static int open(const std::string& path, size_t rxSize, size_t txSize, std::unique_ptr<Port>& out);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    int parms(int parity, int stopBits, int dataBits);
    int baud(int code);
    int flow(char cmd);
    int ctsOutFlow(bool on);

    int rxQue();
    int txQue();
    int getc();
    int gets(uint8_t* out, int size);
    int ungetc(uint8_t b);
    int puts(const uint8_t* data, int size);
    int rxClear();
    int txClear();

    int modemLine(int bit);
    int setLine(int bit, char cmd);
    int breakSignal(char cmd);
    int status(uint32_t mask);

  private:
    Port(int fd, int wakeFd, std::string path, size_t rxSize, size_t txSize, const termios& tio);
    void run();
    // Waits, at most a short while, until what was queued for sending has left.
    void drainOutput();
    void wake();
    void readSome(uint8_t* buf, size_t bufSize, bool hungUp);
    void flushTx();
    // After bytes left the receive queue: raise RTS and restart reading when there is room.
    void afterDrain(bool wasFull);
    void setRts(bool on);
    int applyTermios();
    void updateHandshake();
    // The code for a failed line (caller holds the lock): records the error for SioWinError.
    int failed();
    int systemFailure(int err);

    int fd_;
    int wakeFd_;
    std::string path_; // named in the failure texts: the user sees which device went away
    std::mutex m_;
    ByteQueue rx_;
    ByteQueue tx_;
    termios tio_;
    bool rtsHandshake_ = false;
    bool ctsOut_ = false;
    bool rtsLow_ = false;
    int failErr_ = 0;
    bool stop_ = false;
    serial_icounter_struct counts_{};
    int breaksSeen_ = 0;
    std::thread thread_;
};

} // namespace quillon::sio
