#include "model/stored_records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kPrefix = "<!--MirelonRecord Received=\"";
constexpr std::string_view kLength = "\" Length=\"";
constexpr std::string_view kEnd = "\"-->\r\n";
constexpr int64_t kMsPerDay = 86400000;
// The longest line a reader accepts: a longer one is no entry line.
constexpr size_t kMaxLine = 100;

vb::Date fromMilliseconds(int64_t ms) {
    return static_cast<double>(ms / kMsPerDay) + static_cast<double>(ms % kMsPerDay) / kMsPerDay;
}

int64_t toMilliseconds(vb::Date t) {
    return std::llround(t * kMsPerDay);
}

// "yyyy-mm-dd hh:mm:ss.fff" back to milliseconds; false when the text is not that.
bool parseStamp(std::string_view s, int64_t& ms) {
    int y, mo, d, h, mi, sec, f;
    char tail;
    const std::string text(s);
    if (s.size() != 23 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi,
                                      &sec, &f, &tail) != 7)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || y < 100 || h < 0 || mi < 0 ||
        sec < 0 || f < 0)
        return false;
    const double day = vb::DateSerial(y, mo, d);
    ms = static_cast<int64_t>(day) * kMsPerDay + ((h * 60 + mi) * 60 + sec) * int64_t{1000} + f;
    return true;
}

bool parseLength(std::string_view s, size_t& n) {
    if (s.empty() || s.size() > 12) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

struct EntryLine {
    std::optional<vb::Date> received;
    size_t length = 0;
    size_t end = 0; // where the record starts
};

// The entry line at pos, if there is one.
std::optional<EntryLine> entryLineAt(const std::string& text, size_t pos) {
    // Only the next few bytes are looked at, so text full of look-alikes is still read in one pass.
    const std::string_view line = std::string_view(text).substr(pos, kMaxLine);
    if (!line.starts_with(kPrefix)) return std::nullopt;
    const size_t lengthAt = line.find(kLength, kPrefix.size());
    if (lengthAt == std::string_view::npos) return std::nullopt;
    const size_t endAt = line.find(kEnd, lengthAt + kLength.size());
    if (endAt == std::string_view::npos) return std::nullopt;
    EntryLine entry;
    int64_t ms = 0;
    if (!parseStamp(line.substr(kPrefix.size(), lengthAt - kPrefix.size()), ms) ||
        !parseLength(line.substr(lengthAt + kLength.size(), endAt - lengthAt - kLength.size()), entry.length))
        return std::nullopt;
    entry.received = fromMilliseconds(ms);
    entry.end = pos + endAt + kEnd.size();
    return entry;
}

// Whether text is the start of an entry line and nothing more: the program ended while it wrote it.
bool cutEntryLine(std::string_view text) {
    return !text.empty() && text.size() < kMaxLine && text.find('\n') == std::string_view::npos &&
           kPrefix.starts_with(text.substr(0, kPrefix.size()));
}

// Where the first entry line at or after from (and before until) starts; else until, or the text's
// end when that comes first. Nothing past the line that starts before until is looked at.
size_t nextEntryLine(const std::string& text, size_t from, size_t until = std::string::npos) {
    until = std::min(until, text.size());
    const std::string_view near = std::string_view(text).substr(0, std::min(text.size(), until + kMaxLine));
    size_t next = near.find(kPrefix, from);
    while (next < until && !entryLineAt(text, next))
        next = near.find(kPrefix, next + 1);
    return std::min(next, until);
}

// Records one after the other, as stores held them before the entry lines: each piece up to a
// "</Tavo>" that holds "<Tavo " is a record (the end tag added again), the rest is no record.
void appendPieces(std::string_view text, std::optional<vb::Date> received, std::vector<StoredRecord>& out) {
    static constexpr std::string_view kEndTag = "</Tavo>";
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kEndTag, start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.find("<Tavo ") != std::string_view::npos)
            out.push_back({std::string(piece) + std::string(kEndTag), received});
        if (end == std::string_view::npos) break;
        start = end + kEndTag.size();
    }
}

} // namespace

vb::Date storedTime(vb::Date t) {
    return fromMilliseconds(toMilliseconds(t));
}

std::string storedRecordEntry(const std::string& record, vb::Date received) {
    const int64_t ms = toMilliseconds(received);
    const int64_t inDay = ms % kMsPerDay;
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d.%03d", static_cast<int>(inDay / 3600000),
                  static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return std::string(kPrefix) + vb::FormatDate(static_cast<double>(ms / kMsPerDay), "yyyy-mm-dd") + time +
           std::string(kLength) + std::to_string(record.size()) + std::string(kEnd) + record;
}

std::vector<StoredRecord> storedRecords(const std::string& text) {
    std::vector<StoredRecord> out;
    size_t pos = 0;
    while (pos < text.size()) {
        if (const auto line = entryLineAt(text, pos)) {
            // A whole record ends where the next entry line starts, or the text ends (perhaps in
            // the cut-off start of the next entry line).
            if (line->length <= text.size() - line->end) {
                const size_t end = line->end + line->length;
                // Only a line's length on: a long look ahead for every record would be quadratic.
                const size_t next = nextEntryLine(text, end, end + kMaxLine);
                if (next == end || cutEntryLine(std::string_view(text).substr(end, next - end))) {
                    out.push_back({text.substr(line->end, line->length), line->received});
                    pos = next;
                    continue;
                }
            }
            // Cut short by the end of the program while it was being written: what is there, up
            // to the records appended after the next start.
            const size_t next = nextEntryLine(text, line->end);
            appendPieces(std::string_view(text).substr(line->end, next - line->end), line->received, out);
            pos = next;
            continue;
        }
        // Text without an entry line (a store of an older version): up to the next entry line.
        const size_t end = nextEntryLine(text, pos + 1);
        appendPieces(std::string_view(text).substr(pos, end - pos), std::nullopt, out);
        pos = end;
    }
    return out;
}
