// Stores of the layouts before this version's, read as the versions that wrote them read them:
// records one after the other (split after each "</Tavo>"), entries whose line has no check and no
// end mark, and entries framed by a line with a check and an end mark that repeats length and
// check, perhaps appended to a store of records one after the other. They are read once, when the
// program first meets such a store, and written again in this version's layout.
//
// How an earlier store is read, and its limits, are those of the version that wrote the framed
// entries: see the comments below. Its bytes were not escaped, so what a record holds can look like
// an entry line; those versions decided by where lines stand and what follows them.
#include "model/store_migration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <variant>

namespace {

constexpr std::string_view kMirelon = "<!--Mirelon";
constexpr std::string_view kPrefix = "<!--MirelonRecord Received=\"";
// A record whose receive time is not known: written by the version that first rewrote stores of
// the oldest layouts in its own.
constexpr std::string_view kUntimed = "<!--MirelonRecord Length=\"";
constexpr std::string_view kSaved = "<!--MirelonSaved Device=\"";
constexpr std::string_view kComment = "<!--MirelonComment Received=\"";
constexpr std::string_view kLength = "\" Length=\"";
constexpr std::string_view kRecord = "\" Record=\"";
constexpr std::string_view kCheck = "\" Check=\"";
constexpr std::string_view kEnd = "\"-->\r\n";
constexpr std::string_view kEndMark = "<!--MirelonEnd Length=\"";
constexpr std::string_view kEndTag = "</Tavo>";
constexpr std::string_view kRoot = "<Tavo ";
// The longest line a reader accepts: a longer one is no entry line.
constexpr size_t kMaxLine = 200;

// "yyyy-mm-dd hh:mm:ss.fff" back to a time: as this version writes it, or with the digits of a field
// fewer (as those versions read it).
std::optional<vb::Date> parseStamp(std::string_view s) {
    if (const auto t = store::parseStamp(s)) return t;
    int fields[7];
    char tail;
    const std::string text(s);
    if (s.size() != 23 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &fields[0], &fields[1],
                                      &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &tail) != 7)
        return std::nullopt;
    return store::stampOf(fields);
}

bool parseLength(std::string_view s, size_t& n) {
    uint64_t v = 0;
    if (s.size() > 12 || !store::parseDecimal(s, v)) return false;
    n = static_cast<size_t>(v);
    return true;
}

// Reads "number" then the given text from line at pos, moving pos past both.
bool readNumberThen(std::string_view line, size_t& pos, std::string_view then, uint64_t& n) {
    const size_t at = line.find(then, pos);
    if (at == std::string_view::npos || !store::parseDecimal(line.substr(pos, at - pos), n)) return false;
    pos = at + then.size();
    return true;
}

// Which entry lines a reader takes: every kind; only those with a check and an end mark (once one
// of them was read); or only those without (as stores were read before the end marks).
enum class Lines { any, framed, unframed };

struct EntryLine {
    bool saved = false;               // a save's note, not a record
    bool comment = false;             // a comment's note, not a record
    std::optional<vb::Date> received; // a record's or a comment's
    uint64_t record = 0;              // a comment's: the key of its exposure's record
    FileIdentity written;             // a note's
    size_t length = 0;
    bool framed = false; // written with a check and an end mark
    uint64_t check = 0;
    size_t end = 0; // where the record (or the note's path) starts
};

// The line's last field, "n" or (with an end mark) "n" Check="sixteen hexadecimal digits".
bool readLengthAndCheck(std::string_view value, EntryLine& entry) {
    const size_t at = value.find(kCheck);
    entry.framed = at != std::string_view::npos;
    if (!entry.framed) return parseLength(value, entry.length);
    return parseLength(value.substr(0, at), entry.length) &&
           store::parseKey(value.substr(at + kCheck.size()), entry.check);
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
        !store::parseKey(line.substr(stampEnd + kRecord.size(), lengthAt - stampEnd - kRecord.size()),
                         entry.record))
        return false;
    entry.comment = comment;
    entry.received = received;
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
    entry.saved = true;
    entry.written = {device, inode, static_cast<int64_t>(size), static_cast<int64_t>(seconds),
                     static_cast<int64_t>(nanoseconds)};
    after = endAt + kEnd.size();
    return true;
}

// A record's line without a time: only the length and the check.
bool readUntimedLine(std::string_view line, EntryLine& entry, size_t& after) {
    const size_t endAt = line.find(kEnd, kUntimed.size());
    if (endAt == std::string_view::npos ||
        !readLengthAndCheck(line.substr(kUntimed.size(), endAt - kUntimed.size()), entry) || !entry.framed)
        return false;
    after = endAt + kEnd.size();
    return true;
}

