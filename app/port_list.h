// The main window's port list: the machine's COM ports by name, the port of the COM setting
// preselected, and the user's choice written back into that setting. The COM setting always
// names the entry the list shows, so Start opens the port the user sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class clsSerialPortList;

class PortListModel {
  public:
    static constexpr const char* NoPorts = "No serial ports detected";

    // CreatePortList: forgets the remembered selection.
    void CreatePortList() { selected_ = 0; }
    // Enumerates the ports and rebuilds the entries; the entry of port COM becomes the selection,
    // else the earlier selection stays (clamped to the rebuilt list) and COM becomes its port.
    // Without ports COM is left as it is.
    void RefreshPortList(clsSerialPortList& ports, int32_t& COM);
    // The link has just opened port COM: the ports are listed anew and the entry of COM selected,
    // named after the device now behind the number: the one just opened, unless the numbering
    // changed in the moment between the open and this listing. False, with nothing changed, when
    // the number is not found (gone again at once).
    bool showHeldPort(clsSerialPortList& ports, int32_t COM);
    // The COM setting after the user left the list with entry `index` chosen (-1: none).
    int32_t SelectPortFromCombo(const clsSerialPortList& ports, int32_t index, int32_t COM) const;

    const std::vector<std::string>& entries() const { return entries_; }
    int32_t selectedIndex() const { return selected_; }

  private:
    void takeEntries(const clsSerialPortList& ports, int32_t COM);

    std::vector<std::string> entries_;
    int32_t selected_ = 0;
};
