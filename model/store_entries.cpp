/*
 * Writes and reads the entries of a store text. Each entry is a header line that starts with
 * kMarker and holds a kind word, its fields, the stored length, a check of the stored bytes and a
 * check of the line itself; the stored bytes follow, escaped where they hold the marker or the
 * escape character, then an end mark that repeats the line check. appendEntry builds every entry;
 * entryLineAt validates a header line, bytesPass the bytes after it and endMarkAt the end mark,
 * and unescaped restores the bytes. Stamps are fixed-width text in whole milliseconds, and keys
 * are sixteen uppercase hex digits.
 */
#include "model/store_entries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace store {

namespace {

constexpr std::string_view kRecordWord = "Record";
constexpr std::string_view kCommentWord = "Comment";
constexpr std::string_view kSavedWord = "Saved";
constexpr std::string_view kEndWord = "End";
constexpr std::string_view kClose = "-->\r\n";
constexpr std::string_view kLineField = " Line=\"";
// A line's own check and its close: ` Line="<16 digits>"-->` CR LF.
constexpr size_t kLineTail = kLineField.size() + 16 + 1 + kClose.size();
// Milliseconds in a day; a vb::Date counts days, with the time of day as the fraction.
constexpr int64_t kMsPerDay = 86400000;

// Whole days and the remainder are converted apart, so the day count stays exact: 129600000 ms
// gives 1 + 0.5 = 1.5. Both parts truncate toward zero, so -43200000 gives -0.5.
vb::Date fromMilliseconds(int64_t ms) {
    return static_cast<double>(ms / kMsPerDay) + static_cast<double>(ms % kMsPerDay) / kMsPerDay;
}

int64_t toMilliseconds(vb::Date t) {
    // Rounds to the nearest millisecond, with halves going away from zero.
    return std::llround(t * kMsPerDay);
}

} // namespace

