#include "platform/ports/port_files.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace ports {

namespace {

const char* const kMapFile = "ports.ini";
const char* const kAssignedFile = "ports-assigned.ini";

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The key=value pairs of one section, as a private-profile reader sees them: names compared
// without case, blanks trimmed, one pair of quotes stripped from the value, ';' lines skipped.
std::map<int, std::string> readComSection(const std::string& path, const std::string& section) {
    std::map<int, std::string> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection = close != std::string::npos && sameText(trim(line.substr(1, close - 1)), section);
            continue;
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const int com = comNumber(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The first line for a number counts, as with a private-profile reader.
        if (com != 0 && !value.empty()) out.emplace(com, value);
    }
    return out;
}

} // namespace

int comNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6 || !sameText(name.substr(0, 3), "COM")) return 0;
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
    std::ostringstream text;
    text << "; COM numbers given to serial devices found on this machine. Delete a line to free\n"
            "; its number; ports.ini overrides any of them.\n[Assigned]\n";
    for (const auto& [com, key] : assigned)
        text << "COM" << com << "=" << key << "\n";
    const std::string path = dataFolder + "/" + kAssignedFile;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text.str();
        out.flush();
        if (!out) return false;
    }
    // Replace in one step, so a reader never sees half a file.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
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
