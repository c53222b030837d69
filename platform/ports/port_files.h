// The two files of the COM numbering in the data folder: the user's map "ports.ini" and the
// numbers handed out to devices, "ports-assigned.ini".
#pragma once
#include "platform/lock_file.h"

#include <map>
#include <string>

namespace ports {

constexpr int kFirstCom = 1;
constexpr int kLastCom = 255;

// The user's map and the numbers handed out, in the data folder.
constexpr const char* kMapFile = "ports.ini";
constexpr const char* kAssignedFile = "ports-assigned.ini";

// "COM7" -> 7; 0 for anything that is not COM followed by 1..255.
int comNumber(const std::string& name);

// [Ports] of ports.ini: COM number -> device path. Lines that are not COMn=path are ignored.
std::map<int, std::string> readPortMap(const std::string& dataFolder);

// [Assigned] of ports-assigned.ini: COM number -> device key.
std::map<int, std::string> readAssignments(const std::string& dataFolder);
// Rewrites ports-assigned.ini; false when the folder cannot be written.
bool writeAssignments(const std::string& dataFolder, const std::map<int, std::string>& assigned);

// Holds the lock under which numbers are handed out, so that two programs of the user's (the
// program and quillon in another process) never give one number to two devices. The lock is a
// file of its own, the user's alone (see platform/lock_file.h), since ports-assigned.ini is
// replaced by rename. Held by another program of the user's, it is tried again for a short while
// and then given up: numbers are then handed out for the moment and not written, as when the lock
// is refused.
class AssignmentLock {
  public:
    explicit AssignmentLock(const std::string& dataFolder);

    // Whether numbers may be written: when the lock is held, or when it cannot be had at all (on
    // a file system without locks, in a folder that cannot be written), which stops nothing, as
    // before. Never while another program of the user's holds it, nor when what is at its name is
    // refused (another user's file or link, no regular file): then nothing is written.
    bool mayWrite() const {
        return lock_.status() == platform::LockFile::Status::Held ||
               (lock_.status() == platform::LockFile::Status::Unavailable && !lock_.refused());
    }
    // Why the lock is not held, for the user; empty when it is, or when the folder simply cannot
    // be written (which ports-assigned.ini could not be either).
    const std::string& problem() const { return problem_; }

    static constexpr const char* FileName = "ports.lock";

  private:
    platform::LockFile lock_;
    std::string problem_;
};

} // namespace ports
