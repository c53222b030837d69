#include "model/store_entries.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace store {

namespace {

constexpr std::string_view kPrefix = "<!--MirelonRecord Received=\"";
// A record whose receive time is not known: one of a store of an earlier layout, written again.
constexpr std::string_view kUntimed = "<!--MirelonRecord Length=\"";
constexpr std::string_view kSaved = "<!--MirelonSaved Device=\"";
constexpr std::string_view kComment = "<!--MirelonComment Received=\"";
constexpr std::string_view kLength = "\" Length=\"";
constexpr std::string_view kRecord = "\" Record=\"";
constexpr std::string_view kCheck = "\" Check=\"";
constexpr std::string_view kEnd = "\"-->\r\n";
constexpr std::string_view kEndMark = "<!--MirelonEnd Length=\"";
constexpr int64_t kMsPerDay = 86400000;

vb::Date fromMilliseconds(int64_t ms) {
    return static_cast<double>(ms / kMsPerDay) + static_cast<double>(ms % kMsPerDay) / kMsPerDay;
}

int64_t toMilliseconds(vb::Date t) {
    return std::llround(t * kMsPerDay);
}

// The fields of a stamp written as this program writes it: digits where digits go. The same as the
// general reading below gives, without its cost for every line of a store full of look-alikes.
bool readPlainStamp(std::string_view s, int (&fields)[7]) {
    static constexpr std::string_view kShape = "0000-00-00 00:00:00.000";
    static constexpr int kWidths[7] = {4, 2, 2, 2, 2, 2, 3};
    if (s.size() != kShape.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (kShape[i] == '0' ? s[i] < '0' || s[i] > '9' : s[i] != kShape[i]) return false;
    size_t at = 0;
    for (int k = 0; k < 7; ++k) {
        fields[k] = 0;
        for (int i = 0; i < kWidths[k]; ++i)
            fields[k] = fields[k] * 10 + (s[at++] - '0');
        ++at; // the separator
    }
    return true;
}

// Decimal digits, the whole text, that fit in 64 bits.
bool parseNumber(std::string_view s, uint64_t& n) {
    if (s.empty() || s.size() > 20) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    return true;
}

bool parseLength(std::string_view s, size_t& n) {
    uint64_t v = 0;
    if (s.size() > 12 || !parseNumber(s, v)) return false;
    n = static_cast<size_t>(v);
    return true;
}

// Reads "number" then the given text from line at pos, moving pos past both.
bool readNumberThen(std::string_view line, size_t& pos, std::string_view then, uint64_t& n) {
    const size_t at = line.find(then, pos);
    if (at == std::string_view::npos || !parseNumber(line.substr(pos, at - pos), n)) return false;
    pos = at + then.size();
    return true;
}

// The line's last field, "n" or (with an end mark) "n" Check="sixteen hexadecimal digits".
bool readLengthAndCheck(std::string_view value, EntryLine& entry) {
    const size_t at = value.find(kCheck);
    entry.framed = at != std::string_view::npos;
    if (!entry.framed) return parseLength(value, entry.length);
    return parseLength(value.substr(0, at), entry.length) &&
           parseKey(value.substr(at + kCheck.size()), entry.check);
}

// The fields of a record's line after its prefix: the time and the length; a comment's line has
// the key of its record between them.
bool readTimedLine(std::string_view line, std::string_view prefix, EntryLine& entry, size_t& after) {
    const bool comment = prefix == kComment;
    const size_t lengthAt = line.find(kLength, prefix.size());
    if (lengthAt == std::string_view::npos) return false;
    const size_t endAt = line.find(kEnd, lengthAt + kLength.size());
    if (endAt == std::string_view::npos) return false;
    const size_t stampEnd = comment ? line.find(kRecord, prefix.size()) : lengthAt;
    if (stampEnd > lengthAt) return false;
    const auto received = parseStamp(line.substr(prefix.size(), stampEnd - prefix.size()));
    if (!received ||
        !readLengthAndCheck(line.substr(lengthAt + kLength.size(), endAt - lengthAt - kLength.size()), entry))
        return false;
    if (comment &&
        !parseKey(line.substr(stampEnd + kRecord.size(), lengthAt - stampEnd - kRecord.size()), entry.record))
        return false;
    entry.kind = comment ? Kind::comment : Kind::record;
    entry.received = received;
    after = endAt + kEnd.size();
    return true;
}

// A record's line without a time: only the length and the check.
bool readUntimedLine(std::string_view line, EntryLine& entry, size_t& after) {
    const size_t endAt = line.find(kEnd, kUntimed.size());
    if (endAt == std::string_view::npos ||
        !readLengthAndCheck(line.substr(kUntimed.size(), endAt - kUntimed.size()), entry) || !entry.framed)
        return false;
    entry.kind = Kind::record;
    after = endAt + kEnd.size();
    return true;
}

// The fields of a save's note after its prefix: the file's identity and the path's length.
bool readSavedLine(std::string_view line, EntryLine& entry, size_t& after) {
    uint64_t device = 0, inode = 0, size = 0, seconds = 0, nanoseconds = 0;
    size_t pos = kSaved.size();
    if (!readNumberThen(line, pos, "\" Inode=\"", device) ||
        !readNumberThen(line, pos, "\" Size=\"", inode) ||
        !readNumberThen(line, pos, "\" Modified=\"", size) || !readNumberThen(line, pos, ".", seconds) ||
        !readNumberThen(line, pos, kLength, nanoseconds))
        return false;
    const size_t endAt = line.find(kEnd, pos);
    if (endAt == std::string_view::npos || !readLengthAndCheck(line.substr(pos, endAt - pos), entry) ||
        entry.length > kMaxLine * 100)
        return false;
    entry.kind = Kind::saved;
    entry.written = {device, inode, static_cast<int64_t>(size), static_cast<int64_t>(seconds),
                     static_cast<int64_t>(nanoseconds)};
    after = endAt + kEnd.size();
    return true;
}

std::string keyText(uint64_t key) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(key));
    return text;
}

