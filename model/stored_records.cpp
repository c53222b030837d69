#include "model/stored_records.h"

#include "model/exposure.h"
#include "model/store_entries.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

using store::EndMark;
using store::EntryLine;
using store::Kind;
using store::kMaxLine;
using store::kMirelon;
using store::Lines;

namespace {

constexpr size_t npos = std::string_view::npos;

// What a store's text gives back, in order.
struct Item {
    Kind kind = Kind::record;
    std::string_view bytes;   // the record, the comment, or the saved file's path
    bool endTagAdded = false; // a record cut short, given back the end tag it lost
    std::optional<vb::Date> received;
    uint64_t record = 0;
    FileIdentity written;
    size_t end = 0; // where the text that gave it ends
};

// The first place at or after a given one where something is found, remembered: the reader asks
// from places that never go back, so each search goes over the text once.
struct Found {
    size_t from = npos;
    size_t at = 0;
};

// Reads a store's text from its start, deciding at each place from what is there and close by.
//
// In this version's layout an entry is read where its line stands, and it is whole when its own
// end mark stands where its length points and its bytes pass the check. One whose line, length or
// end mark was damaged is still given back exactly when its bytes can be told: by an end mark whose
// length and check agree with them (its own, where its length points or under its check), or by
// the check alone. Else a damaged record gives back what there is of it, up to its length, an end
// mark or the next entry; a damaged comment or note gives nothing, and no record is made of its
// bytes. The next entry is a line whose end mark holds or is found under its check, or a line that
// stands where a record or an end mark ends (not inside a record's bytes). A line that claims bytes
// past the end of the text is an entry cut short only where no entry whose end mark holds follows
// it (for the last one written, the entries inside the record its bytes start with are its own).
// Text where no line can be read is an entry whose line was damaged (found by its end mark), or
// records one after the other, but not what is left of a comment's or a note's line. So damage
// stays where it is: an entry no damage touched is whole, and nothing before it reaches over it.
//
// A store of an earlier layout is read as the versions before the end marks read it: records one
// after the other, and entry lines without a check; a line of this version inside one of its
// records is record bytes. This version's entries appended to it begin at the first line that
// cannot be inside one of its records: a line (perhaps damaged) right behind the end of a record;
// one whose end mark holds where a record ends; a whole one that no record's text follows; one of
// a comment or a note, or one where a line ends, whose own end mark is found; or, when there is
// none of those, the first line where a record ends behind which the text holds no two records
// (the one appended was cut short or damaged).
class StoreReader {
  public:
    explicit StoreReader(std::string_view text) : text_(text) {}

    // Every item, in order; whether the text is clean: this version's entries, each whole, one
    // after the other to its end, so that nothing appended can be taken for part of them.
    bool read(std::vector<Item>& out) {
        out_ = &out;
        const size_t n = text_.size();
        bool framed = n == 0 || startsFramed();
        clean_ = framed;
        size_t pos = 0;
        while (pos < n) {
            if (framed) {
                if (const auto line = entryLineAt(pos, Lines::framed)) {
                    if (writtenTwice(pos, *line)) {
                        clean_ = false;
                        pos = line->end;
                    } else {
                        pos = readFramed(*line, pos == wholeEnd_);
                    }
                } else {
                    clean_ = false;
                    const size_t next = nextEntry(pos + 1);
                    readNoEntry(pos, next);
                    pos = next;
                }
            } else if (const auto line = entryLineAt(pos, Lines::unframed)) {
                pos = readUnframed(*line);
            } else if ((earlier_.from != npos && pos == earlier_.at) || entryLineAt(pos, Lines::framed)) {
                framed = true; // where the text of the earlier layout was found to end, or an entry did
            } else {
                const size_t next = nextEarlierEntry(pos + 1);
                pieces(pos, next, std::nullopt, Notes::read);
                pos = next;
            }
        }
        return clean_;
    }

  private:
    // Whether the text is of this version's layout from its start: it starts with a line, not with
    // a record (as a store of records one after the other does), and the first line read is not
    // one of the versions before the end marks.
    bool startsFramed() const {
        if (startsWithRecord()) return false;
        const size_t next = nextAnyLine(0, text_.size());
        return next == text_.size() || !entryLineAt(next, Lines::unframed);
    }

