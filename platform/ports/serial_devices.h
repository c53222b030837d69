// The machine's serial devices as the system's device manager (udev) knows them. Listing opens
// no device.
#pragma once
#include <string>
#include <vector>

namespace ports {

struct SerialDevice {
    std::string devnode;     // /dev/ttyUSB0
    std::string key;         // identity that survives replugging; see docs/serial-ports.md
    std::string description; // FT232R USB UART, Serial port
    bool usb = false;
    int preferredCom = 0; // the number this device asks for (ttyS0 -> 1), 0 for none
};

// USB, ACM and on-board ports that really exist, in device-name order; virtual terminals, ptys
// and UART slots without hardware are left out.
std::vector<SerialDevice> findSerialDevices();

} // namespace ports
