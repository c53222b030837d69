// One connection to the running office, made for one operation of the export and let go after
// it. It can be broken off from any thread: the office's unanswered calls on it then end with an
// error, so a call that ran out of time leaves nothing waiting behind.
#pragma once

#include "excel/calc/uno_support.h"
#include "excel/calc/uno_worker.h"

#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace excel::calc {

class OfficeLink {
  public:
    explicit OfficeLink(std::shared_ptr<UnoWorker> worker) : worker_(std::move(worker)) {}
    // What is left of the connection is let go of on the worker.
    ~OfficeLink();
    OfficeLink(const OfficeLink&) = delete;
    OfficeLink& operator=(const OfficeLink&) = delete;

    // On the worker: connects to the pipe of that name and asks for the office's desktop. False
    // when nothing listens there; broken off: a fault.
    bool open(const std::string& pipeName);
    // Any thread: closes the connection; later calls on it fail.
    void breakOff();
    bool broken() const { return broken_; }

    UnoWorker& worker() { return *worker_; }
    const Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
    const Reference<css::uno::XComponentContext>& remote() const { return remote_; }

  private:
    std::shared_ptr<UnoWorker> worker_;
    std::mutex m_;
    std::atomic<bool> broken_{false};
    Reference<css::connection::XConnection> connection_;
    Reference<css::lang::XComponent> bridge_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::frame::XDesktop2> desktop_;
};

} // namespace excel::calc