    // Whether the text starts as a record does ("<?xml" or "<Tavo"), not as a line ("<!--"): by the
    // most of the first four bytes, so that one damaged byte does not turn the one into the other.
    // Where damage zeroed them, what follows tells: the rest of one line (up to its end, no record
    // and no other line in it), or not.
    bool startsWithRecord() const {
        const auto matches = [this](std::string_view start) {
            int n = 0;
            for (size_t i = 0; i < start.size() && i < text_.size(); ++i)
                n += text_[i] == start[i];
            return n;
        };
        const int line = matches("<!--");
        if (const int record = std::max(matches("<?xm"), matches("<Tav")); record != line)
            return record > line;
        const size_t p = text_.find_first_not_of('\0');
        if (p == npos) return false;
        std::string_view rest = text_.substr(p, kMaxLine);
        const size_t end = rest.find('\n');
        rest = rest.substr(0, end == npos ? 0 : end + 1);
        return !rest.ends_with("\"-->\r\n") || rest.find(store::kRoot) != npos ||
               rest.find("<!--", 1) != npos;
    }

    // Whether the end of a record and the start of another stand between from and to.
    bool twoRecords(size_t from, size_t to) {
        buildTags();
        const auto tag = std::lower_bound(tags_.begin(), tags_.end(), from);
        if (tag == tags_.end()) return false;
        const auto root = std::lower_bound(roots_.begin(), roots_.end(), *tag + store::kEndTag.size());
        return root != roots_.end() && *root + store::kRoot.size() <= to;
    }

    std::optional<EntryLine> entryLineAt(size_t pos, Lines lines) const {
        return store::entryLineAt(text_, pos, lines);
    }

    bool bytesThere(const EntryLine& line) const { return line.length <= text_.size() - line.end; }

    // Whether the line's own end mark stands where its length points (complete, unless cut short
    // by the end of the text).
    bool marked(const EntryLine& line, bool& complete) const {
        return bytesThere(line) && store::startsWithEndMark(text_.substr(line.end + line.length), line.length,
                                                            line.check, complete);
    }

    bool holds(const EntryLine& line) const {
        bool complete = false;
        return marked(line, complete) && complete;
    }

    size_t fullEnd(const EntryLine& line) const {
        return line.end + line.length + store::endMarkSize(line.length);
    }

    // Whether the bytes of a line whose end mark the end of the text cuts short pass its check:
    // those of one line are checked, not again for the lines inside them.
    bool passesToTheEnd(const EntryLine& line) {
        if (line.end < tried_) return false;
        tried_ = text_.size();
        return passes(line);
    }

    bool passes(const EntryLine& line) const {
        return store::checkOf(text_.substr(line.end, line.length)) == line.check;
    }

    void give(const EntryLine& line, std::string_view bytes, size_t end) {
        out_->push_back({line.kind, bytes, false, line.received, line.record, line.written, end});
    }

    // What there is of a damaged record: its bytes, given the end tag they lost.
    void salvage(const EntryLine& line, std::string_view bytes, size_t end) {
        if (line.kind != Kind::record || bytes.find(store::kRoot) == npos) return;
        out_->push_back({Kind::record, bytes, !bytes.ends_with(store::kEndTag), line.received, 0, {}, end});
    }

    // Whether the line at pos is written twice: the same line follows it (it gives nothing, the
    // one after it is read).
    bool writtenTwice(size_t pos, const EntryLine& line) const {
        return text_.substr(line.end).starts_with(text_.substr(pos, line.end - pos));
    }

    size_t readFramed(const EntryLine& line, bool afterWhole) {
        const size_t n = text_.size();
        bool complete = false;
        const bool markedHere = marked(line, complete);
        if (markedHere && complete) {
            const std::string_view bytes = text_.substr(line.end, line.length);
            if (passes(line)) {
                give(line, bytes, fullEnd(line));
                wholeEnd_ = fullEnd(line);
            } else {
                clean_ = false;
                salvage(line, bytes, fullEnd(line));
            }
            return fullEnd(line);
        }
        clean_ = false;
        // The end of the text cuts its end mark short: its bytes are whole when they pass the check.
        if (markedHere && passesToTheEnd(line)) {
            give(line, text_.substr(line.end, line.length), n);
            return n;
        }
        if (const auto mark = exactEnd(line)) {
            give(line, text_.substr(line.end, mark->at - line.end), mark->end);
            return mark->end;
        }
        // Bytes added or lost inside it: its own end mark still ends it, unless an entry stands first.
        if (const auto own = ownMark(line, false)) {
            salvage(line, text_.substr(line.end, std::min(line.length, own->at - line.end)), own->end);
            return own->end;
        }
        // Cut short by the end of the program: no entry whose end mark holds follows it (and no
        // line stands where its bytes start), so it runs to the end. The last one written follows
        // a whole entry: those inside the record its bytes start with are its bytes.
        if ((!bytesThere(line) || markedHere) && !entryLineAt(line.end, Lines::framed) &&
            nextAnyHolding(afterWhole ? ownRecordEnd(line.end) : line.end) == n) {
            // Up to a line where an entry would start (where a record or an end mark ends, or whose
            // own end mark is found), should damage have cut its length short.
            const size_t stop = std::min(nextBetween(line.end), nextOwnMarked(line.end));
            salvage(line, text_.substr(line.end, stop - line.end), stop);
            return stop;
        }
        const size_t next = nextEntry(line.end);
        // A comment's or a note's bytes are the user's up to the next entry: no record is made of them.
        if (line.kind != Kind::record) return next;
        const size_t stop =
            std::min({line.end + std::min(line.length, n - line.end), nextMark(line.end), next});
        salvage(line, text_.substr(line.end, stop - line.end), stop);
        return stop;
    }

