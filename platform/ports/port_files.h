// The two files of the COM numbering in the data folder: the user's map "ports.ini" and the
// numbers handed out to devices, "ports-assigned.ini".
#pragma once
#include <map>
#include <string>

namespace ports {

constexpr int kFirstCom = 1;
constexpr int kLastCom = 255;

// "COM7" -> 7; 0 for anything that is not COM followed by 1..255.
int comNumber(const std::string& name);

// [Ports] of ports.ini: COM number -> device path. Lines that are not COMn=path are ignored.
std::map<int, std::string> readPortMap(const std::string& dataFolder);

// [Assigned] of ports-assigned.ini: COM number -> device key.
std::map<int, std::string> readAssignments(const std::string& dataFolder);
// Rewrites ports-assigned.ini; false when the folder cannot be written.
bool writeAssignments(const std::string& dataFolder, const std::map<int, std::string>& assigned);

// Holds an exclusive lock on ports-assigned.ini while numbers are handed out, so that two
// programs (or quillon and the program) never give one number to two devices.
class AssignmentLock {
  public:
    explicit AssignmentLock(const std::string& dataFolder);
    ~AssignmentLock();
    AssignmentLock(const AssignmentLock&) = delete;
    AssignmentLock& operator=(const AssignmentLock&) = delete;

  private:
    int fd_ = -1;
};

} // namespace ports
