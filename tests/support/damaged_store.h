// Recovery stores made from known records, comments and save notes, damaged at random, and what
// reading them must still give: every entry no damage touched, exactly and with its time; no entry
// read from anywhere but a line the program wrote (or a copy of one that damage wrote again), so
// nothing is made of the bytes of a record, a comment or a path, whatever they hold; no field of a
// damaged line taken for true; and a rewrite that keeps all of it, once, so that a record appended
// afterwards comes back as one more.
//
// What the entries hold is drawn to be hard: whole entries of the same store (as a comment holds
// what was pasted into it), their lines, end marks and markers alone, escape bytes, every byte
// value, the whole store so far. The damage: flipped bits, holes of zeros, cuts, bytes lost,
// bytes inserted (random ones, or pieces of the store itself: lines, end marks, markers, the
// start of a line), zeros at the end or added after it, whole entries written twice, line ends
// converted.
//
// The choices come from a source of numbers (`pick(lo, hi)`, both ends included): the fuzz target
// draws them from its input, the unit test from a seeded generator.
#pragma once

#include "model/stored_records.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace damagedstore {

struct Known {
    store::Kind kind = store::Kind::record;
    std::string bytes;
    std::optional<vb::Date> received;
    uint64_t key = 0;
    FileIdentity written;
    bool damaged = false; // a record written again as what was left of a damaged one
    // Where its entry, its bytes, its end mark and its end stand in the text made.
    size_t start = 0, lineEnd = 0, markStart = 0, end = 0;
    uint64_t lineCheck = 0; // its line's, as its end mark repeats it
};

struct Store {
    std::string text;
    std::vector<Known> known;
};

// The text after damage; for each byte, where it stood in the text made (-1 when inserted or
// changed), and, for a byte of a copy of an entry's text that damage wrote, where it stands in that
// entry's text (-1 for none).
struct Damaged {
    std::string text;
    std::vector<int64_t> origin;
    std::vector<int64_t> copied;
    std::string what;
};

inline vb::Date timeOf(int i, int ms) {
    return storedTime(vb::DateSerial(2026, 12, 16) + vb::TimeSerial(9, 0, 0) + (i + ms / 1000.0) / 86400.0);
}

template <typename Pick> std::string filler(Pick& pick, uint64_t most = 40) {
    std::string s;
    const auto n = pick(0, most);
    for (uint64_t i = 0; i < n; ++i)
        s += static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : 'a' + pick(0, 25));
    return s;
}

// What a record, a comment or a path holds besides text of its own: what the store writes itself.
template <typename Pick> std::string inside(Pick& pick, const Store& s) {
    const Known* earlier = s.known.empty() ? nullptr : &s.known[pick(0, s.known.size() - 1)];
    const std::string entry = earlier ? s.text.substr(earlier->start, earlier->end - earlier->start)
                                      : store::recordEntry("<Tavo p>1</Tavo>", timeOf(90, 0));
    const size_t lineEnd = entry.find("-->\r\n") + 5;
    switch (pick(0, 11)) {
    case 0:
    case 1:
        return filler(pick);
    case 2: // an entry of the same store, pasted whole
        return entry;
    case 3: // the start of one: its line, or more
        return entry.substr(0, pick(1, entry.size()));
    case 4: // its end mark, or its line alone
        return pick(0, 1) ? entry.substr(entry.rfind(store::kMarker)) : entry.substr(0, lineEnd);
    case 5:
        return std::string(store::kMarker) + filler(pick, 8);
    case 6: {
        const char* const escapes[] = {"\x1BM", "\x1B\x45", "\x1B", "\x1B\x1BM", "<!--Mirelon\x1BM"};
        return escapes[pick(0, 4)];
    }
    case 7: {
        std::string all;
        for (int c = 0; c < 256; ++c)
            all += static_cast<char>(c);
        return all;
    }
    case 8: // the whole store so far
        return s.text.substr(0, 4000);
    case 9: // lines of the earlier layouts
        return "<!--MirelonRecord Received=\"2026-12-16 09:00:00.000\" Length=\"3\" "
               "Check=\"0123456789ABCDEF\"-->\r\nabc"
               "<!--MirelonEnd Length=\"3\" Check=\"0123456789ABCDEF\"-->\r\n";
    case 10: // an entry of this layout of bytes not in the store
        return store::commentEntry(filler(pick), timeOf(91, 0), pick(0, UINT64_MAX));
    default:
        return "</Tavo> <Tavo kv=\"70\">" + filler(pick);
    }
}

