// The crash-recovery store: received records collected in memory and appended to a file, so an
// unclean exit loses at most what arrived since the last Save; plus the registry value "LastFile"
// naming the log file in use.
//
// Only a store of this version's layout, each entry whole, is ever appended to (see
// stored_records.h). Load rewrites any other file (of an earlier layout, damaged, cut short) as the
// entries it gave back, after keeping the file as it was beside it ("exposures.tmp.<time>.before-
// rewrite", never deleted by the program). A file not rewritten so (a rewrite that could not be
// written) is rewritten by the next Save or DropFirst first, or they fail. A file too large to be
// read is set aside whole ("exposures.tmp.<time>.too-large") and the store starts empty.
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
    void PutStr(const std::string& str);
    const std::string& GetStr() const { return buffer_; }
    // The buffer, which is left empty; the file is not touched.
    std::string TakeStr() { return std::exchange(buffer_, {}); }
    // Deletes the file, empties the buffer and forgets the last file path. A file the last Load could
    // not read (it threw) is left as it is, last file path and all, for the next start to offer.
    void Clear();
    // Appends the buffer to the file, synced to the disk, and empties it: 0, or -1 without a file
    // path. A write or sync error throws std::system_error, leaves the file as it was before this
    // call and keeps the buffer, to be written by a later Save.
    int32_t Save();
    // Replaces the buffer with the store's text (see above; a missing file reads as empty): 0, or
    // -1 without a file path. A read error throws std::system_error and keeps the buffer; a
    // rewrite that cannot be written is done by the next Save or DropFirst.
    int32_t Load();
    // Removes the file's first n bytes (records the user chose not to recover) and keeps what was
    // appended after them; with nothing left, and nothing in the buffer, it is Clear. Nothing for a
    // file the last Load could not read. n counts in
    // the text Load gave. The file is replaced whole, so a crash meanwhile leaves it as it was
    // before or after. 0, or -1 without a file path; a file error throws std::system_error and
    // leaves the file as it was.
    int32_t DropFirst(size_t n);
    // The chain of the entries of the store (the file's and the buffer's), for the note of a save to
    // name the entries it is written behind (see entriesChain).
    uint64_t storeChain() const { return chain_; }
    void SetLastFilePath(const std::string& path);
    std::string GetLastFilePath() const;
    static std::string ErrorText(int32_t val);

    // What the last Load found besides the text.
    struct LoadNote {
        enum class Kind {
            none,
            rewritten, // of an earlier layout or damaged: kept as keptAs and rewritten
            tooLarge,  // moved to keptAs, unread
        } kind = Kind::none;
        std::string keptAs;
        uint64_t size = 0; // the file's size
    };
    const LoadNote& loadNote() const { return note_; }
    // The largest store Load reads: of what the process may still take of memory, a quarter, and
    // 1 GiB at most.
    static uint64_t largestReadable();

  private:
    // The file's bytes as the store's text, and whether the file must be rewritten to be that.
    std::string storeText(std::string bytes, bool& rewrite);
    // Keeps the file's bytes beside it and writes text in its place; throws std::system_error.
    void rewrite(const std::string& bytes, const std::string& text);
    // Writes the rewrite Load could not write; throws std::system_error when it still cannot.
    void sealFile();
    // Whether the file may be of an earlier layout: the registry does not yet say this version
    // writes the folder's stores.
    bool earlierPossible() const;
    void markOwnLayout();

    platform::RegistryStore* registry_;
    // The file is not known to be whole entries of this version: it is rewritten before anything
    // is appended.
    bool sealPending_ = true;
    // The last Load could not read the file: its records were never offered.
    bool unread_ = false;
    uint64_t chain_ = 0;
    std::string buffer_;
    std::string file_;
    std::string regPath_;
    LoadNote note_;
};
