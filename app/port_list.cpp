#include "app/port_list.h"

#include "link/core/serial_port_list.h"

#include <algorithm>

void PortListModel::RefreshPortList(clsSerialPortList& ports, int32_t& COM) {
    ports.EnumerateList(16, false, false, false);
    takeEntries(ports, COM);
    // A selection remembered from a longer list points at the last entry of the new one.
    if (selected_ >= static_cast<int32_t>(entries_.size()))
        selected_ = static_cast<int32_t>(entries_.size()) - 1;
    if (selected_ < 0) selected_ = 0;
    COM = SelectPortFromCombo(ports, selected_, COM);
}

bool PortListModel::showHeldPort(clsSerialPortList& ports, int32_t COM) {
    // Listed into a copy first: the list object and the entries shown must stay one list.
    clsSerialPortList now = ports;
    now.EnumerateList(16, false, false, false);
    const bool found = std::any_of(now.begin(), now.end(), [COM](const auto& p) { return p->COMx() == COM; });
    if (!found) return false;
    ports = std::move(now);
    takeEntries(ports, COM);
    return true;
}

void PortListModel::takeEntries(const clsSerialPortList& ports, int32_t COM) {
    entries_.clear();
    if (ports.PortCount() == 0) {
        entries_.push_back(NoPorts);
    } else {
        for (const auto& p : ports) {
            entries_.push_back(p->Name());
            if (p->COMx() == COM) selected_ = static_cast<int32_t>(entries_.size()) - 1;
        }
    }
}

int32_t PortListModel::SelectPortFromCombo(const clsSerialPortList& ports, int32_t index, int32_t COM) const {
    if (ports.PortCount() == 0 || index < 0 || index >= ports.PortCount()) return COM;
    return ports.port(static_cast<int16_t>(index + 1))->COMx();
}
