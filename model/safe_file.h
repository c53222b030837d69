// Saving a file without ever losing the old one: the new bytes go to a temporary file in the same
// folder (".saving-" and six letters or digits), which is flushed to disk and only then renamed
// over the target. A crash, a full disk or an error while writing leaves the old file as it was.
// Errors are std::system_error whose text gives the step and the system's reason but no path: the
// caller names the file the user chose. A link at the name is followed as platform::writeTarget
// says; one it does not follow is a platform::RefusedLink, whose text names the link and its target,
// and what is there but no regular file (a pipe, a socket) is a platform::RefusedFile.
//
// A writer holds a lock on its temporary file for as long as it lives, and the lock goes with the
// process however it ends; so a temporary file nobody holds is what a killed save left behind.
// Every writer removes such files from its folder before it makes its own.
#pragma once

#include "model/file_identity.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class SafeFileWriter {
  public:
    // Creates the temporary file beside path; throws std::system_error when it cannot.
    explicit SafeFileWriter(std::string path);
    // Without a commit the temporary file is removed and the target is untouched.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Appends bytes; throws std::system_error on a write error (disk full, file too large...).
    void write(std::string_view bytes);
    // Flushes, syncs and renames over the target; throws std::system_error on failure.
    // beforeRename, when given, is told the identity of the file written, complete and on disk,
    // just before it takes the target's place.
    void commit(const std::function<void(const FileIdentity&)>& beforeRename = {});
    // After commit: the identity of the file written (taken before the rename, so a change
    // by another program right after it cannot slip in unnoticed).
    const std::optional<FileIdentity>& written() const { return written_; }

    const std::string& temporaryPath() const { return tmpPath_; }

  private:
    void flush();
    void discard() noexcept;

    std::string path_;
    std::string tmpPath_;
    std::string buffer_;
    int fd_ = -1;
    // A second descriptor of the temporary file: its lock stays while fd_ is closed to learn of
    // write errors, until the file has taken the target's place.
    int lockFd_ = -1;
    std::optional<FileIdentity> written_;
};

// Writes a whole text at once through a SafeFileWriter; the identity of the file written.
std::optional<FileIdentity> writeFileSafely(const std::string& path, std::string_view bytes);

// Removes from folder the temporary files of saves that were killed (see above); leaves those of
// saves under way. Errors are ignored: a file left behind is removed by a later save.
void removeLeftoverSaves(const std::string& folder);
// Whether path names such a temporary file: no log, and gone at the next save in its folder.
bool isSaveTemporary(const std::string& path);