    // The end mark of an entry whose line or end mark is damaged, when one agrees with the bytes
    // before it: the mark where its length points, or the first with its check; or, when the bytes
    // its line gives pass its check, where its own mark was. The bytes tried for one line are never
    // tried again for a later one, which would lie inside them.
    std::optional<EndMark> exactEnd(const EntryLine& line) {
        if (line.end < tried_) return std::nullopt;
        std::optional<EndMark> marks[2];
        if (bytesThere(line))
            if (const auto m = store::endMarkAt(text_, line.end + line.length); m && m->length == line.length)
                marks[0] = m;
        if (const auto m = markWithCheck(line.check, line.end);
            m && m->length == m->at - line.end && (!marks[0] || marks[0]->at != m->at))
            marks[1] = m;
        for (const auto& m : marks) {
            if (!m) continue;
            tried_ = std::max(tried_, m->at);
            const uint64_t check = store::checkOf(text_.substr(line.end, m->at - line.end));
            if (check == m->check || check == line.check) return m;
        }
        // Only its end mark damaged (the power went while it was written): the bytes its line
        // gives pass its check, and the entry ends where that mark did.
        if (bytesThere(line) && !marks[0]) {
            tried_ = std::max(tried_, line.end + line.length);
            if (passes(line))
                return EndMark{line.end + line.length, line.length, line.check,
                               std::min(fullEnd(line), text_.size())};
        }
        return std::nullopt;
    }

    // The first end mark with the line's check behind it, when it gives the line's length too and
    // no entry stands before it that shows it is another's (see entryBefore; among the entries of
    // an earlier layout, neither one of theirs): whatever stands between is that entry's bytes.
    std::optional<EndMark> ownMark(const EntryLine& line, bool amongEarlier) {
        const auto mark = markOf(line);
        if (!mark || entryBefore(line, mark->at) || (amongEarlier && nextEarlierLine(line.end) < mark->at))
            return std::nullopt;
        return mark;
    }

    // The first end mark with the line's check behind it, when it gives the line's length too.
    std::optional<EndMark> markOf(const EntryLine& line) {
        const auto mark = markWithCheck(line.check, line.end);
        if (!mark || mark->length != line.length) return std::nullopt;
        return mark;
    }

    // Whether an entry stands after the line and before `to` that shows the end mark there is not
    // the line's: another line with the same length and check whose end mark holds (the entry
    // written twice, or the same comment given again; a copy of the line alone, added inside its
    // bytes, shows nothing); or an entry whose end mark holds, between others (behind a line or an
    // end mark, or with a line behind it), not inside a record's or a comment's bytes.
    bool entryBefore(const EntryLine& line, size_t to) {
        if (!linesBuilt_) buildLines();
        if (const auto it = holdingByKey_.find({line.check, line.length}); it != holdingByKey_.end()) {
            const auto next = std::lower_bound(it->second.begin(), it->second.end(), line.end);
            if (next != it->second.end() && *next < to) return true;
        }
        const size_t i =
            static_cast<size_t>(std::lower_bound(lines_.begin(), lines_.end(), line.end) - lines_.begin());
        return i < lines_.size() && nextBetween_[i] < to;
    }

