// COM numbers 1..255 for serial devices: the user's map (ports.ini) wins; every device found on
// the machine gets a default number that is kept in ports-assigned.ini, so an adapter keeps its
// number across runs and replugs. quillon and the program both number ports through here.
#pragma once
#include "platform/ports/serial_devices.h"

#include <string>
#include <vector>

namespace ports {

struct ComPort {
    int com = 0;
    std::string path;        // what opening the port opens
    std::string description; // readable text of the device, empty when unknown
    bool usb = false;
    bool mapped = false; // from ports.ini
};

// Every numbered port, by number: the map's entries and the devices. A device that a map entry
// names is listed under the map's number only; a device whose number the map has taken moves to
// a free one. New numbers are written to ports-assigned.ini when dataFolder can be written and its
// lock had; problem, when given, is set to why they could not be that the user should know
// (see AssignmentLock::problem), else emptied.
std::vector<ComPort> numberPorts(const std::vector<SerialDevice>& devices, const std::string& dataFolder,
                                 std::string* problem = nullptr);

struct ComTarget {
    std::string path;  // the device to open, empty when there is none
    std::string error; // why not, for the user
};

// The device of COM number com on this machine, from the map in the data folder or the devices
// found now.
ComTarget resolveCom(int com);

} // namespace ports