// The entry line at pos, if there is one of the kinds taken.
std::optional<EntryLine> entryLineAt(std::string_view text, size_t pos, Lines lines) {
    // Only the next few bytes are looked at, so text full of look-alikes is still read in one pass.
    const std::string_view line = text.substr(pos, kMaxLine);
    EntryLine entry;
    size_t after = 0;
    bool read = false;
    for (std::string_view prefix : {kPrefix, kComment})
        if (line.starts_with(prefix)) read = readTimedLine(line, prefix, entry, after);
    if (!read && line.starts_with(kUntimed)) read = readUntimedLine(line, entry, after);
    if (!read && (!line.starts_with(kSaved) || !readSavedLine(line, entry, after))) return std::nullopt;
    if (lines == (entry.framed ? Lines::unframed : Lines::framed)) return std::nullopt;
    entry.end = pos + after;
    return entry;
}

// Whether text is the start of an entry line and nothing more: the program ended while it wrote it.
bool cutEntryLine(std::string_view text) {
    return !text.empty() && text.size() < kMaxLine && text.find('\n') == std::string_view::npos &&
           kMirelon.starts_with(text.substr(0, kMirelon.size()));
}

// Where the first entry line at or after from (and before until) starts; else until, or the text's
// end when that comes first. Nothing past the line that starts before until is looked at.
size_t nextEntryLine(std::string_view text, size_t from, size_t until, Lines lines) {
    until = std::min(until, text.size());
    const std::string_view near = text.substr(0, std::min(text.size(), until + kMaxLine));
    size_t next = near.find(kMirelon, from);
    while (next < until && !entryLineAt(text, next, lines))
        next = near.find(kMirelon, next + 1);
    return std::min(next, until);
}

// The end mark of an entry with that length and check, made without the heap: it is looked for
// behind every framed line of a store.
class EndMark {
  public:
    EndMark(size_t length, uint64_t check) {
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

// Where a framed entry's end mark ends, as its line says.
size_t fullEnd(const EntryLine& line) {
    return line.end + line.length + EndMark(line.length, line.check).view().size();
}

// What the look at a framed entry's frame finds, before any of its bytes is hashed.
enum class Frame {
    broken, // its end mark is not where its length points
    holds,  // its bytes are there and its end mark follows them (the bytes may still fail the check)
    open,   // it runs past the end of the text: its bytes, or its end mark, are cut short there
};

Frame frameOf(std::string_view text, const EntryLine& line) {
    if (line.length > text.size() - line.end) return Frame::open;
    const EndMark mark(line.length, line.check);
    const std::string_view after = text.substr(line.end + line.length, mark.view().size());
    if (!mark.view().starts_with(after)) return Frame::broken;
    return after.size() < mark.view().size() ? Frame::open : Frame::holds;
}

// Up to where the text decides how a framed entry's frame stands: to the first byte that is not its
// end mark where its length points, else to the end of the mark.
size_t decidedBy(std::string_view text, const EntryLine& line) {
    if (line.length <= text.size() - line.end) {
        const EndMark mark(line.length, line.check);
        const std::string_view after = text.substr(line.end + line.length, mark.view().size());
        const auto differ = std::mismatch(after.begin(), after.end(), mark.view().begin());
        if (differ.first != after.end())
            return line.end + line.length + static_cast<size_t>(differ.first - after.begin()) + 1;
    }
    return fullEnd(line);
}

bool passesCheck(std::string_view text, const EntryLine& line) {
    return storedRecordKey(text.substr(line.end, line.length)) == line.check;
}

// Where a framed entry whose line is at hand ends, when it is whole: its bytes are all there, they
// pass the check, and its own end mark follows them (or the start of it ends the text: the program
// ended while it wrote the last few bytes). None otherwise.
std::optional<size_t> framedEnd(std::string_view text, const EntryLine& line) {
    if (frameOf(text, line) == Frame::broken || line.length > text.size() - line.end ||
        !passesCheck(text, line))
        return std::nullopt;
    return std::min(fullEnd(line), text.size());
}

// Where an entry broken in the middle of the text ends, and how far the lines looked at on the way
// claim the text (the text up to there decides how each of them stands).
struct BrokenEnd {
    size_t end;
    size_t claimed;
};

// An entry broken in the middle of the text ends at the first framed entry at or after from that
// is whole, or that runs past the end of the text (what there is of it is its own) where no line
// looked at before it still claims the text; else at the text's end. One whose end mark stands
// where its length points but whose bytes fail the check is broken as well, and its bytes are its
// own: the look goes on after its end mark. So the bytes hashed here never overlap, however many
// look-alikes the text holds.
BrokenEnd nextFramed(std::string_view text, size_t from) {
    size_t claimed = from;
    size_t at = text.find(kMirelon, from);
    while (at != std::string_view::npos) {
        const auto line = entryLineAt(text, at, Lines::framed);
        if (line) {
            const Frame frame = frameOf(text, *line);
            if (frame == Frame::open && at >= claimed) return {at, claimed};
            if (frame == Frame::holds) {
                if (passesCheck(text, *line)) return {at, claimed};
                claimed = std::max(claimed, fullEnd(*line));
                at = text.find(kMirelon, fullEnd(*line));
                continue;
            }
            claimed = std::max(claimed, decidedBy(text, *line));
        }
        at = text.find(kMirelon, at + 1);
    }
    return {text.size(), claimed};
}

// Records one after the other, as stores held them before the entry lines: each piece up to a
// "</Tavo>" that holds "<Tavo " is a record (the end tag added again), the rest is no record.
void appendPieces(std::string_view text, std::optional<vb::Date> received, std::vector<StoredRecord>& out) {
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kEndTag, start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.find(kRoot) != std::string_view::npos) {
            std::string record;
            record.reserve(piece.size() + kEndTag.size());
            record.append(piece).append(kEndTag);
            out.push_back({std::move(record), received});
        }
        if (end == std::string_view::npos) break;
        start = end + kEndTag.size();
    }
}