// The end mark of an entry with that length and check, made without the heap.
class MarkText {
  public:
    MarkText(size_t length, uint64_t check) {
        put(kEndMark);
        size_ = static_cast<size_t>(std::to_chars(text_ + size_, text_ + sizeof text_, length).ptr - text_);
        put(kCheck);
        for (int shift = 60; shift >= 0; shift -= 4)
            text_[size_++] = "0123456789ABCDEF"[(check >> shift) & 0xF];
        put(kEnd);
    }
    std::string_view view() const { return {text_, size_}; }

  private:
    void put(std::string_view part) {
        part.copy(text_ + size_, part.size());
        size_ += part.size();
    }
    char text_[80]; // the parts, the digits of a length of up to 20 and those of the check
    size_t size_ = 0;
};

// The end of an entry's line from its length on, the bytes, and the end mark.
std::string framed(std::string_view bytes) {
    const uint64_t check = checkOf(bytes);
    std::string out;
    out.reserve(bytes.size() + 2 * 64);
    out.append(kLength)
        .append(std::to_string(bytes.size()))
        .append(kCheck)
        .append(keyText(check))
        .append(kEnd);
    out.append(bytes).append(MarkText(bytes.size(), check).view());
    return out;
}

// An entry of bytes received at a time: its line (with more fields before the length when given),
// then the bytes.
std::string timedEntry(std::string_view prefix, std::string_view bytes, vb::Date received,
                       const std::string& fields = {}) {
    const int64_t ms = toMilliseconds(received);
    // Days before the calendar's day 0 too, as recovery may write again what it read.
    const int64_t day = ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
    const int64_t inDay = ms - day * kMsPerDay;
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d.%03d", static_cast<int>(inDay / 3600000),
                  static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return std::string(prefix) + vb::FormatDate(static_cast<double>(day), "yyyy-mm-dd") + time + fields +
           framed(bytes);
}

} // namespace

std::optional<vb::Date> parseStamp(std::string_view s) {
    int fields[7];
    char tail;
    if (!readPlainStamp(s, fields)) {
        const std::string text(s);
        if (s.size() != 23 ||
            std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &fields[0], &fields[1], &fields[2],
                        &fields[3], &fields[4], &fields[5], &fields[6], &tail) != 7)
            return std::nullopt;
    }
    const auto [y, mo, d, h, mi, sec, f] = fields;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || y < 100 || h < 0 || mi < 0 ||
        sec < 0 || f < 0)
        return std::nullopt;
    const double day = vb::DateSerial(y, mo, d);
    return fromMilliseconds(static_cast<int64_t>(day) * kMsPerDay +
                            ((h * 60 + mi) * 60 + sec) * int64_t{1000} + f);
}

