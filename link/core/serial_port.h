// One COM port of the machine as the port list offers it: a plain record with two checks.
#pragma once

#include <cstdint>
#include <string>

class clsSerialPort {
  public:
    // The name shown to the user, ending in the port part, such as "FT232R USB UART,
    // /dev/ttyUSB0 (COM3)"; or the port text itself ("COM4") for a probed port.
    const std::string& Name() const { return name_; }
    void Name(const std::string& v) { name_ = v; }
    // The device's own description; empty for ports known only by number or map entry.
    const std::string& Description() const { return description_; }
    void Description(const std::string& v) { description_ = v; }
    // The path that opens the port (a device node); empty when the number has no device.
    const std::string& DevPath() const { return devPath_; }
    void DevPath(const std::string& v) { devPath_ = v; }
    bool IsUsb() const { return isUsb_; }
    void IsUsb(bool v) { isUsb_ = v; }
    bool IsBusy() const { return isBusy_; }
    void IsBusy(bool v) { isBusy_ = v; }
    bool WasBusy() const { return wasBusy_; }
    void WasBusy(bool v) { wasBusy_ = v; }
    int16_t COMx() const { return comx_; }
    void COMx(int16_t v) { comx_ = v; }
    std::string COMxString() const { return "COM" + std::to_string(comx_); }

    // True when the port cannot be opened for reading and writing exclusively right now (in
    // use, or absent); the device is opened and closed at once when it can.
    bool checkIfOpen() const;
    // True when DevPath names a terminal device that exists. Opens nothing.
    bool CheckIfExist() const;

  private:
    std::string name_;
    std::string description_;
    std::string devPath_;
    bool isUsb_ = false;
    bool isBusy_ = false;
    bool wasBusy_ = false;
    int16_t comx_ = 0;
};
