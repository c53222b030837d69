/*
 * Builds the list of COM ports offered to the user from the numbered ports that ports::numberPorts
 * derives from the device source and the ports.ini folder, and can add probed numbers COM1..n.
 * EnumerateList and PopulateList each replace the whole list, and port indexes it counting from 1.
 * Every candidate passes through filterInto, whose busy test opens the device.
 */
#include "link/core/serial_port_list.h"

#include "platform/folders.h"
#include "platform/one_based.h"

#include <map>
#include <set>
#include <stdexcept>

void clsSerialPortList::filterInto(Ports& list, std::shared_ptr<clsSerialPort> p, bool checkExist,
                                   bool checkBusy) {
    // The existence test runs before the busy test. A port with no device path fails both, so a
    // probed number without a path is dropped whenever either test is asked for.
    if (checkExist && !p->CheckIfExist()) return;
    if (checkBusy && p->checkIfOpen()) return;
    list.push_back(std::move(p));
}

std::string clsSerialPortList::folder() const {
    return folder_.empty() ? platform::dataFolder() : folder_;
}

std::vector<ports::ComPort> clsSerialPortList::numbered() {
    return ports::numberPorts(source_ ? source_() : ports::findSerialDevices(), folder(), &numberingProblem_);
}

void clsSerialPortList::EnumerateList(int16_t n, bool CheckIfExist, bool CheckIfBusy, bool PopulateOther) {
    const std::vector<ports::ComPort> numbered = this->numbered(); // devices are looked up once
    Ports probed;
    if (PopulateOther) probed = probe(numbered, n, CheckIfExist, CheckIfBusy);

    Ports found, mapOnly;
    for (const ports::ComPort& c : numbered) {
        auto p = std::make_shared<clsSerialPort>();
        p->COMx(static_cast<int16_t>(c.com));
        p->DevPath(c.path);
        p->IsUsb(c.usb);
        p->Description(c.description);
        const std::string portPart = " (" + p->COMxString() + ")";
        if (!c.description.empty()) {
            // A device found on the machine, under its own number or the map's.
            p->Name(c.description + ", " + c.path + portPart);
            filterInto(found, std::move(p), CheckIfExist, CheckIfBusy);
        } else {
            // A map entry whose device the system did not list (a pty, a tty of an odd driver):
            // offered as long as its path is there.
            if (!p->CheckIfExist()) continue;
            p->Name(c.path + portPart);
            filterInto(mapOnly, std::move(p), CheckIfExist, CheckIfBusy);
        }
    }
    // Map-only entries always come after the found devices.
    found.insert(found.end(), mapOnly.begin(), mapOnly.end());
    ports_ = std::move(found);

    // Probed ports only fill gaps: with COM3 and COM5 listed and n 6, COM1, COM2, COM4 and COM6
    // are appended in that order if the filter kept them. An empty list gets none.
    if (PopulateOther && !probed.empty() && !ports_.empty()) {
        std::set<int16_t> listed;
        for (const auto& p : ports_)
            listed.insert(p->COMx());
        for (auto& p : probed)
            if (!listed.count(p->COMx())) ports_.push_back(p);
    }
}

void clsSerialPortList::PopulateList(int16_t n, bool CheckIfExist, bool CheckIfBusy) {
    ports_ = probe(numbered(), n, CheckIfExist, CheckIfBusy);
}

clsSerialPortList::Ports clsSerialPortList::probe(const std::vector<ports::ComPort>& numbered, int16_t n,
                                                  bool checkExist, bool checkBusy) {
    std::map<int, std::string> paths;
    for (const ports::ComPort& c : numbered)
        paths.emplace(c.com, c.path);
    Ports out;
    // At most 255 numbers are probed, and an n of zero or less gives an empty list.
    for (int i = 1; i <= n && i <= 255; ++i) {
        auto p = std::make_shared<clsSerialPort>();
        p->COMx(static_cast<int16_t>(i));
        p->Name(p->COMxString());
        // When two numbered ports share a COM number, emplace keeps the path of the first one.
        if (auto it = paths.find(i); it != paths.end()) p->DevPath(it->second);
        filterInto(out, std::move(p), checkExist, checkBusy);
    }
    return out;
}

std::shared_ptr<clsSerialPort> clsSerialPortList::port(int16_t Index) const {
    return ports_[oneBasedSlot(Index, ports_.size(), "ports")];
}

void clsSerialPortList::AddPort(std::shared_ptr<clsSerialPort> p) {
    ports_.push_back(std::move(p));
}