    void buildLines() {
        linesBuilt_ = true;
        for (size_t at = text_.find(kMirelon); at != npos; at = text_.find(kMirelon, at + 1))
            if (const auto l = entryLineAt(at, Lines::framed)) {
                lines_.push_back(at);
                const bool whole = holds(*l);
                if (whole) holdingByKey_[{l->check, l->length}].push_back(at);
                const size_t end = fullEnd(*l);
                const bool between = afterEndMark(at) || text_.substr(0, at).ends_with("-->\r\n") ||
                                     end >= text_.size() || (lineStartsAt(end) && !markStartsAt(end));
                nextBetween_.push_back(whole && between ? at : npos);
            }
        for (size_t i = nextBetween_.size(); i-- > 1;)
            nextBetween_[i - 1] = std::min(nextBetween_[i - 1], nextBetween_[i]);
    }

    // Whether `at` is where those versions wrote their entry lines, not inside the bytes of a
    // comment or a record: at the start, right behind a record or a line (perhaps the same one,
    // written twice or damaged), or where its length lands on the next line.
    bool behindRecordOrLine(size_t at) const {
        const std::string_view before = text_.substr(0, at);
        if (at == 0 || before.ends_with(store::kEndTag) || before.ends_with("-->\r\n")) return true;
        // Or where damage stands before it, when it is whole.
        const auto line = entryLineAt(at, Lines::unframed);
        return line && unframedEnd(*line) != npos;
    }

    // Where the entry of that line of the versions before the end marks ends when it is whole: its
    // length lands on the next entry line or on the end of the text (perhaps in the cut-off start
    // of a line); npos when it is not whole.
    size_t unframedEnd(const EntryLine& line) const {
        if (!bytesThere(line)) return npos;
        const size_t reach = line.end + line.length;
        const size_t next = nextAnyLine(reach, reach + kMaxLine);
        return next == reach || store::cutEntryLine(text_.substr(reach, next - reach)) ? next : npos;
    }

    // Where the next entry line of the versions before the end marks stands at or after from.
    size_t nextEarlierLine(size_t from) {
        return search(earlierLines_, from, [this](size_t at) {
            return behindRecordOrLine(at) && entryLineAt(at, Lines::unframed);
        });
    }

    // An entry of the versions before the end marks: whole where its length lands on the next
    // entry line or on the end of the text (perhaps in the cut-off start of a line).
    size_t readUnframed(const EntryLine& line) {
        clean_ = false;
        if (const size_t next = unframedEnd(line); next != npos) {
            give(line, text_.substr(line.end, line.length), next);
            return next;
        }
        // Cut short by the end of the program: what there is, up to what was appended later.
        const size_t next = nextEarlierEntry(line.end);
        if (line.kind == Kind::record) pieces(line.end, next, line.received, Notes::none);
        return next;
    }

    // Text between entries that is none: a damaged line's entry, given back whole when an end mark
    // agrees with the bytes before it, and records one after the other.
    void readNoEntry(size_t from, size_t to) {
        buildMarks();
        for (auto m = firstMark(from); m != marks_.end() && m->end <= to; ++m) {
            if (m->length > m->at - from) continue;
            const size_t bytesAt = m->at - m->length;
            if (bytesAt < tried_) continue;
            tried_ = m->at;
            if (store::checkOf(text_.substr(bytesAt, m->length)) != m->check) continue;
            // Its line: what stands before the bytes, from the last comment opening within a line's
            // length.
            const size_t earliest = std::max(from, bytesAt > kMaxLine ? bytesAt - kMaxLine : 0);
            const size_t opening = text_.substr(earliest, bytesAt - earliest).rfind("<!--");
            const size_t lineAt = opening == npos ? earliest : earliest + opening;
            pieces(from, lineAt, std::nullopt, Notes::damaged);
            damagedLine(text_.substr(lineAt, bytesAt - lineAt), text_.substr(bytesAt, m->length), m->end);
            from = m->end;
        }
        pieces(from, to, std::nullopt, Notes::damaged);
    }

    // The entry of whole bytes whose line is damaged: a record (with its time, where that can still
    // be read), or a comment whose time and record can still be read; a save's note gives nothing.
    void damagedLine(std::string_view line, std::string_view bytes, size_t end) {
        if (notesLine(line) && !commentsLine(line)) return;
        std::optional<vb::Date> received;
        if (const size_t at = line.find("Received=\""); at != npos)
            received = store::parseStamp(line.substr(at + 10, 23));
        if (!commentsLine(line)) {
            out_->push_back({Kind::record, bytes, false, received, 0, {}, end});
            return;
        }
        uint64_t record = 0;
        const size_t at = line.find("\" Record=\"");
        if (received && at != npos && store::parseKey(line.substr(at + 10, 16), record))
            out_->push_back({Kind::comment, bytes, false, received, record, {}, end});
    }

