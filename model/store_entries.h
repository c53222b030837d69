// The pieces the recovery store's text is made of (see stored_records.h): entry lines, the bytes
// they frame and the end marks after them; how each is written, and how each is read at a place of
// a text, looking no further than the piece itself.
//
// Every entry line and end mark starts with the marker "<!--Mirelon", and nothing else in the text
// does: wherever the marker stands in the bytes of an entry it is written as ESC 'M', and ESC
// itself as ESC 'E' (ESC is the byte 0x1B). So a marker in the text is a piece the program wrote,
// whatever the records, comments and paths hold (whole entries of this very store among them), or
// damage: bytes near a marker (a flipped bit, a lost escape, an inserted one). A marker alone makes
// no entry: a line whose check holds must follow it, and an end mark of that line's own its bytes.
//
// A line carries two checks: Check over the entry's kind, its length and its bytes, Line over the
// line itself. A line whose Line holds says its fields (time, key, identity, length) as written; one
// whose Line fails says nothing at all. The end mark repeats the Line check, so it belongs to that
// line alone: bytes that hold a copy of a line cannot borrow another line's end mark.
//
// A save note also names the entries it was written behind (a chain of their Line checks, or zeros
// at the start), so a copy of a note written anywhere else by damage is no note.
#pragma once

#include "model/file_identity.h"
#include "platform/numbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::string_view kMarker = "<!--Mirelon";
inline constexpr char kEsc = '\x1B';
// The longest line a reader accepts: a longer one is no entry line.
inline constexpr size_t kMaxLine = 320;

enum class Kind { record, comment, saved };

// An entry line read at a place of a text, its Line check holding.
struct EntryLine {
    Kind kind = Kind::record;
    std::optional<vb::Date> received; // a record's (none when not known) or a comment's
    bool damaged = false;             // a record's: what was left of a damaged one
    uint64_t record = 0;              // a comment's: the key of its exposure's record
    FileIdentity written;             // a save's
    uint64_t after = 0;               // a save's: the chain of the entries before it, 0 for none
    size_t length = 0;                // of the bytes as they stand in the text (escaped)
    uint64_t check = 0;
    uint64_t lineCheck = 0;
    size_t end = 0; // where the bytes start
};

// Where the next marker at or after from stands; npos when there is none.
size_t findMarker(std::string_view text, size_t from);
// The entry line at pos; none when none stands there whole with its Line check holding.
std::optional<EntryLine> entryLineAt(std::string_view text, size_t pos);
// What an entry's check starts from: its kind (and whether a record was damaged) and its length.
uint64_t bytesSeed(Kind kind, bool damaged, size_t storedLength);
// The Line check an end mark standing whole at pos repeats; none when there is none.
std::optional<uint64_t> endMarkAt(std::string_view text, size_t pos);
// The end mark of the entry whose line has that Line check, and its size.
std::string endMark(uint64_t lineCheck);
inline constexpr size_t kEndMarkSize = 43;
// Whether the bytes at [line.end, line.end + line.length) pass the line's check.
bool bytesPass(std::string_view text, const EntryLine& line);

// The bytes of an entry as they stand in the text, and back. Unescaping keeps an ESC that is
// followed by neither 'M' nor 'E' (damage) as it stands.
std::string escaped(std::string_view bytes);
std::string unescaped(std::string_view stored);

// Whole entries as this version writes them: line, escaped bytes, end mark; appended to out, or
// on their own.
void appendRecord(std::string& out, std::string_view record, std::optional<vb::Date> received, bool damaged);
void appendComment(std::string& out, std::string_view comment, vb::Date received, uint64_t record);
void appendSaved(std::string& out, std::string_view path, const FileIdentity& written, uint64_t after);
// A damaged record (what was left of one) says so in its line.
std::string recordEntry(std::string_view record, std::optional<vb::Date> received, bool damaged = false);
std::string commentEntry(std::string_view comment, vb::Date received, uint64_t record);
std::string savedEntry(std::string_view path, const FileIdentity& written, uint64_t after);

// 64 bits of a text, the same on every machine and in every version; seed chains two texts.
uint64_t hash64(std::string_view bytes, uint64_t seed = 0);

// A receive time to the whole millisecond.
vb::Date wholeMilliseconds(vb::Date t);
// "yyyy-mm-dd hh:mm:ss.fff" as the entry lines write it; none when the text is not that.
std::optional<vb::Date> parseStamp(std::string_view s);
// The time of year, month, day, hours, minutes, seconds and milliseconds; none when they are no time.
std::optional<vb::Date> stampOf(const int (&fields)[7]);
// Decimal digits, the whole text, that fit in 64 bits.
bool parseDecimal(std::string_view s, uint64_t& n);
std::string stampText(vb::Date t);
// Sixteen upper-case hexadecimal digits, the whole text.
bool parseKey(std::string_view s, uint64_t& n);
std::string keyText(uint64_t key);

} // namespace store