inline void addEntry(Store& s, Known k, const std::string& entry) {
    k.start = s.text.size();
    k.lineEnd = k.start + entry.find("-->\r\n") + 5;
    k.markStart = k.start + entry.rfind(store::kMarker);
    k.lineCheck = *store::endMarkAt(entry, entry.size() - store::kEndMarkSize);
    s.text += entry;
    k.end = s.text.size();
    s.known.push_back(std::move(k));
}

template <typename Pick> Store makeStore(Pick& pick) {
    Store s;
    const auto m = pick(1, 7);
    for (uint64_t n = 0; n < m; ++n) {
        const int i = static_cast<int>(n);
        const vb::Date t = timeOf(i, static_cast<int>(pick(0, 999)));
        const auto kind = pick(0, 19);
        Known k;
        if (kind < 12) {
            k.bytes = "<Tavo n=\"" + std::to_string(i) + "\">" + inside(pick, s) + filler(pick) +
                      (pick(0, 7) ? "</Tavo>" : "");
            if (pick(0, 5)) k.received = t;
            k.damaged = pick(0, 9) == 0;
            addEntry(s, k, store::recordEntry(k.bytes, k.received, k.damaged));
        } else if (kind < 16) {
            k.kind = store::Kind::comment;
            k.bytes = "note " + std::to_string(i) + " " + inside(pick, s) + " " + filler(pick);
            k.received = t;
            k.key = pick(0, UINT64_MAX);
            addEntry(s, k, store::commentEntry(k.bytes, t, k.key));
        } else if (kind < 19) {
            k.kind = store::Kind::saved;
            k.bytes = "/tmp/log " + std::to_string(i) + inside(pick, s) + ".xml";
            k.written = {pick(0, UINT64_MAX), pick(0, 99), static_cast<int64_t>(pick(0, 999)),
                         static_cast<int64_t>(pick(0, 1999999999)), static_cast<int64_t>(pick(0, 999999999))};
            addEntry(s, k, store::savedEntry(k.bytes, k.written, entriesChain(readStore(s.text).entries)));
        } else {
            // A record written again after a save: an exposure undone before it and brought back.
            const auto saved = std::find_if(s.known.rbegin(), s.known.rend(),
                                            [](const Known& e) { return e.kind == store::Kind::saved; });
            const auto record = std::find_if(saved, s.known.rend(), [](const Known& e) {
                return e.kind == store::Kind::record && !e.damaged;
            });
            if (record == s.known.rend()) continue;
            Known again = *record;
            addEntry(s, again, s.text.substr(record->start, record->end - record->start));
        }
    }
    return s;
}

