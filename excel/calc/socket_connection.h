// A UNO connection over a socket the program connected itself, so that every wait on it has a
// bound: reaching the office ends by a deadline, and a connection can be broken off from any
// thread (shutdown of the socket), which ends the reading and writing of the bridge on it and so
// every call still waiting for the office's answer.
#pragma once

#include "excel/calc/uno_support.h"

#include <com/sun/star/connection/XConnection.hpp>
#include <cppuhelper/implbase1.hxx>

#include <atomic>
#include <cstdint>
#include <string>

namespace excel::calc {

class SocketConnection : public cppu::WeakImplHelper1<css::connection::XConnection> {
  public:
    // fd: a connected stream socket, now the connection's own.
    SocketConnection(int fd, std::string description);
    ~SocketConnection() override;
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Reading and writing end at this time (steady clock, ms; 0: no end), and the connection with
    // them. It may be lifted or moved on at any time; a wait under way picks it up.
    void setDeadline(int64_t deadlineMs) { deadline_ = deadlineMs; }
    // Any thread: ends the connection at once.
    void breakOff();

    sal_Int32 SAL_CALL read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) override;
    void SAL_CALL write(const css::uno::Sequence<sal_Int8>& bytes) override;
    void SAL_CALL flush() override {}
    void SAL_CALL close() override { breakOff(); }
    rtl::OUString SAL_CALL getDescription() override;

  private:
    // Waits until the socket is ready for events; false when the connection ended meanwhile.
    bool ready(short events);

    const int fd_;
    const std::string description_;
    std::atomic<int64_t> deadline_{0};
    std::atomic<bool> ended_{false};
};

} // namespace excel::calc