// One entry of a store's text: a whole one (its line and what the line says follows), or text
// that is not one (a store of an older version, or an entry cut short, line given).
struct Entry {
    size_t start = 0;
    std::optional<EntryLine> line;
    bool whole = false;
    // Where its line says it ends (for text that is no entry, where it ends). Past the end of the
    // text, the entry is open: bytes appended to the text could be taken for its rest.
    size_t reach = 0;
    std::string_view body; // the record, the note's path, or the text that is not one
    size_t end = 0;        // where the next entry starts
};

// An entry with a check and an end mark: whole, or cut short. One cut short by the end of the text
// runs to that end, so nothing in its bytes is read as an entry; one damaged in the middle of the
// text runs from where it should have ended to the next whole entry, or to one cut short by the
// end of the text (see nextFramed). It reaches as far as the lines it passes claim the text: what
// follows there decides where it ends, so it is sealed when that is past the end of the text.
void readFramed(std::string_view text, Entry& entry) {
    const EntryLine& line = *entry.line;
    const size_t full = fullEnd(line);
    entry.reach = full;
    if (const auto end = framedEnd(text, line)) {
        entry.whole = true;
        entry.body = text.substr(line.end, line.length);
        entry.end = *end;
        return;
    }
    if (full > text.size()) {
        entry.end = text.size();
    } else {
        const BrokenEnd broken = nextFramed(text, full);
        entry.end = broken.end;
        entry.reach = std::max(full, broken.claimed);
    }
    entry.body = text.substr(line.end, entry.end - line.end);
}

// An entry of an earlier version, without check and end mark, read as those versions read it.
void readUnframed(std::string_view text, Entry& entry, Lines lines) {
    const EntryLine& line = *entry.line;
    entry.reach = line.end + line.length;
    // A whole entry ends where the next entry line starts, or the text ends (perhaps in the
    // cut-off start of the next entry line).
    if (entry.reach <= text.size()) {
        const size_t end = line.end + line.length;
        // Only a line's length on: a long look ahead for every record would be quadratic.
        const size_t next = nextEntryLine(text, end, end + kMaxLine, lines);
        if (next == end || cutEntryLine(text.substr(end, next - end))) {
            entry.whole = true;
            entry.body = text.substr(line.end, line.length);
            entry.end = next;
            return;
        }
    }
    // Cut short by the end of the program while it was being written: what is there, up to the
    // entries appended after the next start.
    entry.end = nextEntryLine(text, line.end, std::string_view::npos, lines);
    entry.body = text.substr(line.end, entry.end - line.end);
}