    static bool commentsLine(std::string_view line) {
        return line.find("MirelonComment") != npos || line.find("\" Record=\"") != npos;
    }
    static bool notesLine(std::string_view line) {
        return commentsLine(line) || line.find("MirelonSaved") != npos || line.find("\" Inode=\"") != npos;
    }

    // Which comments' and notes' entries pieces of records leave alone: none (the bytes of a record
    // cut short), those whose line can be read (in a store of an earlier layout, whose records'
    // lines that only look like one are left as they are), or also those of a damaged line (among
    // this version's entries).
    enum class Notes { none, read, damaged };

    // Records one after the other, as stores held them before the entry lines: each piece up to a
    // "</Tavo>" that holds "<Tavo " is a record, the end tag added again. A comment's or a note's
    // entry where a piece starts holds none: its bytes are the user's.
    void pieces(size_t from, size_t to, std::optional<vb::Date> received, Notes notes) {
        for (size_t start = from; start < to;) {
            if (notes != Notes::none)
                if (const size_t end = noteEnd(start, to, notes == Notes::damaged); end != npos) {
                    start = end;
                    continue;
                }
            const size_t tag = text_.substr(start, to - start).find(store::kEndTag);
            const size_t end = tag == npos ? to : start + tag;
            const std::string_view piece = text_.substr(start, end - start);
            if (piece.find(store::kRoot) != npos)
                out_->push_back({Kind::record, piece, true, received, 0, {}, to});
            start = tag == npos ? to : end + store::kEndTag.size();
        }
    }

    // Where the comment or the note whose line (perhaps damaged) stands at `at` ends, before `to`;
    // npos when none stands there. A line still read ends at its own end mark; what is left of one
    // is passed over alone, as where its bytes end is not known.
    size_t noteEnd(size_t at, size_t to, bool damagedLine) {
        if (const auto line = entryLineAt(at, Lines::framed)) {
            if (line->kind == Kind::record) return npos;
            const auto own = ownMark(*line, false);
            return own && own->end <= to ? own->end : npos;
        }
        std::string_view first = text_.substr(at, kMaxLine);
        const size_t lineEnd = first.find('\n'), root = first.find(store::kRoot);
        first = first.substr(0, std::min(lineEnd, root));
        if (!damagedLine || !notesLine(first)) return npos;
        // Up to the end of that line, or a record that starts first (it is no note's).
        return std::min(to, at + (root < lineEnd ? root : lineEnd == npos ? first.size() : lineEnd + 1));
    }

    // Where the next entry starts at or after from among this version's entries: a line whose own
    // end mark stands where its length points or is found under its check, or one where a record
    // ends or an end mark does.
    size_t nextEntry(size_t from) {
        return search(entries_, from, [this](size_t at) {
            const auto line = entryLineAt(at, Lines::framed);
            return line && (holds(*line) || betweenEntries(at) || ownMark(*line, false));
        });
    }

    // Where the next line at or after from stands where a record or an end mark ends.
    size_t nextBetween(size_t from) {
        return search(between_, from,
                      [this](size_t at) { return entryLineAt(at, Lines::framed) && betweenEntries(at); });
    }

    // Where the next line at or after from stands whose own end mark is found under its check,
    // though not where its length points.
    size_t nextOwnMarked(size_t from) {
        return search(ownMarked_, from, [this](size_t at) {
            const auto line = entryLineAt(at, Lines::framed);
            return line && !holds(*line) && ownMark(*line, false);
        });
    }

    // Where the record that starts at `at` ends (past its first end tag); `at` when none starts there.
    size_t ownRecordEnd(size_t at) {
        const std::string_view start = text_.substr(at, 5);
        if (start != "<?xml" && start != "<Tavo") return at;
        buildTags();
        const auto tag = std::lower_bound(tags_.begin(), tags_.end(), at);
        return tag == tags_.end() ? text_.size() : *tag + store::kEndTag.size();
    }

    // Where the next line at or after from stands whose own end mark stands where its length points.
    size_t nextAnyHolding(size_t from) {
        return search(anyHolding_, from, [this](size_t at) {
            const auto line = entryLineAt(at, Lines::framed);
            return line && holds(*line);
        });
    }