template <typename Pick> Damaged damage(const Store& s, Pick& pick) {
    Damaged d;
    d.text = s.text;
    for (size_t i = 0; i < d.text.size(); ++i)
        d.origin.push_back(static_cast<int64_t>(i));
    d.copied.assign(d.text.size(), -1);
    // Inserts bytes; those that are a copy of the text made from `from` on say so.
    const auto insert = [&d](size_t at, const std::string& bytes, int64_t from = -1) {
        at = std::min(at, d.text.size());
        d.text.insert(at, bytes);
        d.origin.insert(d.origin.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), -1);
        d.copied.insert(d.copied.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), -1);
        for (size_t i = 0; from >= 0 && i < bytes.size(); ++i)
            d.copied[at + i] = from + static_cast<int64_t>(i);
    };
    // Bytes changed where they stand.
    const auto changed = [&d](size_t from, size_t to) {
        std::fill(d.origin.begin() + static_cast<std::ptrdiff_t>(from),
                  d.origin.begin() + static_cast<std::ptrdiff_t>(to), -1);
        std::fill(d.copied.begin() + static_cast<std::ptrdiff_t>(from),
                  d.copied.begin() + static_cast<std::ptrdiff_t>(to), -1);
    };
    const auto count = pick(0, 3);
    for (uint64_t n = 0; n < count && !d.text.empty(); ++n) {
        const size_t size = d.text.size();
        const size_t at = pick(0, size - 1);
        std::ostringstream what;
        switch (pick(0, 10)) {
        case 0: { // one bit
            const int bit = static_cast<int>(pick(0, 7));
            d.text[at] = static_cast<char>(d.text[at] ^ (1 << bit));
            changed(at, at + 1);
            what << "bit " << bit << " at " << at;
            break;
        }
        case 1: { // a hole of zeros
            const size_t k = std::min<size_t>(pick(1, 64), size - at);
            std::fill(d.text.begin() + static_cast<std::ptrdiff_t>(at),
                      d.text.begin() + static_cast<std::ptrdiff_t>(at + k), '\0');
            changed(at, at + k);
            what << k << " zeros at " << at;
            break;
        }
        case 2: // the end of the program
            d.text.resize(at);
            d.origin.resize(at);
            d.copied.resize(at);
            what << "cut at " << at;
            break;
        case 3: { // bytes lost
            const size_t k = std::min<size_t>(pick(1, 64), size - at);
            d.text.erase(at, k);
            d.origin.erase(d.origin.begin() + static_cast<std::ptrdiff_t>(at),
                           d.origin.begin() + static_cast<std::ptrdiff_t>(at + k));
            d.copied.erase(d.copied.begin() + static_cast<std::ptrdiff_t>(at),
                           d.copied.begin() + static_cast<std::ptrdiff_t>(at + k));
            what << k << " bytes lost at " << at;
            break;
        }
        case 4: // bytes of no meaning inserted
            insert(at, filler(pick, 16));
            what << "bytes inserted at " << at;
            break;
        case 5: { // a piece of the store itself inserted: a line, an end mark, a marker, the start of one
            const size_t i = pick(0, s.known.size() - 1);
            const Known& k = s.known[i];
            const std::string entry = s.text.substr(k.start, k.end - k.start);
            const size_t lineEnd = entry.find("-->\r\n") + 5;
            const size_t markAt = entry.rfind(store::kMarker);
            std::string piece;
            switch (pick(0, 3)) {
            case 0:
                piece = entry.substr(0, lineEnd);
                break;
            case 1:
                piece = entry.substr(markAt);
                break;
            case 2:
                piece = std::string(store::kMarker);
                break;
            default:
                piece = entry.substr(0, pick(1, lineEnd));
            }
            insert(at, piece, static_cast<int64_t>(k.start + (piece.size() == 11 ? 0 : entry.find(piece))));
            what << "a piece of the entry at " << k.start << " (" << piece.size() << " bytes) inserted at "
                 << at;
            break;
        }
        case 6: { // zeros at the end: over it, or after it
            const size_t k = std::min<size_t>(pick(1, 64), size);
            if (pick(0, 1)) {
                std::fill(d.text.end() - static_cast<std::ptrdiff_t>(k), d.text.end(), '\0');
                changed(size - k, size);
                what << k << " zeros over the end";
            } else {
                insert(size, std::string(k, '\0'));
                what << k << " zeros after the end";
            }
            break;
        }
        case 7:
        case 8: { // an entry written twice: right after itself, or later
            const size_t i = pick(0, s.known.size() - 1);
            const Known& k = s.known[i];
            const auto own = std::find(d.origin.begin(), d.origin.end(), static_cast<int64_t>(k.end - 1));
            if (own == d.origin.end()) break;
            const size_t after = static_cast<size_t>(own - d.origin.begin()) + 1;
            const size_t to = pick(0, 1) ? after : pick(after, d.text.size());
            insert(to, s.text.substr(k.start, k.end - k.start), static_cast<int64_t>(k.start));
            what << "entry " << i << " again at " << to;
            break;
        }
        case 9: { // a whole entry written again anywhere (a write that went astray)
            const size_t i = pick(0, s.known.size() - 1);
            const Known& k = s.known[i];
            insert(at, s.text.substr(k.start, k.end - k.start), static_cast<int64_t>(k.start));
            what << "entry " << i << " again at " << at;
            break;
        }
        default: // line ends converted
            for (size_t i = d.text.size(); i-- > 0;)
                if (d.text[i] == '\n' && (i == 0 || d.text[i - 1] != '\r')) insert(i, "\r");
            what << "line ends converted";
        }
        d.what += what.str() + "; ";
    }
    return d;
}

