/*
 * Reads and writes the two COM-numbering files in the data folder, and holds the lock under which
 * numbers are handed out. readPortMap and readAssignments share one section reader that keeps only
 * COMn keys with a non-empty value, and the first line of a number wins. writeAssignments rebuilds
 * ports-assigned.ini from the given map alone, so a number erased from the map is gone from the
 * file. AssignmentLock retries its lock file with growing pauses for a bounded time and keeps in
 * problem_ what the user should be told when it is not held.
 */
#include "platform/ports/port_files.h"

#include "platform/ini.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

namespace ports {

namespace {

// COMn keys of one section with their values; the first line of a number wins, as with every
// private-profile read.
std::map<int, std::string> readComSection(const std::string& dataFolder, const char* file,
                                          const std::string& section) {
    std::map<int, std::string> out;
    if (dataFolder.empty()) return out; // no data folder is used
    const std::string path = dataFolder + "/" + file;
    const platform::IniDocument doc(platform::readFileBytes(path));
    for (const std::string& line : doc.section(section)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        // A name such as COM0, COM256 or COMX gives 0, and its line is skipped.
        const int com = comNumber(name);
        // The value is taken through doc.get for that name, not from the raw text after '='.
        const std::optional<std::string> value = doc.get(section, name);
        if (com != 0 && value && !value->empty() && !out.count(com)) out.emplace(com, *value);
    }
    return out;
}

} // namespace

int comNumber(const std::string& name) {
    // Four to six characters leave one to three digits after a case-insensitive COM, so n cannot
    // overflow: "com12" gives 12 and "COM007" gives 7, while "COM0007" gives 0.
    if (name.size() < 4 || name.size() > 6 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= kFirstCom && n <= kLastCom ? n : 0;
}

std::map<int, std::string> readPortMap(const std::string& dataFolder) {
    return readComSection(dataFolder, kMapFile, "Ports");
}

std::map<int, std::string> readAssignments(const std::string& dataFolder) {
    return readComSection(dataFolder, kAssignedFile, "Assigned");
}

bool writeAssignments(const std::string& dataFolder, const std::map<int, std::string>& assigned) {
    if (dataFolder.empty()) return false;
    // The document starts from this header text only, so nothing of the old file survives the
    // rewrite.
    platform::IniDocument doc(
        "; COM numbers given to serial devices found on this machine. Delete a line to free\n"
        "; its number; ports.ini overrides any of them.\n");
    for (const auto& [com, key] : assigned)
        doc.set("Assigned", "COM" + std::to_string(com), key);
    return platform::writeFileBytes(dataFolder + "/" + kAssignedFile, doc.text());
}

AssignmentLock::AssignmentLock(const std::string& dataFolder) : lock_(dataFolder + "/" + FileName) {
    // Another program of the user's holds it only while it reads and writes one small file: a
    // short while of tries, so that no caller (the window's port list) is held up for longer.
    using namespace std::chrono;
    constexpr milliseconds kBound{200};
    const auto end = steady_clock::now() + kBound;
    // Pauses double from 1 ms up to 20 ms (1, 2, 4, 8, 16, then 20 each time), giving about a
    // dozen tries within the 200 ms bound; tryLock follows each pause.
    for (milliseconds pause{1}; lock_.status() == platform::LockFile::Status::InUse;
         pause = std::min(pause * 2, milliseconds{20})) {
        // Given up while still InUse: mayWrite stays false, so this listing's numbers are not
        // written.
        if (steady_clock::now() >= end) {
            problem_ = "The COM numbers of new serial devices cannot be saved now: " + lock_.path() +
                       " stays locked by another program of yours. The port list shows them as they "
                       "stand; a device new to this machine may get another number next time.";
            return;
        }
        std::this_thread::sleep_for(pause);
        lock_.tryLock();
    }
    // Held or merely Unavailable leaves problem_ empty; only a refusal of what is at the lock's
    // name is reported.
    if (lock_.refused())
        problem_ = "The COM numbers of new serial devices are not saved: " + lock_.error() +
                   " The port list shows them as they stand; a device new to this machine may get another "
                   "number next time.";
}

} // namespace ports