    // Where the text of an earlier layout ends at or after from: at an entry line of those versions,
    // or where this version's entries appended to it start.
    size_t nextEarlierEntry(size_t from) {
        if (earlier_.from != npos && from >= earlier_.from && from <= earlier_.at) return earlier_.at;
        earlier_.from = from;
        const size_t appended = lineBehindRecord(from);
        for (size_t at = text_.find(kMirelon, from); at < appended;) {
            if (entryLineAt(at, Lines::unframed)) return earlier_.at = at;
            const auto line = entryLineAt(at, Lines::framed);
            bool complete = false;
            if (line && marked(*line, complete)) {
                // Where a record ends, an entry whose end mark holds is one (its bytes may be
                // damaged); elsewhere only one that no record's text follows.
                if (complete && recordEndsAt(at)) return earlier_.at = at;
                if ((complete || passesToTheEnd(*line)) &&
                    !insideRecord(complete ? fullEnd(*line) : text_.size()))
                    return earlier_.at = at;
                // Framed bytes of its own (failing their check, or inside a record): nothing inside
                // them is looked at.
                if (complete) {
                    at = text_.find(kMirelon, fullEnd(*line));
                    continue;
                }
            } else if (line && (line->kind != Kind::record || betweenEntries(at) ||
                                text_.substr(0, at).ends_with("-->\r\n"))) {
                // Bytes added or lost inside it: a comment or a note (no record of those versions
                // held one), or a record where an entry or a line (perhaps damaged) ends; its end
                // mark ends the text or a line follows it, where a record's bytes would go on.
                const auto mark = ownMark(*line, true);
                if (mark && (mark->end >= text_.size() || lineStartsAt(mark->end))) return earlier_.at = at;
            }
            at = text_.find(kMirelon, at + 1);
        }
        return earlier_.at = appended < text_.size() ? appended : appendedAndDamaged(from);
    }

    // The first place at or after from right behind the end of a record where a line (perhaps
    // damaged) of this version starts, past the last line of the versions before the end marks:
    // where the entries appended to a store of records start, whatever damage they took.
    size_t lineBehindRecord(size_t from) {
        buildTags();
        if (lastEarlierLine_ == npos) {
            // The last entry of the versions before the end marks.
            lastEarlierLine_ = 0;
            for (size_t at = text_.find(kMirelon); at != npos; at = text_.find(kMirelon, at + 1))
                if (behindRecordOrLine(at) && entryLineAt(at, Lines::unframed)) lastEarlierLine_ = at + 1;
        }
        if (behind_.from != npos && from >= behind_.from && from <= behind_.at) return behind_.at;
        behind_.from = from;
        const size_t tagLen = store::kEndTag.size();
        for (auto tag = std::lower_bound(tags_.begin(), tags_.end(), from > tagLen ? from - tagLen : 0);
             tag != tags_.end(); ++tag) {
            const size_t at = *tag + tagLen;
            if (at < from || at < lastEarlierLine_) continue;
            if (lineStartsAt(at) && text_[at] != '\0' && !markStartsAt(at) &&
                !entryLineAt(at, Lines::unframed))
                return behind_.at = at;
        }
        return behind_.at = text_.size();
    }

    // Whether the text at `at`, right behind a whole entry, is still inside a record: behind the
    // entries that follow it one after the other stand neither the end of the text nor the start of
    // a line (perhaps cut short or damaged, or zeros in its place), and a record ends after them
    // before another entry whose end mark holds.
    bool insideRecord(size_t at) {
        const size_t n = text_.size();
        std::vector<size_t> run;
        while (at < n && !runEnds_.contains(at)) {
            const auto line = entryLineAt(at, Lines::framed);
            bool complete = false;
            if (!line || !marked(*line, complete)) break;
            run.push_back(at);
            at = complete ? fullEnd(*line) : n;
        }
        const size_t end = at < n && runEnds_.contains(at) ? runEnds_[at] : at;
        for (size_t r : run)
            runEnds_[r] = end;
        if (end >= n || lineStartsAt(end)) return false;
        buildTags();
        const auto tag = std::lower_bound(tags_.begin(), tags_.end(), end);
        return tag != tags_.end() && *tag < nextAnyHolding(end);
    }

    // Whether `at` lies between entries or records: where a record ends, or an end mark does.
    bool betweenEntries(size_t at) { return recordEndsAt(at) || afterEndMark(at); }

