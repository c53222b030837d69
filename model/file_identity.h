// What tells one version of a file from another without reading it: the file itself (device and
// inode: a save by rename makes a new one), its size and its modification time to the nanosecond.
// A log compares it before a save to learn whether another program changed its file meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (links followed); nullopt when there is none.
std::optional<FileIdentity> fileIdentityOf(const std::string& path);
// The identity of an open file.
std::optional<FileIdentity> fileIdentityOf(int fd);
