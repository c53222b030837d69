// The crash-recovery store: received records collected in memory and appended to a file, so an
// unclean exit loses at most what arrived since the last Save; plus the registry value "LastFile"
// naming the log file in use.
//
// Only a store of this version's layout, each entry whole, is ever appended to (see
// stored_records.h): Load replaces any other file whole by its sealed text. A file not sealed so
// (not read in this run, a seal that could not be written, a write cut short and not cut back) is
// sealed by the next Save or DropFirst first, or they fail.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace platform {
class RegistryStore;
}

class clsTempFile {
  public:
    // The registry store may be null: then nothing is remembered (as with an empty key).
    explicit clsTempFile(platform::RegistryStore* registry = nullptr) : registry_(registry) {}

    int32_t Size() const { return static_cast<int32_t>(buffer_.size()); }
    const std::string& file() const { return file_; }

    // Binds the store to a file and a registry key; touches neither.
    void Init(const std::string& file, const std::string& RegPath);
    void PutStr(const std::string& str) { buffer_ += str; }
    const std::string& GetStr() const { return buffer_; }
    // The buffer, which is left empty; the file is not touched.
    std::string TakeStr() { return std::exchange(buffer_, {}); }
    // Deletes the file, empties the buffer and forgets the last file path.
    void Clear();
    // Appends the buffer to the file and empties it: 0, or -1 without a file path. A write error
    // throws std::system_error, leaves the file as it was before this call and keeps the buffer.
    int32_t Save();
    // Replaces the buffer with the file's bytes (a missing file reads as empty), sealed when they
    // are not this version's entries each whole (see sealedStore; the file is then replaced by
    // them, as saves replace a file): 0, or -1 without a file path. A read error throws std::system_error and
    // keeps the buffer; a sealed text that cannot be written is written by the next Save or DropFirst.
    int32_t Load();
    // Removes the file's first n bytes (records the user chose not to recover) and keeps what was
    // appended after them; with nothing left, and nothing in the buffer, it is Clear. n counts in
    // the text Load gave. The file is replaced whole, so a crash meanwhile leaves it as it was
    // before or after. 0, or -1 without a file path; a file error throws std::system_error and
    // leaves the file as it was.
    int32_t DropFirst(size_t n);
    void SetLastFilePath(const std::string& path);
    std::string GetLastFilePath() const;
    static std::string ErrorText(int32_t val);

  private:
    // The file's bytes as Load gives them: sealed unless they are whole entries of this version.
    std::string sealedFileBytes() const;
    // Writes the sealed text Load could not write; throws std::system_error when it still cannot.
    void sealFile();

    platform::RegistryStore* registry_;
    // The file is not known to be whole entries of this version: it is sealed before anything is
    // appended.
    bool sealPending_ = true;
    std::string buffer_;
    std::string file_;
    std::string regPath_;
};
