/*
 * Lists the machine's serial devices through libudev's tty subsystem, leaving out virtual ttys,
 * those without a parent and serial-core slots where no UART answers. Each device gets a key meant
 * to stay the same across runs. A USB device's key uses vendor, product, serial number and
 * interface number, or the USB port path when it has no serial number, and any other device's key
 * uses its sysname. Only devices that are not USB get a preferred COM number, derived from a ttyS
 * name. The list is sorted by device node in natural order before duplicate keys get "#n"
 * suffixes, so that order decides which twin keeps the plain key.
 */
#include "platform/ports/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <libudev.h>
#include <memory>
#include <set>

namespace ports {

namespace {

// One deleter with an overload per udev type, so each UdevPtr releases its object with the
// matching unref call.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// udev getters return null for an absent attribute or property; that becomes an empty string here.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// All-whitespace text gives an empty string, which callers treat as unknown.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Natural order, so that ttyS2 comes before ttyS10 and numbers are handed out predictably.
bool naturalLess(const std::string& a, const std::string& b) {
    // Runs of digits are compared by length first and then as text, so "ttyS2" comes before
    // "ttyS10" (run "2" is shorter than "10"), and "2" comes before "02".
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // With one string used up, the one with less left comes first; equal remainders give false, as
    // for equal strings.
    return a.size() - i < b.size() - j;
}

// ttyS3 asks for COM4, as on machines where the on-board ports are COM1 and COM2.
int preferredNumber(const std::string& sysname) {
    // Only ttyS followed by one to three digits counts: "ttyS3" gives 4, while "ttyS" and
    // "ttyS1234" give 0. "ttyS999" gives 1000, which freeNumber ignores because it lies past
    // kLastCom.
    if (sysname.rfind("ttyS", 0) != 0 || sysname.size() == 4 || sysname.size() > 7) return 0;
    for (size_t i = 4; i < sysname.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(sysname[i]))) return 0;
    return std::stoi(sysname.substr(4)) + 1;
}

void describeUsb(udev_device* dev, SerialDevice& out) {
    // The caller has checked that a usb_device parent exists; the interface parent may be missing.
    udev_device* usbDev = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    udev_device* usbIf = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
    out.usb = true;
    const std::string vid = text(udev_device_get_sysattr_value(usbDev, "idVendor"));
    const std::string pid = text(udev_device_get_sysattr_value(usbDev, "idProduct"));
    const std::string serial = trimmed(text(udev_device_get_sysattr_value(usbDev, "serial")));
    std::string ifnum = usbIf ? text(udev_device_get_sysattr_value(usbIf, "bInterfaceNumber")) : "";
    // A missing interface number is written as "00", so keys of one adapter keep the same shape.
    if (ifnum.empty()) ifnum = "00";
    // With a serial number the adapter keeps its number in any socket; without one, the socket
    // (USB port path) is what identifies it.
    if (!serial.empty())
        out.key = "usb:" + vid + ":" + pid + ":" + serial + ":" + ifnum;
    else
        out.key = "usb-port:" + text(udev_device_get_sysname(usbIf ? usbIf : usbDev));
    std::string product = trimmed(text(udev_device_get_sysattr_value(usbDev, "product")));
    // The product attribute comes first, then the hardware database's model name, then a fixed
    // text.
    if (product.empty())
        product = trimmed(text(udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE")));
    out.description = product.empty() ? "USB serial port" : product;
}

} // namespace

std::vector<SerialDevice> findSerialDevices() {
    std::vector<SerialDevice> found;
    // When no udev context or enumeration can be made, the result is an empty list, not an error.
    UdevPtr<udev> u(udev_new());
    if (!u) return found;
    UdevPtr<udev_enumerate> en(udev_enumerate_new(u.get()));
    if (!en) return found;
    udev_enumerate_add_match_subsystem(en.get(), "tty");
    udev_enumerate_scan_devices(en.get());
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
        // A device that vanished since the scan yields null and is skipped.
        UdevPtr<udev_device> dev(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        if (!dev) continue;
        const std::string devnode = text(udev_device_get_devnode(dev.get()));
        const std::string devpath = text(udev_device_get_devpath(dev.get()));
        // Consoles, virtual terminals and ptys hang under /devices/virtual and have no parent.
        if (devnode.empty() || devpath.rfind("/devices/virtual/", 0) == 0 ||
            !udev_device_get_parent(dev.get()))
            continue;
        // Serial-core UART slots report type 0 (unknown) when no UART answers there.
        const char* type = udev_device_get_sysattr_value(dev.get(), "type");
        // A missing type attribute keeps the device; only the text "0" drops it.
        if (type && std::strcmp(type, "0") == 0) continue;
        SerialDevice d;
        d.devnode = devnode;
        const std::string sysname = text(udev_device_get_sysname(dev.get()));
        // USB devices get no preferredCom, so freeNumber gives them the first free number from
        // COM3.
        if (udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device")) {
            describeUsb(dev.get(), d);
        } else {
            d.key = "dev:" + sysname;
            std::string model =
                trimmed(text(udev_device_get_property_value(dev.get(), "ID_MODEL_FROM_DATABASE")));
            d.description = model.empty() ? "Serial port" : model;
            d.preferredCom = preferredNumber(sysname);
        }
        found.push_back(std::move(d));
    }
    // Sorting comes before the key suffixes, so the device with the earlier node keeps the plain
    // key.
    std::sort(found.begin(), found.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return naturalLess(a.devnode, b.devnode); });
    // Two identical adapters without serial numbers in one hub port cannot happen, but two ttys
    // of one interface can: keep their keys apart.
    std::set<std::string> keys;
    for (SerialDevice& d : found) {
        std::string key = d.key;
        // Three ttys sharing key K become K, K#2 and K#3; a suffixed key that another device
        // already has moves on to the next n.
        for (int n = 2; !keys.insert(key).second; ++n)
            key = d.key + "#" + std::to_string(n);
        d.key = key;
    }
    return found;
}

} // namespace ports