    // Whether what stands at `at` is the start of a line, perhaps damaged, or cut short by zeros or
    // by the end: most of "<!--Mirelon", its first bytes, or "Mirelon" close by.
    bool lineStartsAt(size_t at) const {
        std::string_view start = text_.substr(at, kMirelon.size());
        // What is there before zeros (or the end of the text) that cut it short.
        if (const size_t zero = start.find('\0'); zero != npos) start = start.substr(0, zero);
        if (start.size() < kMirelon.size()) return kMirelon.starts_with(start);
        int same = 0;
        for (size_t i = 0; i < start.size(); ++i)
            same += start[i] == kMirelon[i];
        return same >= 8 || start.starts_with("<!-") || start[0] == '\0' ||
               text_.substr(at, 16).find("Mirelon") != npos;
    }

    // Whether what stands at `at` is an end mark, perhaps damaged, rather than a line: none of the
    // words of a line's start is there (one byte changed leaves another of them).
    bool markStartsAt(size_t at) const {
        const std::string_view start = text_.substr(at, 40);
        for (std::string_view word : {"Record", "Comment", "Saved", "Received", "Device"})
            if (start.find(word) != npos) return false;
        // Cut short by the end of the text before a line's words would show: a line's start.
        return start.size() >= 24 || start.find("End") != npos;
    }

    // Whether an end mark ends right before `at`.
    bool afterEndMark(size_t at) const {
        const size_t from = at > kMaxLine ? at - kMaxLine : 0;
        const size_t mark = text_.substr(from, at - from).rfind("<!--MirelonEnd ");
        if (mark == npos) return false;
        const auto m = store::endMarkAt(text_, from + mark);
        return m && m->end == at;
    }

    // The first line at or after from where a record ends and behind which the text holds no two
    // records: where an entry appended to a store of an earlier layout starts when none of them is
    // whole (the program ended while it wrote the one, or the last one was damaged).
    size_t appendedAndDamaged(size_t from) {
        for (size_t at = text_.find(kMirelon, from); at != npos; at = text_.find(kMirelon, at + 1)) {
            const auto line = entryLineAt(at, Lines::framed);
            if (line && betweenEntries(at) && !twoRecords(line->end, text_.size())) return at;
        }
        return text_.size();
    }

    // Whether no "<Tavo " stands since the last "</Tavo>" before at: the bytes of no record go on there.
    bool recordEndsAt(size_t at) {
        buildTags();
        const size_t tagLen = store::kEndTag.size(), rootLen = store::kRoot.size();
        size_t since = 0;
        auto tag = std::upper_bound(tags_.begin(), tags_.end(), at);
        while (tag != tags_.begin())
            if (*--tag + tagLen <= at) {
                since = *tag + tagLen;
                break;
            }
        const auto root = std::lower_bound(roots_.begin(), roots_.end(), since);
        return root == roots_.end() || *root + rootLen > at;
    }

    // The first entry line at or after from of either layout, before until; else until (or the end).
    size_t nextAnyLine(size_t from, size_t until) const {
        until = std::min(until, text_.size());
        for (size_t at = text_.find(kMirelon, from); at < until; at = text_.find(kMirelon, at + 1))
            if (entryLineAt(at, Lines::framed) || entryLineAt(at, Lines::unframed)) return at;
        return until;
    }

    template <typename Pred> size_t search(Found& found, size_t from, Pred&& pred) {
        if (found.from != npos && from >= found.from && from <= found.at) return found.at;
        found.from = from;
        for (size_t at = text_.find(kMirelon, from); at != npos; at = text_.find(kMirelon, at + 1))
            if (pred(at)) return found.at = at;
        return found.at = text_.size();
    }

    void buildTags() {
        if (tagsBuilt_) return;
        tagsBuilt_ = true;
        for (size_t at = text_.find(store::kEndTag); at != npos; at = text_.find(store::kEndTag, at + 1))
            tags_.push_back(at);
        for (size_t at = text_.find(store::kRoot); at != npos; at = text_.find(store::kRoot, at + 1))
            roots_.push_back(at);
    }

    void buildMarks() {
        if (marksBuilt_) return;
        marksBuilt_ = true;
        for (size_t at = text_.find("<!--MirelonEnd "); at != npos;
             at = text_.find("<!--MirelonEnd ", at + 1))
            if (const auto m = store::endMarkAt(text_, at)) {
                byCheck_[m->check].push_back(marks_.size());
                marks_.push_back(*m);
            }
    }

    std::vector<EndMark>::const_iterator firstMark(size_t from) const {
        return std::lower_bound(marks_.begin(), marks_.end(), from,
                                [](const EndMark& m, size_t at) { return m.at < at; });
    }