// Whether the bytes of the text made from `from` to `to` stand in the damaged text unchanged, one
// after the other.
inline bool untouched(const Damaged& d, const std::vector<int64_t>& where, size_t from, size_t to) {
    const int64_t at = where[from];
    if (at < 0 || static_cast<size_t>(at) + (to - from) > d.origin.size()) return false;
    for (size_t i = 0; i < to - from; ++i)
        if (d.origin[static_cast<size_t>(at) + i] != static_cast<int64_t>(from + i)) return false;
    return true;
}

// The fields read are those written; a record whose line was damaged may have lost its time.
inline bool sameFields(const StoreEntry& e, const Known& k) {
    return e.kind == k.kind && (e.received == k.received || (e.kind == store::Kind::record && !e.received)) &&
           e.record == k.key && e.written == k.written;
}

inline bool exact(const StoreEntry& e, const Known& k) {
    return sameFields(e, k) && e.received == k.received && e.bytes == k.bytes && e.damaged == k.damaged;
}

inline bool sameEntries(const std::vector<StoreEntry>& a, const std::vector<StoreEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StoreEntry& x, const StoreEntry& y) {
        return x.kind == y.kind && x.bytes == y.bytes && x.received == y.received && x.record == y.record &&
               x.written == y.written && x.damaged == y.damaged && x.placed == y.placed;
    });
}

