#include "excel/calc/office_link.h"

#include "excel/calc/office_pipe.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/Desktop.hpp>

namespace excel::calc {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

OfficeLink::~OfficeLink() {
    letGo();
}

void OfficeLink::letGo() {
    desktop_.clear();
    remote_.clear();
    Reference<css::lang::XComponent> bridge;
    rtl::Reference<SocketConnection> connection;
    {
        std::lock_guard lock(m_);
        broken_ = true;
        std::swap(bridge, bridge_);
        connection = connection_;
    }
    try {
        if (bridge.is()) bridge->dispose();
    } catch (...) {
    }
    if (connection.is()) connection->breakOff();
}

OfficeLink::Opened OfficeLink::open(const std::string& path, int64_t deadlineMs) {
    Reach why = Reach::None;
    const int fd = connectBefore(path, deadlineMs, why);
    if (fd < 0) return why == Reach::NotAnswering ? Opened::NotAnswering : Opened::NoOffice;
    rtl::Reference<SocketConnection> connection(new SocketConnection(fd, "pipe," + path));
    connection->setDeadline(deadlineMs);
    {
        std::lock_guard lock(m_);
        connection_ = connection;
        if (broken_) {
            connection->breakOff();
            return Opened::NotAnswering;
        }
    }
    try {
        const auto local = localContext();
        auto bridge = css::bridge::BridgeFactory::create(local)->createBridge(
            "", "urp", Reference<css::connection::XConnection>(connection.get()), nullptr);
        {
            std::lock_guard lock(m_);
            bridge_.set(bridge, UNO_QUERY);
        }
        remote_.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        desktop_ = css::frame::Desktop::create(remote_);
    } catch (const css::uno::Exception&) {
        // The deadline ended the connection, or it was broken off; or else the office closed it at
        // once (it is going away).
        return steadyMs() >= deadlineMs || broken_ ? Opened::NotAnswering : Opened::NoOffice;
    }
    // From now on the work takes the time it needs; the calls' watch breaks off an office that
    // stops answering.
    connection->setDeadline(0);
    if (broken_) return Opened::NotAnswering;
    return Opened::Yes;
}

void OfficeLink::breakOff() {
    rtl::Reference<SocketConnection> connection;
    {
        std::lock_guard lock(m_);
        broken_ = true;
        connection = connection_;
    }
    // Ending the socket ends the bridge's reading, which ends every call still waiting on it.
    if (connection.is()) connection->breakOff();
}

} // namespace excel::calc