    size_t nextMark(size_t from) {
        buildMarks();
        const auto m = firstMark(from);
        return m == marks_.end() ? text_.size() : m->at;
    }

    std::optional<EndMark> markWithCheck(uint64_t check, size_t from) {
        buildMarks();
        const auto it = byCheck_.find(check);
        if (it == byCheck_.end()) return std::nullopt;
        const auto i = std::lower_bound(it->second.begin(), it->second.end(), from,
                                        [this](size_t k, size_t at) { return marks_[k].at < at; });
        if (i == it->second.end()) return std::nullopt;
        return marks_[*i];
    }

    std::string_view text_;
    std::vector<Item>* out_ = nullptr;
    bool clean_ = true;
    size_t tried_ = 0;    // bytes before here were tried against an end mark
    size_t wholeEnd_ = 0; // where the last entry whose end mark holds and whose bytes pass ends
    size_t lastEarlierLine_ =
        npos; // just past where the last line of the versions before the end marks starts
    Found entries_, anyHolding_, between_, ownMarked_, earlier_, earlierLines_, behind_;
    bool linesBuilt_ = false;
    std::map<std::pair<uint64_t, size_t>, std::vector<size_t>> holdingByKey_; // whole lines by check, length
    std::vector<size_t> lines_;       // where this version's lines stand
    std::vector<size_t> nextBetween_; // for each of them, the first whole entry between others from there
    bool tagsBuilt_ = false, marksBuilt_ = false;
    std::vector<size_t> tags_, roots_; // where "</Tavo>" and "<Tavo " stand
    std::vector<EndMark> marks_;
    std::unordered_map<uint64_t, std::vector<size_t>> byCheck_;
    std::unordered_map<size_t, size_t> runEnds_; // where the entries one after the other from here end
};

std::vector<Item> itemsOf(std::string_view text, bool* clean = nullptr) {
    std::vector<Item> items;
    const bool whole = StoreReader(text).read(items);
    if (clean) *clean = whole;
    return items;
}

std::string recordText(const Item& item) {
    std::string text(item.bytes);
    if (item.endTagAdded) text += store::kEndTag;
    return text;
}

} // namespace

vb::Date storedTime(vb::Date t) {
    return store::wholeMilliseconds(t);
}

std::optional<vb::Date> receivedAt(const clsExposure& e) {
    const auto* day = std::get_if<vb::Date>(&e.ExpDate);
    const auto* time = std::get_if<vb::Date>(&e.ExpTime);
    if (!day || !time) return std::nullopt;
    return storedTime(*day + *time);
}

std::string storedRecordEntry(const std::string& record, vb::Date received) {
    return store::recordEntry(record, received);
}

uint64_t storedRecordKey(std::string_view keptText) {
    return store::checkOf(keptText);
}

std::string storedCommentEntry(const std::string& comment, vb::Date received, uint64_t record) {
    return store::commentEntry(comment, received, record);
}

std::string savedNoteEntry(const std::string& path, const FileIdentity& written) {
    return store::savedEntry(path, written);
}

std::vector<StoredRecord> storedRecords(const std::string& text) {
    std::vector<StoredRecord> out;
    for (const Item& item : itemsOf(text))
        if (item.kind == Kind::record) out.push_back({recordText(item), item.received});
    return out;
}

std::vector<StoredComment> storedComments(const std::string& text) {
    std::vector<StoredComment> out;
    for (const Item& item : itemsOf(text))
        if (item.kind == Kind::comment) out.push_back({*item.received, item.record, std::string(item.bytes)});
    return out;
}

size_t unsavedFrom(const std::string& text) {
    size_t from = 0;
    for (const Item& item : itemsOf(text))
        // The file saved is still the one written: the save took place and nobody replaced it.
        if (item.kind == Kind::saved && fileIdentityOf(std::string(item.bytes)) == item.written)
            from = item.end;
    return from;
}

std::optional<std::string> sealedStore(const std::string& text) {
    bool clean = false;
    const std::vector<Item> items = itemsOf(text, &clean);
    if (clean) return std::nullopt;
    std::string out;
    out.reserve(text.size() + 1024); // about as long: the text is copied once
    for (const Item& item : items) {
        switch (item.kind) {
        case Kind::record:
            out += store::recordEntry(recordText(item), item.received);
            break;
        case Kind::comment:
            out += store::commentEntry(item.bytes, *item.received, item.record);
            break;
        case Kind::saved:
            out += store::savedEntry(item.bytes, item.written);
            break;
        }
    }
    return out;
}