bool parseKey(std::string_view s, uint64_t& n) {
    if (s.size() != 16) return false;
    n = 0;
    for (char c : s) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        n = n * 16 + static_cast<uint64_t>(d);
    }
    return true;
}

std::optional<EntryLine> entryLineAt(std::string_view text, size_t pos, Lines lines) {
    // Only the next few bytes are looked at, so text full of look-alikes is still read in one pass.
    const std::string_view line = text.substr(pos, kMaxLine);
    EntryLine entry;
    size_t after = 0;
    bool read = false;
    if (line.starts_with(kPrefix))
        read = readTimedLine(line, kPrefix, entry, after);
    else if (line.starts_with(kComment))
        read = readTimedLine(line, kComment, entry, after);
    else if (line.starts_with(kSaved))
        read = readSavedLine(line, entry, after);
    else if (line.starts_with(kUntimed))
        read = readUntimedLine(line, entry, after);
    if (!read || entry.framed != (lines == Lines::framed)) return std::nullopt;
    entry.end = pos + after;
    return entry;
}

bool cutEntryLine(std::string_view text) {
    return !text.empty() && text.size() < kMaxLine && text.find('\n') == std::string_view::npos &&
           kMirelon.starts_with(text.substr(0, kMirelon.size()));
}

std::optional<EndMark> endMarkAt(std::string_view text, size_t pos) {
    const std::string_view mark = text.substr(pos, kMaxLine);
    if (!mark.starts_with(kEndMark)) return std::nullopt;
    const size_t checkAt = mark.find(kCheck, kEndMark.size());
    if (checkAt == std::string_view::npos) return std::nullopt;
    EndMark m;
    const size_t keyAt = checkAt + kCheck.size();
    if (!parseLength(mark.substr(kEndMark.size(), checkAt - kEndMark.size()), m.length) ||
        !parseKey(mark.substr(keyAt, 16), m.check) || mark.substr(keyAt + 16, kEnd.size()) != kEnd)
        return std::nullopt;
    m.at = pos;
    m.end = pos + keyAt + 16 + kEnd.size();
    return m;
}

size_t endMarkSize(size_t length) {
    return MarkText(length, 0).view().size();
}

bool startsWithEndMark(std::string_view text, size_t length, uint64_t check, bool& complete) {
    const MarkText mark(length, check);
    const std::string_view there = text.substr(0, mark.view().size());
    complete = there.size() == mark.view().size();
    return mark.view().starts_with(there);
}

uint64_t checkOf(std::string_view bytes) {
    // 64-bit FNV-1a: the same on every machine and in every version.
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string recordEntry(std::string_view record, std::optional<vb::Date> received) {
    // The line's first field is its length: framed() writes it after a field before it.
    if (!received) return "<!--MirelonRecord " + framed(record).substr(2);
    return timedEntry(kPrefix, record, *received);
}

std::string commentEntry(std::string_view comment, vb::Date received, uint64_t record) {
    return timedEntry(kComment, comment, received, std::string(kRecord) + keyText(record));
}

std::string savedEntry(std::string_view path, const FileIdentity& written) {
    // Unsigned, as the reader takes them: whatever a note held is written back the same.
    char line[kMaxLine];
    std::snprintf(line, sizeof line, "%llu\" Inode=\"%llu\" Size=\"%llu\" Modified=\"%llu.%09llu",
                  static_cast<unsigned long long>(written.device),
                  static_cast<unsigned long long>(written.inode),
                  static_cast<unsigned long long>(written.size),
                  static_cast<unsigned long long>(written.modifiedSeconds),
                  static_cast<unsigned long long>(written.modifiedNanoseconds));
    return std::string(kSaved) + line + framed(path);
}

vb::Date wholeMilliseconds(vb::Date t) {
    return fromMilliseconds(toMilliseconds(t));
}

} // namespace store
