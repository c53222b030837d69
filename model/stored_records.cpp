#include "model/stored_records.h"

#include "model/exposure.h"
#include "model/store_migration.h"

#include <algorithm>

using store::Kind;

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
    // 64-bit FNV-1a: the same on every machine and in every version.
    uint64_t h = 14695981039346656037ull;
    for (char c : keptText) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string storedCommentEntry(const std::string& comment, vb::Date received, uint64_t record) {
    return store::commentEntry(comment, received, record);
}

std::string savedNoteEntry(const std::string& path, const FileIdentity& written) {
    return store::savedEntry(path, written);
}

namespace {

class Reader {
  public:
    // recordBytes: false when only the comments and notes are wanted (a record's bytes stay empty).
    explicit Reader(std::string_view text, bool recordBytes = true) : text_(text), recordBytes_(recordBytes) {
        // A store written ends in a line break, never in a zero: zeros at its end are damage.
        writtenEnd_ = text_.find_last_not_of('\0') + 1;
    }

    StoreReading read() {
        size_t at = find(0);
        while (at != npos) {
            // A line holds no marker: it is looked for before the next one, so every byte of the
            // text is looked at once however many markers it holds.
            const size_t next = find(at + 1);
            const auto line = store::entryLineAt(text_.substr(0, next), at);
            if (!line) {
                out_.clean = false;
                at = next;
                continue;
            }
            if (at != expected_) out_.clean = false;
            // A whole entry's end mark is its own: the look goes on after it.
            at = entry(at, *line, next) ? find(expected_) : next;
        }
        if (expected_ != text_.size()) out_.clean = false;
        return std::move(out_);
    }

  private:
    static constexpr size_t npos = std::string_view::npos;

    size_t find(size_t from) const { return store::findMarker(text_, from); }

    // Reads the entry whose line stands at `at`; next: the next marker after it. True when it is
    // whole, framed by its end mark.
    bool entry(size_t at, const store::EntryLine& line, size_t next) {
        const size_t claims = line.end + line.length;
        if (!line.trusted) return recordOfDamagedLine(at, line, next);
        // The bytes pass their check only where no marker stands among them: so the bytes of one
        // line's entry are hashed at most once, and never those of another's.
        const bool pass = (next == npos || next >= claims) && store::bytesPass(text_, line);
        if (pass && next == claims && store::endMarkAt(text_, next) == line.check) {
            expected_ = next + store::kEndMarkSize;
            give(at, line, line.end, claims, true, expected_);
            return true;
        }
        out_.clean = false;
        // Within what an earlier line claims, only a whole entry is one: else these are its bytes.
        const bool inside = at < claimed_;
        claimed_ = std::max(claimed_, claims);
        if (inside) return false;
        // The program or the power went while it was written: the text ends in the entry, perhaps
        // in zeros the disk put where the last bytes were to go.
        if (pass && claims <= writtenEnd_ &&
            std::string_view(store::endMark(line.check))
                .starts_with(text_.substr(claims, writtenEnd_ - claims))) {
            give(at, line, line.end, claims, true, text_.size());
        } else if (next != npos && store::endMarkAt(text_, next) == line.check) {
            give(at, line, line.end, next, false, next + store::kEndMarkSize);
        } else if (next == npos && claims > writtenEnd_ && line.end < writtenEnd_) {
            give(at, line, line.end, writtenEnd_, false, text_.size());
        }
        return false;
    }

    // A record whose line is damaged (its Line check fails) is back whole, without its time, when
    // its bytes pass its check and its end mark follows them: nothing less tells them its own.
    bool recordOfDamagedLine(size_t at, store::EntryLine line, size_t next) {
        out_.clean = false;
        const size_t claims = line.end + line.length;
        if (next != claims || store::endMarkAt(text_, next) != line.check) return false;
        for (const bool damaged : {false, true}) {
            line.damaged = damaged;
            if (!store::bytesPass(text_, line)) continue;
            expected_ = next + store::kEndMarkSize;
            give(at, line, line.end, claims, true, expected_);
            return true;
        }
        return false;
    }

    void give(size_t at, const store::EntryLine& line, size_t from, size_t to, bool whole, size_t end) {
        if (line.kind != Kind::record && !whole) return; // a damaged note says nothing for sure
        StoreEntry e;
        e.kind = line.kind;
        if (line.kind != Kind::record || recordBytes_)
            e.bytes = store::unescaped(text_.substr(from, to - from));
        e.received = line.received;
        e.record = line.record;
        e.written = line.written;
        e.damaged = line.damaged || !whole;
        e.start = at;
        e.end = end;
        out_.entries.push_back(std::move(e));
    }

    std::string_view text_;
    StoreReading out_;
    size_t expected_ = 0; // where the next entry starts when the text is whole entries
    size_t claimed_ = 0;  // up to where the lines read so far claim the text
    size_t writtenEnd_;   // where the text ends but for zeros
    bool recordBytes_;
};

} // namespace

StoreReading readStore(std::string_view text) {
    return Reader(text).read();
}

std::string writtenStore(const std::vector<StoreEntry>& entries) {
    size_t size = 0;
    for (const StoreEntry& e : entries)
        size += e.bytes.size() + 300;
    std::string out;
    out.reserve(size);
    for (const StoreEntry& e : entries) {
        switch (e.kind) {
        case Kind::record:
            store::appendRecord(out, e.bytes, e.received, e.damaged);
            break;
        case Kind::comment:
            store::appendComment(out, e.bytes, *e.received, e.record);
            break;
        case Kind::saved:
            store::appendSaved(out, e.bytes, e.written);
            break;
        }
    }
    return out;
}

std::vector<StoredRecord> storedRecords(const std::string& text) {
    std::vector<StoredRecord> out;
    for (StoreEntry& e : readStore(text).entries)
        if (e.kind == Kind::record) out.push_back({std::move(e.bytes), e.received, e.damaged});
    return out;
}

std::vector<StoredComment> storedComments(const std::string& text) {
    std::vector<StoredComment> out;
    for (StoreEntry& e : Reader(text, false).read().entries)
        if (e.kind == Kind::comment) out.push_back({*e.received, e.record, std::move(e.bytes)});
    return out;
}

size_t unsavedFrom(const std::string& text) {
    size_t from = 0;
    for (const StoreEntry& e : Reader(text, false).read().entries)
        // The file saved is still the one written: the save took place and nobody replaced it.
        if (e.kind == Kind::saved && fileIdentityOf(e.bytes) == e.written) from = e.end;
    return from;
}

LoadedStore loadedStore(std::string bytes, bool earlierPossible) {
    if (bytes.empty()) return {};
    if (earlierPossible && earlierLayout(bytes))
        return {writtenStore(earlierEntries(bytes)), StoreChange::migrated};
    StoreReading reading = readStore(bytes);
    if (reading.clean) return {std::move(bytes), StoreChange::none};
    return {writtenStore(reading.entries), StoreChange::sealed};
}
