#include "platform/ports/com_numbers.h"

#include "platform/folders.h"
#include "platform/ports/port_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>

namespace ports {

namespace {

// USB adapters start at COM3, leaving COM1 and COM2 to on-board ports as users expect.
constexpr int kFirstFreeCom = 3;

std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

int freeNumber(const std::set<int>& taken, int preferred) {
    if (preferred >= kFirstCom && preferred <= kLastCom && !taken.count(preferred)) return preferred;
    for (int n = kFirstFreeCom; n <= kLastCom; ++n)
        if (!taken.count(n)) return n;
    for (int n = kFirstCom; n < kFirstFreeCom; ++n)
        if (!taken.count(n)) return n;
    return 0;
}

} // namespace

std::vector<ComPort> numberPorts(const std::vector<SerialDevice>& devices, const std::string& dataFolder,
                                 std::string* problem) {
    const std::map<int, std::string> map = readPortMap(dataFolder);
    std::map<std::string, const SerialDevice*> byNode;
    for (const SerialDevice& d : devices)
        byNode[canonical(d.devnode)] = &d;

    std::vector<ComPort> out;
    std::set<std::string> mappedNodes;
    for (const auto& [com, path] : map) {
        ComPort p;
        p.com = com;
        p.path = path;
        p.mapped = true;
        const std::string node = canonical(path);
        mappedNodes.insert(node);
        if (auto it = byNode.find(node); it != byNode.end()) {
            p.description = it->second->description;
            p.usb = it->second->usb;
        }
        out.push_back(p);
    }

    // Without a data folder the numbers are handed out for this listing only.
    std::optional<AssignmentLock> lock;
    if (!dataFolder.empty()) {
        platform::makeFolders(dataFolder);
        lock.emplace(dataFolder);
    }
    if (problem) *problem = lock ? lock->problem() : std::string();
    std::map<int, std::string> assigned = readAssignments(dataFolder);
    std::map<std::string, int> numberOf;
    std::set<int> taken;
    for (const auto& [com, key] : assigned) {
        numberOf.emplace(key, com);
        taken.insert(com);
    }
    for (const auto& entry : map)
        taken.insert(entry.first);

    bool changed = false;
    for (const SerialDevice& d : devices) {
        if (mappedNodes.count(canonical(d.devnode))) continue;
        int com = 0;
        if (auto it = numberOf.find(d.key); it != numberOf.end()) {
            com = it->second;
            if (map.count(com)) { // the map took this number: the device moves
                assigned.erase(com);
                com = 0;
            }
        }
        if (com == 0) {
            com = freeNumber(taken, d.preferredCom);
            if (com == 0) continue; // all 255 numbers in use
            assigned[com] = d.key;
            numberOf[d.key] = com;
            taken.insert(com);
            changed = true;
        }
        out.push_back({com, d.devnode, d.description, d.usb, false});
    }
    // While another program holds the lock it may be writing numbers of its own: these are for
    // this listing only.
    if (changed && lock && lock->mayWrite()) writeAssignments(dataFolder, assigned);

    std::stable_sort(out.begin(), out.end(),
                     [](const ComPort& a, const ComPort& b) { return a.com < b.com; });
    return out;
}

ComTarget resolveCom(int com) {
    ComTarget t;
    if (com < kFirstCom || com > kLastCom) {
        t.error = "COM" + std::to_string(com) + " is not a port number (1 to 255)";
        return t;
    }
    const std::string folder = platform::dataFolder();
    const std::map<int, std::string> map = readPortMap(folder);
    if (auto it = map.find(com); it != map.end()) {
        t.path = it->second;
        return t;
    }
    for (const ComPort& p : numberPorts(findSerialDevices(), folder)) {
        if (p.com == com) {
            t.path = p.path;
            return t;
        }
    }
    // A number handed out earlier names its device, which is not connected now (an adapter that
    // was pulled out after the port list was filled).
    const std::map<int, std::string> assigned = readAssignments(folder);
    if (auto it = assigned.find(com); it != assigned.end()) {
        t.error = "The device of COM" + std::to_string(com) + " is not connected (" + it->second + ")";
        return t;
    }
    t.error = "No serial device has the number COM" + std::to_string(com) +
              (folder.empty() ? " (no data folder is used, so no ports.ini is read)"
                              : " (see ports.ini in " + folder + ")");
    return t;
}

} // namespace ports