// Accepts only 1 to 20 ASCII digits whose value fits in 64 bits; on failure n may hold a partial
// value.
bool parseDecimal(std::string_view s, uint64_t& n) {
    if (s.empty() || s.size() > 20) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Overflow is tested before multiplying: "18446744073709551616", one past the largest
        // value, is refused at its last digit.
        if (n > (UINT64_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    return true;
}

namespace {

// The ` Name="value"` pairs of a line's body after its kind word, in the order written.
struct Fields {
    // Holds at most eight pairs; readFields refuses a ninth.
    std::array<std::pair<std::string_view, std::string_view>, 8> pairs;
    size_t count = 0;
};

// Each pair must open with one space; the name runs to the next =" and the value to the next
// quote, so a value holds no quote. Anything else, or running out of pairs, refuses the whole
// line.
bool readFields(std::string_view body, size_t pos, Fields& f) {
    while (pos < body.size()) {
        if (body[pos] != ' ' || f.count == f.pairs.size()) return false;
        const size_t eq = body.find("=\"", pos + 1);
        if (eq == std::string_view::npos) return false;
        const size_t close = body.find('"', eq + 2);
        if (close == std::string_view::npos) return false;
        const std::string_view name = body.substr(pos + 1, eq - pos - 1);
        f.pairs[f.count++] = {name, body.substr(eq + 2, close - eq - 2)};
        pos = close + 1;
    }
    return true;
}

// The fields' names must be exactly these, in this order.
bool named(const Fields& f, std::initializer_list<std::string_view> names) {
    if (f.count != names.size()) return false;
    size_t i = 0;
    for (std::string_view n : names)
        if (f.pairs[i++].first != n) return false;
    return true;
}

// Length and Check are taken by position, as the last two fields; a length above 2^40 is refused.
bool readLengthAndCheck(const Fields& f, EntryLine& e) {
    uint64_t length = 0;
    if (!parseDecimal(f.pairs[f.count - 2].second, length) || length > (uint64_t{1} << 40)) return false;
    e.length = static_cast<size_t>(length);
    return parseKey(f.pairs[f.count - 1].second, e.check);
}

bool readKind(std::string_view word, const Fields& f, EntryLine& e) {
    if (word == kRecordWord) {
        e.kind = Kind::record;
        size_t i = 0;
        // Received and Damaged are optional but, when present, come first in that order, and
        // Damaged must be "1"; exactly Length and Check must follow. Example: Record Length="5"
        // Check=... leaves i at 0.
        if (f.pairs[i].first == "Received" && !(e.received = parseStamp(f.pairs[i++].second))) return false;
        if (f.pairs[i].first == "Damaged") {
            if (f.pairs[i++].second != "1") return false;
            e.damaged = true;
        }
        return f.count == i + 2 && f.pairs[i].first == "Length" && f.pairs[i + 1].first == "Check" &&
               readLengthAndCheck(f, e);
    }
    if (word == kCommentWord) {
        e.kind = Kind::comment;
        // A comment needs all four fields in this order; its Record value is read as a key.
        if (!named(f, {"Received", "Record", "Length", "Check"})) return false;
        e.received = parseStamp(f.pairs[0].second);
        return e.received && parseKey(f.pairs[1].second, e.record) && readLengthAndCheck(f, e);
    }
    if (word == kSavedWord) {
        e.kind = Kind::saved;
        if (!named(f, {"Device", "Inode", "Size", "Modified", "After", "Length", "Check"})) return false;
        // Modified must be seconds, a dot and nanoseconds, both decimal; the unsigned values are
        // then cast to signed fields.
        const std::string_view modified = f.pairs[3].second;
        const size_t dot = modified.find('.');
        uint64_t device = 0, inode = 0, size = 0, seconds = 0, nanoseconds = 0;
        if (dot == std::string_view::npos || !parseDecimal(f.pairs[0].second, device) ||
            !parseDecimal(f.pairs[1].second, inode) || !parseDecimal(f.pairs[2].second, size) ||
            !parseDecimal(modified.substr(0, dot), seconds) ||
            !parseDecimal(modified.substr(dot + 1), nanoseconds) || !parseKey(f.pairs[4].second, e.after))
            return false;
        e.written = {device, inode, static_cast<int64_t>(size), static_cast<int64_t>(seconds),
                     static_cast<int64_t>(nanoseconds)};
        return readLengthAndCheck(f, e);
    }
    return false;
}

// bytesSeed picks a kind's word by its Kind value, so this order fixes the seed of each kind.
const std::string_view kKindWords[] = {kRecordWord, kCommentWord, kSavedWord};
constexpr std::string_view kDamagedField = " Damaged=\"1\"";
constexpr std::string_view kLengthField = " Length=\"";

// An entry appended to out: its line (the marker, the kind word and its fields: head), then the
// length, the checks, the escaped bytes and the end mark. Bytes that need no escape (nearly every
// record) are copied once, straight into out.
void appendEntry(std::string& out, Kind kind, bool damaged, std::string_view head, std::string_view bytes) {
    std::string escapedBytes;
    std::string_view stored = bytes;
    // Only bytes that hold the escape character or the marker are escaped; Length and the check
    // then cover the stored form, so bytesPass needs no unescaping.
    if (bytes.find(kEsc) != std::string_view::npos || findMarker(bytes, 0) != std::string_view::npos) {
        escapedBytes = escaped(bytes);
        stored = escapedBytes;
    }
    // The seed ties the check to kind, damaged flag and length, so the same bytes under another
    // header fail.
    const uint64_t check = hash64(stored, bytesSeed(kind, damaged, stored.size()));
    const size_t lineAt = out.size();
    out.reserve(out.size() + stored.size() + head.size() + 180);
    out.append(kMarker).append(head).append(kLengthField).append(std::to_string(stored.size())).append("\"");
    out.append(" Check=\"").append(keyText(check)).append("\"");
    // The line check covers everything from the marker through the Check field, the same span
    // entryLineAt hashes before the Line field.
    const uint64_t line = hash64(std::string_view(out).substr(lineAt));
    out.append(kLineField).append(keyText(line)).append("\"").append(kClose);
    // The end mark repeats the line check, so endMarkAt's result can be matched to its header.
    out.append(stored).append(endMark(line));
}

// Callers pass 11, 27 and 31; a shift of 0 would make the right shift 64, which C++ leaves
// undefined.
uint64_t rotl(uint64_t v, int s) {
    return (v << s) | (v >> (64 - s));
}

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                   kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;

uint64_t word(const char* p) {
    // Little-endian on every machine, so a store reads the same wherever it was written.
    uint64_t v = 0;
    // Bytes 01 02 ... 08 give 0x0807060504030201: the last byte is shifted in first and ends
    // highest.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

} // namespace

size_t findMarker(std::string_view text, size_t from) {
    // A start at or past the end finds nothing; a found offset counts from the start of text, not
    // from from.
    if (from >= text.size()) return std::string_view::npos;
    const void* at = ::memmem(text.data() + from, text.size() - from, kMarker.data(), kMarker.size());
    return at == nullptr ? std::string_view::npos
                         : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// The length is folded in at the start; eight-byte words are mixed first, then the up to seven
// bytes left one at a time, and the closing xor-shifts and multiplies mix high and low bits.
uint64_t hash64(std::string_view bytes, uint64_t seed) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    uint64_t h = seed + kP5 + static_cast<uint64_t>(bytes.size());
    for (; end - p >= 8; p += 8) {
        h ^= rotl(word(p) * kP2, 31) * kP1;
        h = rotl(h, 27) * kP1 + kP4;
    }
    for (; p < end; ++p) {
        h ^= static_cast<unsigned char>(*p) * kP5;
        h = rotl(h, 11) * kP1;
    }
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

// Hashes the text Word[ Damaged="1"] Length="n", for example Record Length="12" for a twelve-byte
// undamaged record; the longest such text stays under the 64-byte buffer.
uint64_t bytesSeed(Kind kind, bool damaged, size_t storedLength) {
    // Made without the heap: it is worked out for every line of a store.
    char fields[64];
    const std::string_view word = kKindWords[static_cast<int>(kind)];
    char* at = std::copy(word.begin(), word.end(), fields);
    if (damaged) at = std::copy(kDamagedField.begin(), kDamagedField.end(), at);
    at = std::copy(kLengthField.begin(), kLengthField.end(), at);
    at = std::to_chars(at, fields + sizeof fields - 1, storedLength).ptr;
    *at++ = '"';
    return hash64(std::string_view(fields, static_cast<size_t>(at - fields)));
}

// Checks, in order: the marker at pos, a line break within kMaxLine bytes, the close, the Line
// field at its fixed place before the close, the line check, then the fields. Any failure gives
// nullopt.
std::optional<EntryLine> entryLineAt(std::string_view text, size_t pos) {
    // Only the next few bytes are looked at, so a text full of markers is still read in one pass; a
    // line ends at its first line break.
    const std::string_view line = text.substr(pos, kMaxLine);
    const size_t breakAt = line.find('\n');
    // The minimum length keeps lineAt below from wrapping around.
    if (!line.starts_with(kMarker) || breakAt == std::string_view::npos || breakAt + 1 < kLineTail + 12 ||
        line.substr(breakAt + 1 - kClose.size(), kClose.size()) != kClose)
        return std::nullopt;
    // Where the Line field must start: a line whose break is at 99 gives 100 - 29 = 71.
    const size_t lineAt = breakAt + 1 - kLineTail;
    EntryLine e;
    // The hash is checked before the fields are parsed, so a damaged line costs no parsing.
    if (line.substr(lineAt, kLineField.size()) != kLineField || line[breakAt - kClose.size()] != '"' ||
        !parseKey(line.substr(lineAt + kLineField.size(), 16), e.lineCheck) ||
        hash64(line.substr(0, lineAt)) != e.lineCheck)
        return std::nullopt;
    const std::string_view body = line.substr(kMarker.size(), lineAt - kMarker.size());
    const size_t space = body.find(' ');
    Fields f;
    if (space == std::string_view::npos || !readFields(body, space, f) || f.count < 2 ||
        !readKind(body.substr(0, space), f, e))
        return std::nullopt;
    // end is just past the line break, where the stored bytes begin; bytesPass reads from there.
    e.end = pos + breakAt + 1;
    return e;
}

// Returns the line check the end mark holds, to compare with its entry's lineCheck; the mark must
// fill exactly kEndMarkSize bytes.
std::optional<uint64_t> endMarkAt(std::string_view text, size_t pos) {
    static const std::string head = std::string(kMarker).append(kEndWord).append(kLineField);
    static constexpr std::string_view tail = "\"-->\r\n";
    static_assert(kMarker.size() + kEndWord.size() + kLineField.size() + 16 + tail.size() == kEndMarkSize);
    const std::string_view mark = text.substr(pos, kEndMarkSize);
    uint64_t line = 0;
    if (!mark.starts_with(head) || !mark.ends_with(tail) || !parseKey(mark.substr(head.size(), 16), line))
        return std::nullopt;
    return line;
}

std::string endMark(uint64_t lineCheck) {
    return std::string(kMarker)
        .append(kEndWord)
        .append(kLineField)
        .append(keyText(lineCheck))
        .append("\"")
        .append(kClose);
}

bool bytesPass(std::string_view text, const EntryLine& line) {
    // The length must fit in what follows end, and min keeps an end past the text from
    // underflowing. Example: a text of 100 bytes, end 80 and length 25 fails, since only 20 bytes
    // remain.
    return line.length <= text.size() - std::min(line.end, text.size()) &&
           hash64(text.substr(line.end, line.length), bytesSeed(line.kind, line.damaged, line.length)) ==
               line.check;
}

// Walks the next escape character and the next marker together, and writes ESC E for the one or
// ESC M for the other, whichever comes first.
std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 16);
    size_t from = 0;
    size_t esc = bytes.find(kEsc), marker = findMarker(bytes, 0);
    while (esc != std::string_view::npos || marker != std::string_view::npos) {
        if (esc < marker) {
            out.append(bytes, from, esc - from).append({kEsc, 'E'});
            from = esc + 1;
            esc = bytes.find(kEsc, from);
        } else {
            out.append(bytes, from, marker - from).append({kEsc, 'M'});
            from = marker + kMarker.size();
            marker = findMarker(bytes, from);
            // An escape character inside the replaced marker was consumed with it, so its search
            // restarts past the marker.
            if (esc < from) esc = bytes.find(kEsc, from);
        }
    }
    return out.append(bytes, from);
}

// ESC followed by M or E is decoded; any other ESC, including a last one with nothing after it, is
// copied as it stands.
std::string unescaped(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    size_t from = 0;
    for (size_t at = stored.find(kEsc); at != std::string_view::npos; at = stored.find(kEsc, from)) {
        const char next = at + 1 < stored.size() ? stored[at + 1] : '\0';
        if (next != 'M' && next != 'E') {
            out.append(stored, from, at + 1 - from);
            from = at + 1;
            continue;
        }
        out.append(stored, from, at - from);
        if (next == 'M')
            out.append(kMarker);
        else
            out += kEsc;
        from = at + 2;
    }
    return out.append(stored, from);
}

void appendRecord(std::string& out, std::string_view record, std::optional<vb::Date> received, bool damaged) {
    std::string head(kRecordWord);
    // Received and Damaged are written in the order readKind expects.
    if (received) head.append(" Received=\"").append(stampText(*received)).append("\"");
    if (damaged) head.append(kDamagedField);
    appendEntry(out, Kind::record, damaged, head, record);
}

void appendComment(std::string& out, std::string_view comment, vb::Date received, uint64_t record) {
    appendEntry(out, Kind::comment, false,
                std::string(kCommentWord) + " Received=\"" + stampText(received) + "\" Record=\"" +
                    keyText(record) + "\"",
                comment);
}

void appendSaved(std::string& out, std::string_view path, const FileIdentity& written, uint64_t after) {
    // Unsigned, as the reader takes them: whatever a note held is written back the same.
    char fields[kMaxLine];
    // The fields go into a kMaxLine buffer; the path itself is stored as the entry's bytes.
    std::snprintf(fields, sizeof fields,
                  "%s Device=\"%llu\" Inode=\"%llu\" Size=\"%llu\" Modified=\"%llu.%09llu\" After=\"%s\"",
                  std::string(kSavedWord).c_str(), static_cast<unsigned long long>(written.device),
                  static_cast<unsigned long long>(written.inode),
                  static_cast<unsigned long long>(written.size),
                  static_cast<unsigned long long>(written.modifiedSeconds),
                  static_cast<unsigned long long>(written.modifiedNanoseconds), keyText(after).c_str());
    appendEntry(out, Kind::saved, false, fields, path);
}

std::string recordEntry(std::string_view record, std::optional<vb::Date> received, bool damaged) {
    std::string out;
    appendRecord(out, record, received, damaged);
    return out;
}

std::string commentEntry(std::string_view comment, vb::Date received, uint64_t record) {
    std::string out;
    appendComment(out, comment, received, record);
    return out;
}

std::string savedEntry(std::string_view path, const FileIdentity& written, uint64_t after) {
    std::string out;
    appendSaved(out, path, written, after);
    return out;
}

// Rounds t to whole milliseconds, the precision stampText writes.
vb::Date wholeMilliseconds(vb::Date t) {
    return fromMilliseconds(toMilliseconds(t));
}

std::optional<vb::Date> stampOf(const int (&fields)[7]) {
    const auto [y, mo, d, h, mi, sec, f] = fields;
    // February allows 29 here; the leap-year rule below refuses a 29th in other years.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || sec > 59 || y < 100 ||
        h < 0 || mi < 0 || sec < 0 || f < 0)
        return std::nullopt;
    // A year divisible by 100 is a leap year only when it is also divisible by 400.
    if (mo == 2 && d == 29 && (y % 4 != 0 || (y % 100 == 0 && y % 400 != 0))) return std::nullopt;
    const double day = vb::DateSerial(y, mo, d);
    // f is not bounded here; parseStamp gives at most 999.
    return fromMilliseconds(static_cast<int64_t>(day) * kMsPerDay +
                            ((h * 60 + mi) * 60 + sec) * int64_t{1000} + f);
}

std::optional<vb::Date> parseStamp(std::string_view s) {
    static constexpr std::string_view kShape = "0000-00-00 00:00:00.000";
    static constexpr int kWidths[7] = {4, 2, 2, 2, 2, 2, 3};
    if (s.size() != kShape.size()) return std::nullopt;
    // Every place marked 0 in kShape must be a digit, and every other place must equal the shape's
    // character.
    for (size_t i = 0; i < s.size(); ++i)
        if (kShape[i] == '0' ? s[i] < '0' || s[i] > '9' : s[i] != kShape[i]) return std::nullopt;
    int fields[7];
    size_t at = 0;
    for (int k = 0; k < 7; ++k) {
        fields[k] = 0;
        for (int i = 0; i < kWidths[k]; ++i)
            fields[k] = fields[k] * 10 + (s[at++] - '0');
        ++at; // the separator
    }
    return stampOf(fields);
}

std::string stampText(vb::Date t) {
    const int64_t ms = toMilliseconds(t);
    // Days before the calendar's day 0 too, as recovery may write again what it read.
    const int64_t day = ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
    // Example: ms = -1 gives day -1 and inDay 86399999, written as 23:59:59.999.
    const int64_t inDay = ms - day * kMsPerDay;
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d.%03d", static_cast<int>(inDay / 3600000),
                  static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return vb::FormatDate(static_cast<double>(day), "yyyy-mm-dd") + time;
}

// Takes exactly 16 uppercase hex digits; lowercase is refused, and n is left as it was on failure.
bool parseKey(std::string_view s, uint64_t& n) {
    // A table and no branch per digit: three keys are read for every entry of a store.
    static constexpr auto kDigit = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            t[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        return t;
    }();
    if (s.size() != 16) return false;
    uint64_t v = 0;
    int bad = 0;
    for (char c : s) {
        const int8_t d = kDigit[static_cast<unsigned char>(c)];
        // Any refused character has -1 in the table, which makes bad negative.
        bad |= d;
        v = v << 4 | static_cast<uint64_t>(d & 0xF);
    }
    if (bad < 0) return false;
    n = v;
    return true;
}

std::string keyText(uint64_t key) {
    char text[24];
    // Zero-padded uppercase, the form parseKey accepts: 255 gives 00000000000000FF.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(key));
    return text;
}

} // namespace store
