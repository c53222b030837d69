/*
 * Sets up a throw-away data folder and edits the [Ports] section of ports.ini line by line. The
 * constructor makes the folder tree under a fresh temporary root and points APPDATA there for the
 * object's lifetime. writePortsMapping reads the whole file into lines, finds the first COMn entry
 * of the section, then replaces, removes or inserts it and writes every line back. It returns the
 * entry's old value so the caller can put it back later.
 */
#include "sim/data_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace sim {

// Members start in declaration order: root_ exists before data_ is built from it, and APPDATA is
// set last.
TempDataFolder::TempDataFolder()
    : data_(root_.file("Ostrana/Mirelon")), appData_("APPDATA", root_.path().c_str()) {
    fs::create_directories(data_);
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    // A line of blanks, tabs and carriage returns only trims to an empty string.
    if (b == std::string::npos) return {};
    // The length runs from the first to the last kept character, so "  COM3 = x\r" gives "COM3 =
    // x".
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

std::string writePortsMapping(const std::string& folder, int com, const std::string& path) {
    fs::create_directories(folder);
    const fs::path file = fs::path(folder) / "ports.ini";
    std::vector<std::string> lines;
    {
        std::ifstream in(file);
        // Lines keep any trailing '\r', so CRLF lines go back out as "\r\n" while new lines get
        // "\n" only.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const std::string key = "com" + std::to_string(com);
    const std::string entry = "COM" + std::to_string(com) + "=" + path;
    std::string previous;
    bool inPorts = false, done = false, sawPorts = false;
    size_t insertAt = lines.size();
    // The loop stops at the first matching key, so only the first COMn entry of the section
    // changes.
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string t = trimmed(lines[i]);
        if (!t.empty() && t.front() == '[') {
            if (inPorts) {
                // A header after [Ports] ends the section: a new entry goes just before it, e.g.
                // ["[Ports]","COM1=a","[Other]"] with COM3 inserts at index 2.
                insertAt = i;
                break;
            }
            // Section and key names compare case-insensitively, so "[PORTS]" and "com3 =" match.
            inPorts = lower(t) == "[ports]";
            sawPorts = sawPorts || inPorts;
            continue;
        }
        if (inPorts) {
            const auto eq = t.find('=');
            if (eq != std::string::npos && lower(trimmed(t.substr(0, eq))) == key) {
                previous = trimmed(t.substr(eq + 1));
                if (path.empty())
                    lines.erase(lines.begin() + static_cast<long>(i));
                else
                    lines[i] = entry;
                done = true;
            }
        }
    }
    if (!done && !path.empty()) {
        // With no [Ports] section at all, a header is added at the end and the entry goes right
        // after it.
        if (!sawPorts) {
            lines.push_back("[Ports]");
            insertAt = lines.size();
        }
        lines.insert(lines.begin() + static_cast<long>(insertAt), entry);
    }
    // The file is rewritten even when nothing changed, e.g. when removing an entry that is not
    // there.
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\n";
    return previous;
}

} // namespace sim