// Walks the entries of a store's text in order from pos, taking the entry lines given; once an
// entry with an end mark was read, only lines with one.
template <typename Each> void walk(std::string_view text, size_t pos, Lines lines, Each&& each) {
    while (pos < text.size()) {
        Entry entry;
        entry.start = pos;
        entry.line = entryLineAt(text, pos, lines);
        if (entry.line && entry.line->framed) {
            lines = Lines::framed;
            readFramed(text, entry);
        } else if (entry.line) {
            readUnframed(text, entry, lines);
        } else {
            // Text without an entry line (a store of an older version): up to the next entry line.
            entry.end = entry.reach = nextEntryLine(text, pos + 1, std::string_view::npos, lines);
            entry.body = text.substr(pos, entry.end - pos);
        }
        each(entry);
        pos = entry.end;
    }
}

// Where the entries appended to a store of the oldest layout start: at the first framed entry line
// from which the rest of the text is what this version appends; else at the text's end. That is
// framed entries one after the other, each a single record or note (its bytes do not hold the end
// of a record and the start of another) with its end mark where its length points (its bytes are
// not hashed), up to the end of the text; the last one may be cut short by it, or be followed by
// the start of an entry line that the program was writing when it ended (and what it appended
// after its next start). A framed entry line inside the old records, followed by more of them, is
// record bytes. So is one that lies where an earlier framed line (itself not such record bytes)
// still claims the text: in its bytes or its end mark, before a byte that is not its end mark
// shows it is no entry, and before its bytes hold two records. So nothing before the appended
// entries depends on them: sealing them, or appending more, never changes where they start.
class AppendedEntries {
  public:
    explicit AppendedEntries(std::string_view text) : text_(text) {
        size_t shadow = 0; // up to where the lines found so far claim the text
        for (size_t at = text.find(kMirelon); at != std::string_view::npos;
             at = text.find(kMirelon, at + 1)) {
            Start start{at};
            if (const auto line = entryLineAt(text, at, Lines::framed)) {
                start.framed = true;
                start.end = line->end;
                start.length = line->length;
                start.check = line->check;
                start.eligible = at >= shadow;
                if (start.eligible)
                    shadow = std::max(shadow, std::min(decidedBy(text, *line), twoRecordsBy(line->end)));
            }
            starts_.push_back(start);
        }
    }

    size_t start() {
        for (const Start& s : starts_)
            if (s.eligible && !s.failed && endsTheText(s.at)) return s.at;
        return text_.size();
    }

  private:
    struct Start {
        size_t at;             // where "<!--Mirelon" stands
        bool framed = false;   // a framed entry line stands there, of these fields:
        bool eligible = false; // no earlier line claims it
        bool failed = false;   // what is appended does not run from there
        size_t end = 0, length = 0;
        uint64_t check = 0;

        EntryLine line() const {
            EntryLine l;
            l.framed = true;
            l.end = end;
            l.length = length;
            l.check = check;
            return l;
        }
    };

    // Whether what this version appends runs from pos to the end of the text. The look stops at
    // the first start that does, and no start that does not is looked at twice, so the whole text
    // is looked at in one pass.
    bool endsTheText(size_t pos) {
        std::vector<Start*> path;
        while (pos < text_.size()) {
            Start* start = startAt(pos);
            if (start) {
                if (start->failed) break;
                path.push_back(start);
            }
            const auto next = step(pos, start);
            if (const bool* ends = std::get_if<bool>(&next)) {
                if (*ends) return true;
                break;
            }
            pos = std::get<size_t>(next);
        }
        if (pos >= text_.size()) return true;
        for (Start* s : path)
            s->failed = true;
        return false;
    }

    Start* startAt(size_t pos) {
        const auto s = std::lower_bound(starts_.begin(), starts_.end(), pos,
                                        [](const Start& a, size_t p) { return a.at < p; });
        return s != starts_.end() && s->at == pos ? &*s : nullptr;
    }

    // Where what is appended goes on after the entry (or the line cut short) at pos, or whether it
    // ends the text there.
    std::variant<bool, size_t> step(size_t pos, const Start* start) {
        if (start && start->framed) {
            const EntryLine line = start->line();
            const size_t bytesEnd = std::min(line.end + line.length, text_.size());
            if (!start->eligible || twoRecordsBy(line.end) <= bytesEnd) return false;
            switch (frameOf(text_, line)) {
            case Frame::broken:
                return false;
            case Frame::holds:
                return fullEnd(line);
            case Frame::open:
                return true;
            }
        }
        const size_t next = text_.find(kMirelon, pos + 1);
        if (!cutEntryLine(text_.substr(pos, next - pos))) return false;
        if (next == std::string_view::npos) return true;
        return next;
    }

