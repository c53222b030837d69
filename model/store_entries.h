// The pieces the recovery store's text is made of (see stored_records.h): entry lines, the bytes
// they frame and the end marks after them; how each is written, and how each is read back at a
// given place of a text without looking further than the piece itself.
#pragma once

#include "model/file_identity.h"
#include "platform/numbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::string_view kMirelon = "<!--Mirelon";
inline constexpr std::string_view kEndTag = "</Tavo>";
inline constexpr std::string_view kRoot = "<Tavo ";
// The longest line a reader accepts: a longer one is no entry line.
inline constexpr size_t kMaxLine = 200;

enum class Kind { record, comment, saved };

// An entry line as read at a place of a text.
struct EntryLine {
    Kind kind = Kind::record;
    std::optional<vb::Date> received; // a record's (none for one of an older store) or a comment's
    uint64_t record = 0;              // a comment's: the key of its exposure's record
    FileIdentity written;             // a save's
    size_t length = 0;
    bool framed = false; // written with a check and an end mark
    uint64_t check = 0;
    size_t end = 0; // where the bytes start
};

// Which lines a reader takes: those this version writes (with a check and an end mark), or those
// of the versions before the end marks.
enum class Lines { framed, unframed };

std::optional<EntryLine> entryLineAt(std::string_view text, size_t pos, Lines lines);
// Whether text is the start of an entry line and nothing more: the program ended while it wrote it.
bool cutEntryLine(std::string_view text);

// An end mark as read at a place of a text.
struct EndMark {
    size_t at = 0;
    size_t length = 0;
    uint64_t check = 0;
    size_t end = 0;
};
std::optional<EndMark> endMarkAt(std::string_view text, size_t pos);
// The size of the end mark of an entry of that length.
size_t endMarkSize(size_t length);
// Whether the end mark of that length and check starts text (all of it, or what there is).
// Made without the heap: it is looked for behind every framed line of a store.
bool startsWithEndMark(std::string_view text, size_t length, uint64_t check, bool& complete);

uint64_t checkOf(std::string_view bytes);

// Whole entries as this version writes them.
std::string recordEntry(std::string_view record, std::optional<vb::Date> received);
std::string commentEntry(std::string_view comment, vb::Date received, uint64_t record);
std::string savedEntry(std::string_view path, const FileIdentity& written);

// A receive time to the whole millisecond.
vb::Date wholeMilliseconds(vb::Date t);
// "yyyy-mm-dd hh:mm:ss.fff" as the entry lines write it; none when the text is not that.
std::optional<vb::Date> parseStamp(std::string_view s);
// Sixteen hexadecimal digits, the whole text.
bool parseKey(std::string_view s, uint64_t& n);

} // namespace store
