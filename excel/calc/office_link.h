// One connection to the running office, made for one operation of the export and let go after
// it. Reaching the office has a deadline, and the connection can be broken off from any thread:
// the office's unanswered calls on it then end with an error, so a call broken off leaves nothing
// waiting behind.
#pragma once

#include "excel/calc/socket_connection.h"
#include "excel/calc/uno_support.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <rtl/ref.hxx>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace excel::calc {

class OfficeLink {
  public:
    OfficeLink() = default;
    // What is left of the connection is let go of here, on the thread that used it.
    ~OfficeLink();
    OfficeLink(const OfficeLink&) = delete;
    OfficeLink& operator=(const OfficeLink&) = delete;

    enum class Opened { Yes, NoOffice, NotAnswering };
    // Connects to the office's UNO pipe at path and asks for the office's component context and
    // desktop, all before the deadline (steady clock, ms). NoOffice: nothing listens there;
    // NotAnswering: the office did not answer in time, or the link was broken off.
    Opened open(const std::string& path, int64_t deadlineMs);
    // Any thread: ends the connection; calls on it fail from now on.
    void breakOff();
    bool broken() const { return broken_; }
    // The thread that uses the link: lets go of the office's objects it holds and of the
    // connection. Must come before a new connection to the same office: the program's UNO runtime
    // knows an office object by its identity, whatever the connection, and would hand the new
    // connection the dead one's objects as long as anyone holds them.
    void letGo();

    const Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
    const Reference<css::uno::XComponentContext>& remote() const { return remote_; }

  private:
    std::mutex m_;
    std::atomic<bool> broken_{false};
    rtl::Reference<SocketConnection> connection_;
    Reference<css::lang::XComponent> bridge_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::frame::XDesktop2> desktop_;
};

} // namespace excel::calc