    // Where the text from `from` on first holds the end of a record and the start of another.
    size_t twoRecordsBy(size_t from) {
        if (!tagsFound_) {
            tags_ = allOf(kEndTag);
            roots_ = allOf(kRoot);
            tagsFound_ = true;
        }
        const auto tag = std::lower_bound(tags_.begin(), tags_.end(), from);
        if (tag == tags_.end()) return std::string_view::npos;
        const auto root = std::lower_bound(roots_.begin(), roots_.end(), *tag + kEndTag.size());
        return root == roots_.end() ? std::string_view::npos : *root + kRoot.size();
    }

    std::vector<size_t> allOf(std::string_view what) const {
        std::vector<size_t> out;
        for (size_t at = text_.find(what); at != std::string_view::npos;
             at = text_.find(what, at + what.size()))
            out.push_back(at);
        return out;
    }

    std::string_view text_;
    std::vector<Start> starts_;
    std::vector<size_t> tags_;  // where the end tags start
    std::vector<size_t> roots_; // where the start tags start
    bool tagsFound_ = false;
};

// Walks the entries of a store's text in order. A store that starts with an entry line is read
// as one of entries. One that does not is of the oldest layout (records one after the other): up
// to the entries this version appended to it, it is read on its own as the versions before the
// end marks read it, so that the lines they wrote are entry lines, and those of this version are
// record bytes; nothing appended can be taken for the rest of an entry of it, which needs no seal.
template <typename Each> void forEachEntry(const std::string& text, Each&& each) {
    const std::string_view all(text);
    if (entryLineAt(all, 0, Lines::any)) return walk(all, 0, Lines::any, each);
    const size_t appended = AppendedEntries(all).start();
    walk(all.substr(0, appended), 0, Lines::unframed, [&](Entry& entry) {
        entry.reach = std::min(entry.reach, appended);
        each(entry);
    });
    walk(all, appended, Lines::framed, each);
}

// The records an entry gives back: a whole one its bytes; one cut short what there is of it, with
// the end tag it lost (one record of an entry with an end mark, the pieces an earlier version
// found of one without); text that is no entry the records of a store of an older version.
void entryRecords(const Entry& entry, std::vector<StoredRecord>& out) {
    if (!entry.line) return appendPieces(entry.body, std::nullopt, out);
    const EntryLine& line = *entry.line;
    if (line.saved || line.comment) return; // a note holds no record
    if (entry.whole) return out.push_back({std::string(entry.body), line.received});
    if (!line.framed) return appendPieces(entry.body, line.received, out);
    const std::string_view there = entry.body.substr(0, line.length);
    if (there.find(kRoot) == std::string_view::npos) return;
    std::string record(there);
    if (!record.ends_with(kEndTag)) record += kEndTag;
    out.push_back({std::move(record), line.received});
}

} // namespace

bool earlierLayout(std::string_view text) {
    // The first piece that reads as a line or an end mark of one layout or the other tells, however
    // the text starts (its first bytes may be damaged). A text where none does is records one after
    // the other. A line holds no marker: each is looked for before the next one.
    for (size_t at = store::findMarker(text, 0); at != std::string_view::npos;) {
        const size_t next = store::findMarker(text, at + 1);
        const std::string_view upToNext = text.substr(0, next);
        if (store::entryLineAt(upToNext, at) || store::endMarkAt(upToNext, at)) return false;
        if (entryLineAt(upToNext, at, Lines::any) || text.substr(at).starts_with(kEndMark)) return true;
        at = next;
    }
    return true;
}

std::vector<StoreEntry> earlierEntries(const std::string& text) {
    std::vector<StoreEntry> out;
    const auto record = [&out](StoredRecord& r) {
        StoreEntry e;
        e.bytes = std::move(r.text);
        e.received = r.received;
        out.push_back(std::move(e));
    };
    forEachEntry(text, [&](const Entry& entry) {
        if (entry.line && (entry.line->saved || entry.line->comment)) {
            if (!entry.whole) return; // a note cut short held nothing
            StoreEntry e;
            e.kind = entry.line->saved ? store::Kind::saved : store::Kind::comment;
            e.bytes = std::string(entry.body);
            e.received = entry.line->received;
            e.record = entry.line->record;
            e.written = entry.line->written;
            out.push_back(std::move(e));
            return;
        }
        std::vector<StoredRecord> records;
        entryRecords(entry, records);
        for (StoredRecord& r : records)
            record(r);
    });
    return out;
}
