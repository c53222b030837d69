#include "excel/calc/office_link.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>

namespace excel::calc {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

OfficeLink::~OfficeLink() {
    std::lock_guard lock(m_);
    if (!connection_.is() && !bridge_.is()) return;
    worker_->post([connection = std::move(connection_), bridge = std::move(bridge_),
                   remote = std::move(remote_), desktop = std::move(desktop_)]() mutable {
        desktop.clear();
        remote.clear();
        try {
            if (bridge.is()) bridge->dispose();
        } catch (...) {
        }
        try {
            if (connection.is()) connection->close();
        } catch (...) {
        }
    });
}

bool OfficeLink::open(const std::string& pipeName) {
    const auto local = localContext();
    Reference<css::connection::XConnection> connection;
    try {
        connection = css::connection::Connector::create(local)->connect(fromUtf8("pipe,name=" + pipeName));
    } catch (const css::connection::NoConnectException&) {
        return false;
    }
    {
        std::lock_guard lock(m_);
        connection_ = connection;
        if (broken_) {
            connection->close();
            throw Fault(fault::Busy, "The office did not answer in time");
        }
    }
    auto bridge = css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection, nullptr);
    {
        std::lock_guard lock(m_);
        bridge_.set(bridge, UNO_QUERY);
    }
    remote_.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
    UnoWorker::beat();
    desktop_ = css::frame::Desktop::create(remote_);
    return true;
}

void OfficeLink::breakOff() {
    Reference<css::connection::XConnection> connection;
    {
        std::lock_guard lock(m_);
        broken_ = true;
        connection = connection_;
    }
    // Closing the pipe ends the bridge's reading, which ends every call still waiting on it.
    try {
        if (connection.is()) connection->close();
    } catch (...) {
    }
}

} // namespace excel::calc
