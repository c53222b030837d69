#include "platform/ports/port_files.h"

#include "platform/ini.h"

#include <cctype>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace ports {

namespace {

const char* const kMapFile = "ports.ini";
const char* const kAssignedFile = "ports-assigned.ini";

// COMn keys of one section with their values; the first line of a number wins, as with every
// private-profile read.
std::map<int, std::string> readComSection(const std::string& path, const std::string& section) {
    std::map<int, std::string> out;
    const platform::IniDocument doc(platform::readFileBytes(path));
    for (const std::string& line : doc.section(section)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int com = comNumber(name);
        const std::optional<std::string> value = doc.get(section, name);
        if (com != 0 && value && !value->empty() && !out.count(com)) out.emplace(com, *value);
    }
    return out;
}

} // namespace

int comNumber(const std::string& name) {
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
    return readComSection(dataFolder + "/" + kMapFile, "Ports");
}

std::map<int, std::string> readAssignments(const std::string& dataFolder) {
    return readComSection(dataFolder + "/" + kAssignedFile, "Assigned");
}

bool writeAssignments(const std::string& dataFolder, const std::map<int, std::string>& assigned) {
    platform::IniDocument doc(
        "; COM numbers given to serial devices found on this machine. Delete a line to free\n"
        "; its number; ports.ini overrides any of them.\n");
    for (const auto& [com, key] : assigned)
        doc.set("Assigned", "COM" + std::to_string(com), key);
    return platform::writeFileBytes(dataFolder + "/" + kAssignedFile, doc.text());
}

AssignmentLock::AssignmentLock(const std::string& dataFolder) {
    // The folder itself is locked: the file is replaced by rename, so a lock on it would not last.
    fd_ = ::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
}

AssignmentLock::~AssignmentLock() {
    if (fd_ >= 0) ::close(fd_); // releases the lock
}

} // namespace ports
