// The machine's COM ports, as the main window offers them: the serial devices that udev knows
// (USB, ACM and on-board ports that exist) and the entries of the user's ports.ini, each with its
// COM number. Listing opens no device unless a busy test is asked for.
#pragma once

#include "link/core/serial_port.h"
#include "platform/ports/com_numbers.h"
#include "platform/ports/serial_devices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class clsSerialPortList {
  public:
    using Ports = std::vector<std::shared_ptr<clsSerialPort>>;
    using DeviceSource = std::function<std::vector<ports::SerialDevice>()>;

    // Rebuilds the list: the numbered ports (devices first, then map entries without a found
    // device), each kept by the filter rule; with PopulateOther, probed ports COM1..n whose
    // number the list lacks are appended.
    void EnumerateList(int16_t n = 16, bool CheckIfExist = true, bool CheckIfBusy = false,
                       bool PopulateOther = false);
    // Rebuilds the list from COM1..COMn, each kept by the filter rule.
    void PopulateList(int16_t n = 16, bool CheckIfExist = true, bool CheckIfBusy = false);

    // The port at Index, counted from 1; std::out_of_range outside 1..PortCount.
    std::shared_ptr<clsSerialPort> port(int16_t Index) const;
    void AddPort(std::shared_ptr<clsSerialPort> p);
    int16_t PortCount() const { return static_cast<int16_t>(ports_.size()); }
    // The ports in list order, for a for-each loop (also directly over the list).
    const Ports& NewEnum() const { return ports_; }
    Ports::const_iterator begin() const { return ports_.begin(); }
    Ports::const_iterator end() const { return ports_.end(); }

    // Where devices come from (udev by default; tests give their own) and the data folder
    // holding ports.ini (the program's data folder when empty).
    void setDeviceSource(DeviceSource source) { source_ = std::move(source); }
    void setDataFolder(const std::string& folder) { folder_ = folder; }
    // What the user should know about the last listing's COM numbers (see ports::numberPorts);
    // empty when nothing.
    const std::string& numberingProblem() const { return numberingProblem_; }

  private:
    // Appends p unless the filter rule drops it.
    static void filterInto(Ports& list, std::shared_ptr<clsSerialPort> p, bool checkExist, bool checkBusy);
    // The numbered ports of the devices found and of ports.ini.
    std::vector<ports::ComPort> numbered();
    // COM1..COMn, each with its device path when numbered has one.
    static Ports probe(const std::vector<ports::ComPort>& numbered, int16_t n, bool checkExist,
                       bool checkBusy);
    std::string folder() const;

    Ports ports_;
    DeviceSource source_;
    std::string folder_;
    std::string numberingProblem_;
};
