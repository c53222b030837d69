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

std::string savedNoteEntry(const std::string& path, const FileIdentity& written, uint64_t after) {
    return store::savedEntry(path, written, after);
}

namespace {

// The chain of Line checks that a save note names: each entry's, in the order written.
uint64_t chainedWith(uint64_t chain, uint64_t lineCheck) {
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(lineCheck >> (8 * i));
    return store::hash64(std::string_view(bytes, sizeof bytes), chain);
}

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
        // The bytes pass their check only where no marker stands among them: so the bytes of one
        // line's entry are hashed at most once, and never those of another's.
        const bool pass = (next == npos || next >= claims) && store::bytesPass(text_, line);
        if (pass && next == claims && store::endMarkAt(text_, next) == line.lineCheck) {
            expected_ = next + store::kEndMarkSize;
            give(at, line, line.end, claims, true, expected_);
            return true;
        }
        out_.clean = false;
        // Within what an earlier line claims, only a whole entry is one: else these are its bytes.
        const bool inside = at < claimed_;
        claimed_ = std::max(claimed_, claims);
        if (inside) return false;
        // The text ends in the entry's end mark (the program or the power went while it was written;
        // zeros the disk put where the last bytes were to go count for nothing), or the end mark is
        // damaged but where its marker stands: the bytes are whole.
        const size_t written = std::max(writtenEnd_, claims);
        if (pass && (next == claims || std::string_view(store::endMark(line.lineCheck))
                                           .starts_with(text_.substr(claims, written - claims)))) {
            give(at, line, line.end, claims, true, next == claims ? claims : text_.size());
        } else if (next != npos && next > line.end && store::endMarkAt(text_, next) == line.lineCheck) {
            give(at, line, line.end, next, false, next + store::kEndMarkSize);
        } else if (next == npos && claims > writtenEnd_ && line.end < writtenEnd_) {
            give(at, line, line.end, writtenEnd_, false, text_.size());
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
        e.lineCheck = line.lineCheck;
        // A note counts only behind the very entries it was written behind: a copy of it written
        // elsewhere, or one behind entries lost or written twice since, is none.
        e.placed = line.kind != Kind::saved || line.after == chain_;
        chain_ = chainedWith(chain_, line.lineCheck);
        e.start = at;
        e.end = end;
        // Room for the entries the text holds at the rate of its first 64, and a quarter more, so a
        // store of many small entries is not moved again at every doubling.
        if (out_.entries.size() == 64) out_.entries.reserve(80 * text_.size() / std::max<size_t>(end, 1));
        out_.entries.push_back(std::move(e));
    }

    std::string_view text_;
    StoreReading out_;
    size_t expected_ = 0; // where the next entry starts when the text is whole entries
    size_t claimed_ = 0;  // up to where the lines read so far claim the text
    size_t writtenEnd_;   // where the text ends but for zeros
    bool recordBytes_;
    uint64_t chain_ = 0; // of the Line checks of the entries given so far
};

} // namespace

uint64_t entriesChain(const std::vector<StoreEntry>& entries, uint64_t chain) {
    for (const StoreEntry& e : entries)
        chain = chainedWith(chain, e.lineCheck);
    return chain;
}

StoreReading readStore(std::string_view text) {
    return Reader(text).read();
}

std::string writtenStore(const std::vector<StoreEntry>& entries) {
    size_t size = 0;
    for (const StoreEntry& e : entries)
        size += e.bytes.size() + 300;
    std::string out;
    out.reserve(size);
    uint64_t chain = 0; // of the Line checks of the entries written so far
    for (const StoreEntry& e : entries) {
        switch (e.kind) {
        case Kind::record:
            store::appendRecord(out, e.bytes, e.received, e.damaged);
            break;
        case Kind::comment:
            store::appendComment(out, e.bytes, *e.received, e.record);
            break;
        case Kind::saved:
            // A note that did not stand where it was written stays one that counts for nothing.
            store::appendSaved(out, e.bytes, e.written, e.placed ? chain : ~chain);
            break;
        }
        chain = chainedWith(chain, *store::endMarkAt(out, out.size() - store::kEndMarkSize));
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
        if (e.kind == Kind::saved && e.placed && fileIdentityOf(e.bytes) == e.written) from = e.end;
    return from;
}

LoadedStore loadedStore(std::string bytes, bool earlierPossible) {
    if (bytes.empty()) return {};
    if (earlierPossible && earlierLayout(bytes)) {
        const std::vector<StoreEntry> entries = earlierEntries(bytes);
        std::string text = writtenStore(entries);
        const uint64_t chain = entriesChain(Reader(text, false).read().entries);
        return {std::move(text), StoreChange::migrated, chain};
    }
    // A store as written (nearly always) is looked at without copying its records.
    if (const StoreReading look = Reader(bytes, false).read(); look.clean)
        return {std::move(bytes), StoreChange::none, entriesChain(look.entries)};
    const StoreReading reading = readStore(bytes);
    return {writtenStore(reading.entries), StoreChange::sealed, entriesChain(reading.entries)};
}