// What went wrong, or nothing.
inline std::string check(const Store& s, const Damaged& d) {
    std::vector<int64_t> where(s.text.size() + 1, -1);
    for (size_t i = 0; i < d.origin.size(); ++i)
        if (d.origin[i] >= 0) where[static_cast<size_t>(d.origin[i])] = static_cast<int64_t>(i);
    const StoreReading reading = readStore(d.text);
    std::ostringstream fault;
    // Each entry read stands on a line the program wrote, or on a copy of one that damage wrote:
    // its fields are those written, and a whole one's bytes too.
    int64_t last = -1;                         // the last entry read on its own line
    std::vector<const StoreEntry*> readBefore; // the entries read so far
    for (const StoreEntry& e : reading.entries) {
        // The line read stands where the program wrote one (perhaps in pieces, perhaps a copy that
        // damage wrote): no byte of its fields that damage did not make up is a byte of an
        // entry's bytes, and the last of them tells whose line it is.
        const size_t lineEnd = std::min(d.text.find("-->\r\n", e.start), d.text.size());
        const size_t fieldsEnd = std::min(d.text.find(" Line=\"", e.start), lineEnd);
        int64_t k = -1;
        bool ofBytes = false;
        for (size_t at = e.start + store::kMarker.size(); at < fieldsEnd; ++at) {
            const int64_t o = d.origin[at] >= 0 ? d.origin[at] : d.copied[at];
            for (size_t i = 0; o >= 0 && i < s.known.size(); ++i)
                if (s.known[i].start <= static_cast<size_t>(o) && static_cast<size_t>(o) < s.known[i].end) {
                    ofBytes = ofBytes || (static_cast<size_t>(o) >= s.known[i].lineEnd &&
                                          static_cast<size_t>(o) < s.known[i].markStart);
                    k = static_cast<int64_t>(i) + (static_cast<size_t>(o) >= s.known[i].markStart);
                }
        }
        // A record back without its time (its line damaged) is told by its bytes: they must stand
        // where a record's bytes were written, and be those.
        if ((k < 0 || ofBytes) && e.kind == store::Kind::record && !e.received && !e.damaged) {
            const size_t at = e.end - store::kEndMarkSize - store::escaped(e.bytes).size();
            const int64_t o = at < d.origin.size() ? (d.origin[at] >= 0 ? d.origin[at] : d.copied[at]) : -1;
            k = -1;
            ofBytes = false;
            for (size_t i = 0; o >= 0 && i < s.known.size(); ++i)
                if (s.known[i].lineEnd == static_cast<size_t>(o) && s.known[i].kind == store::Kind::record)
                    k = static_cast<int64_t>(i);
        }
        if (k < 0 || ofBytes || static_cast<size_t>(k) >= s.known.size()) {
            fault << "an entry read at " << e.start << " where the program wrote no line; ";
            continue;
        }
        const Known& known = s.known[static_cast<size_t>(k)];
        if (!sameFields(e, known)) fault << "entry " << k << " read with other fields than written; ";
        // A note counts for the entries read before it: each must be one written before it.
        if (e.kind == store::Kind::saved && e.placed)
            for (const StoreEntry* r : readBefore)
                if (std::none_of(s.known.begin(), s.known.begin() + k,
                                 [r](const Known& w) { return w.lineCheck == r->lineCheck; }))
                    fault << "note " << k << " counted for an entry written after it; ";
        readBefore.push_back(&e);
        if (!e.damaged && (e.bytes != known.bytes || known.damaged))
            fault << "entry " << k << " read whole with other bytes than written; ";
        // Those read on lines that stand as written, in the order written.
        if (std::all_of(d.origin.begin() + static_cast<std::ptrdiff_t>(e.start),
                        d.origin.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                        [](int64_t o) { return o >= 0; })) {
            if (k <= last) fault << "entries read out of order; ";
            last = k;
        }
    }
    // Every entry no damage touched comes back exactly (a record written twice, once).
    for (size_t i = 0; i < s.known.size(); ++i) {
        const Known& k = s.known[i];
        if (untouched(d, where, k.start, k.end) &&
            std::none_of(reading.entries.begin(), reading.entries.end(),
                         [&k](const StoreEntry& e) { return exact(e, k); }))
            fault << "untouched entry " << i << " not given back; ";
    }
    // The rewrite keeps what is given back, once, and a record appended after it is one more.
    const LoadedStore sealed = loadedStore(d.text, false);
    const StoreReading again = readStore(sealed.text);
    if (!again.clean) fault << "the rewritten store is not clean; ";
    if (!sameEntries(again.entries, reading.entries)) fault << "the rewrite changed what is given back; ";
    if (sealed.change == StoreChange::none && (sealed.text != d.text || !reading.clean))
        fault << "a store not clean left as it was; ";
    const std::string late = "<Tavo late>\x1B<!--MirelonEnd Check=\"0\"--></Tavo>";
    std::vector<StoreEntry> more = reading.entries;
    StoreEntry added;
    added.bytes = late;
    added.received = timeOf(99, 1);
    more.push_back(added);
    const StoreReading appended = readStore(sealed.text + storedRecordEntry(late, timeOf(99, 1)));
    if (!appended.clean || !sameEntries(appended.entries, more))
        fault << "a record appended after the rewrite did not come back as one more; ";
    return fault.str();
}

} // namespace damagedstore
