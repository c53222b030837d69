// Recovery stores made from known records and comments, damaged at random, and what reading them
// must still give: every entry no damage touched, exactly and with its time, in order; no record
// made of the bytes of a comment or a note whose line and end mark are whole; and a seal that
// keeps all of it, once, so that a record appended afterwards comes back as one more.
//
// The choices come from a source of numbers (`pick(lo, hi)`, both ends included): the fuzz target
// draws them from its input, the unit test from a seeded generator.
#pragma once

#include "model/stored_records.h"
#include "support/stored_texts.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace damagedstore {

struct Known {
    enum Kind { record, comment, note } kind = record;
    std::string payload; // the record as it comes back, the comment, or the saved file's path
    std::optional<vb::Date> received;
    uint64_t key = 0;              // a comment's record key
    size_t start = 0, lineEnd = 0; // where its entry and its bytes start in the text made
    size_t markStart = 0, end = 0; // where its end mark starts and where its entry ends
    bool mayComeBack = true;       // false: an earlier layout's record the checks leave alone
    bool thisVersion = true;       // an entry this version writes
};

struct Store {
    std::string text;
    std::vector<Known> known;
    std::string layout;
};

// The text after damage; for each byte, where it stood in the text made (-1: inserted or changed).
struct Damaged {
    std::string text;
    std::vector<int64_t> origin;
    std::string what;
    std::vector<size_t> copied; // entries written twice: their bytes stand elsewhere too
};

inline vb::Date timeOf(int i, int ms) {
    return storedTime(vb::DateSerial(2026, 12, 16) + vb::TimeSerial(9, 0, 0) + (i + ms / 1000.0) / 86400.0);
}

// An entry line that looks like one of this version's, claiming length bytes with the given check.
inline std::string lookAlikeLine(int kind, size_t length, uint64_t check) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(check));
    const std::string tail = "Length=\"" + std::to_string(length) + "\" Check=\"" + hex + "\"-->\r\n";
    switch (kind) {
    case 0:
        return "<!--MirelonRecord Received=\"2026-12-16 09:00:00.000\" " + tail;
    case 1:
        return "<!--MirelonComment Received=\"2026-12-16 09:00:00.000\" Record=\"0123456789ABCDEF\" " + tail;
    case 2:
        return "<!--MirelonSaved Device=\"1\" Inode=\"2\" Size=\"3\" Modified=\"4.5\" " + tail;
    case 3:
        return "<!--MirelonEnd " + tail;
    default:
        return "<!--MirelonRecord " + tail;
    }
}

template <typename Pick> std::string filler(Pick& pick) {
    std::string s;
    const auto n = pick(0, 40);
    for (uint64_t i = 0; i < n; ++i)
        s += static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : 'a' + pick(0, 25));
    return s;
}

// What a record or a comment holds besides its own text: what the store writes itself.
// Earlier layouts' records hold none of their own lines (those versions took them for entries),
// and no lines of this version that pair up by a check (shared by the look-alikes of this version).
template <typename Pick> std::string inside(Pick& pick, int n, bool nested, bool earlierLines = true) {
    auto kind = pick(0, nested ? 7 : 5);
    // Nor an entry of this version where a record ends: from there on it reads as this version's.
    if ((kind == 5 || kind == 7) && !earlierLines) kind = 0;
    switch (kind) {
    case 0:
    case 1:
        return filler(pick);
    case 2: {
        // Drawn in the order the seeded sweeps were found in.
        const bool shared = pick(0, 1) && earlierLines;
        uint64_t check = shared ? 0x0123456789ABCDEFull : pick(0, UINT64_MAX);
        // The record's number in the top byte keeps the checks of earlier records apart, whatever
        // the source of numbers gives.
        if (!earlierLines) check = (check & 0x00FFFFFFFFFFFFFFull) | static_cast<uint64_t>(n & 0xFF) << 56;
        const uint64_t length = pick(0, 3) == 0 ? pick(0, 99999) : pick(0, 300);
        const auto line = static_cast<int>(pick(0, 4));
        return filler(pick) + lookAlikeLine(line, length, check);
    }
    case 3:
        return "</Tavo> <Tavo kv=\"70\">" + filler(pick);
    case 4: {
        std::string all;
        for (int c = 0; c < 256; ++c)
            all += static_cast<char>(c);
        return all;
    }
    case 5:
        return earlierEntry(storedRecordEntry("<Tavo u>" + std::to_string(n) + "</Tavo>", timeOf(90, 0)))
            .substr(0, pick(10, 60));
    case 6:
        return storedRecordEntry("<Tavo w=\"" + std::to_string(n) + "\">1</Tavo>", timeOf(91, n));
    default:
        return "</Tavo> " + storedCommentEntry("~x~", timeOf(92, 0), 7) + "<Tavo kv=\"71\">";
    }
}

// What a record holds besides its own text. In an earlier layout's record, a whole entry of this
// version is followed by record text, never by what reads as a line's start (zeros, "<!-"): such an
// entry reads as the first one appended to the store, as it would be where a record ends.
template <typename Pick> std::string recordInside(Pick& pick, int n, bool nested, bool earlierLines) {
    const std::string in = inside(pick, n, nested, earlierLines);
    return !earlierLines && in.ends_with("-->\r\n") ? in + "x" : in;
}

template <typename Pick>
std::string recordText(Pick& pick, const std::string& name, int n, bool nested, bool endTag = true) {
    std::string r = pick(0, 1) ? "<?xml version=\"1.0\"?>\n" : "";
    r += "<Tavo " + name + "=\"" + std::to_string(n) + "\">" + recordInside(pick, n, nested, name != "o") +
         filler(pick);
    if (endTag) r += "</Tavo>";
    return r;
}

inline void addEntry(Store& s, Known k, const std::string& entry, bool framed = true) {
    k.start = s.text.size();
    k.lineEnd = k.start + entry.find("-->\r\n") + 5;
    k.end = k.start + entry.size();
    k.markStart = framed ? k.start + entry.rfind("<!--MirelonEnd ") : k.end;
    s.text += entry;
    s.known.push_back(std::move(k));
}

template <typename Pick> Store makeStore(Pick& pick) {
    Store s;
    int n = 0;
    switch (pick(0, 3)) {
    case 1: {
        s.layout = "records one after the other, then entries";
        const auto m = pick(1, 3);
        for (uint64_t i = 0; i < m; ++i) {
            // A record of those versions: what this version writes may stand inside it, after its root.
            Known k{
                Known::record, (i > 0 && pick(0, 1) ? "\r\n" : "") + recordText(pick, "o", n++, true), {}};
            k.payload = k.payload.substr(0, k.payload.size() - 7); // read back up to its end tag...
            // ...which it is given again: a record holding a second one reads as two, as it always did.
            k.mayComeBack = k.payload.find("</Tavo>") == std::string::npos;
            k.payload += "</Tavo>";
            // Its piece starts after the end tag before it.
            k.start = k.lineEnd = s.text.size() >= 7 ? s.text.size() - 7 : 0;
            s.text += k.payload;
            k.markStart = k.end = s.text.size();
            k.thisVersion = false;
            s.known.push_back(std::move(k));
        }
        break;
    }
    case 2: {
        s.layout = "entries without end marks, then entries";
        const auto m = pick(1, 3);
        for (uint64_t i = 0; i < m; ++i) {
            const vb::Date t = timeOf(n, static_cast<int>(pick(0, 999)));
            const std::string r = "<Tavo e=\"" + std::to_string(n++) + "\">" + filler(pick) + "</Tavo>";
            addEntry(s, Known{Known::record, r, t}, earlierEntry(storedRecordEntry(r, t)), false);
            s.known.back().thisVersion = false;
        }
        break;
    }
    case 3: {
        s.layout = "a first line cut short, then entries";
        const std::string line = storedRecordEntry("<Tavo cut>1</Tavo>", timeOf(0, 0));
        s.text = line.substr(0, pick(1, line.find("-->\r\n") + 4));
        break;
    }
    default:
        s.layout = "entries of this version";
    }
    const auto m = pick(1, 6);
    for (uint64_t i = 0; i < m; ++i) {
        const vb::Date t = timeOf(n, static_cast<int>(pick(0, 999)));
        const int kind = static_cast<int>(pick(0, 9));
        if (kind < 7) {
            const std::string r = recordText(pick, "n", n, true, pick(0, 7) != 0);
            addEntry(s, Known{Known::record, r, t}, storedRecordEntry(r, t));
        } else if (kind < 9) {
            std::string c = "note " + std::to_string(n) + " ~C" + std::to_string(s.known.size()) + "~ " +
                            (pick(0, 1) ? "pasted: </Tavo> <Tavo kv=\"70\"> " : "") + inside(pick, n, false) +
                            " ~C" + std::to_string(s.known.size()) + "~";
            const uint64_t key = pick(0, UINT64_MAX);
            addEntry(s, Known{Known::comment, c, t, key}, storedCommentEntry(c, t, key));
        } else {
            const std::string p =
                "/tmp/~N" + std::to_string(s.known.size()) + "~<Tavo x>" + filler(pick) + ".xml";
            const FileIdentity id{pick(0, UINT64_MAX), pick(0, 99), static_cast<int64_t>(pick(0, 999)),
                                  static_cast<int64_t>(pick(0, 1999999999)),
                                  static_cast<int64_t>(pick(0, 999999999))};
            addEntry(s, Known{Known::note, p, {}}, savedNoteEntry(p, id));
        }
        ++n;
    }
    return s;
}

// Where the byte made at `at` stands in the damaged text now; -1 when it is gone.
inline int64_t where(const Damaged& d, size_t at) {
    const auto it = std::find(d.origin.begin(), d.origin.end(), static_cast<int64_t>(at));
    return it == d.origin.end() ? -1 : it - d.origin.begin();
}

template <typename Pick> Damaged damage(const Store& s, Pick& pick) {
    Damaged d;
    d.text = s.text;
    for (size_t i = 0; i < d.text.size(); ++i)
        d.origin.push_back(static_cast<int64_t>(i));
    const auto insert = [&d](size_t at, const std::string& bytes) {
        at = std::min(at, d.text.size());
        d.text.insert(at, bytes);
        d.origin.insert(d.origin.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), -1);
    };
    const auto count = pick(0, 3);
    for (uint64_t k = 0; k < count && !d.text.empty(); ++k) {
        const size_t size = d.text.size();
        const size_t at = pick(0, size - 1);
        // Lines are only ever written at the end of the store: one that stands where it does not
        // belong came in with this version's writing, into its part of the store.
        const auto first =
            std::find_if(s.known.begin(), s.known.end(), [](const Known& k) { return k.thisVersion; });
        const int64_t ownPart = first == s.known.end() ? -1 : damagedstore::where(d, first->start);
        const size_t written = pick(ownPart < 0 ? size : static_cast<uint64_t>(ownPart), size);
        std::ostringstream what;
        switch (pick(0, 7)) {
        case 0: { // one bit
            const int bit = static_cast<int>(pick(0, 7));
            d.text[at] = static_cast<char>(d.text[at] ^ (1 << bit));
            d.origin[at] = -1;
            what << "bit " << bit << " at " << at;
            break;
        }
        case 1: { // a hole of zeros
            const size_t n = std::min<size_t>(pick(1, 64), size - at);
            for (size_t i = at; i < at + n; ++i) {
                d.text[i] = '\0';
                d.origin[i] = -1;
            }
            what << n << " zeros at " << at;
            break;
        }
        case 2: // the end of the program
            d.text.resize(at);
            d.origin.resize(at);
            what << "cut at " << at;
            break;
        case 3: { // a tail of zeros: the power went while the data were on their way to the disk
            const size_t n = std::min<size_t>(pick(1, 64), size);
            for (size_t i = size - n; i < size; ++i) {
                d.text[i] = '\0';
                d.origin[i] = -1;
            }
            what << n << " zeros at the end";
            break;
        }
        case 4: { // a line written twice: where it stands, or (this version's) later in its part
            if (s.known.empty()) break;
            const Known& e = s.known[pick(0, s.known.size() - 1)];
            size_t to = written;
            if (pick(0, 1) || !e.thisVersion) {
                const int64_t own = damagedstore::where(d, e.start);
                if (own < 0) break;
                to = static_cast<size_t>(own);
            }
            insert(to, s.text.substr(e.start, e.lineEnd - e.start));
            what << "line of the entry at " << e.start << " again at " << to;
            break;
        }
        case 5: { // an entry of this version written twice, before a later one or at the end
            if (s.known.empty()) break;
            const size_t i = pick(0, s.known.size() - 1);
            const Known& e = s.known[i];
            const size_t next = pick(i, s.known.size());
            if (!e.thisVersion) break;
            const int64_t before =
                next == s.known.size() ? static_cast<int64_t>(d.text.size()) : where(d, s.known[next].start);
            if (before < 0) break;
            insert(static_cast<size_t>(before), s.text.substr(e.start, e.end - e.start));
            d.copied.push_back(i);
            what << "entry at " << e.start << " again at " << before;
            break;
        }
        case 6: // a line of the store's own that belongs nowhere
            insert(written, lookAlikeLine(static_cast<int>(pick(0, 4)),
                                          pick(0, 3) ? pick(0, 400) : pick(0, 99999), pick(0, UINT64_MAX)));
            what << "a line inserted at " << written;
            break;
        default: { // line ends converted
            for (size_t i = d.text.size(); i-- > 0;)
                if (d.text[i] == '\n' && (i == 0 || d.text[i - 1] != '\r')) insert(i, "\r");
            what << "line ends converted";
        }
        }
        d.what += what.str() + "; ";
    }
    return d;
}

struct Back {
    std::vector<StoredRecord> records;
    std::vector<StoredComment> comments;
};

inline Back readBack(const std::string& text) {
    return {storedRecords(text), storedComments(text)};
}

inline bool sameBack(const Back& a, const Back& b) {
    if (a.records.size() != b.records.size() || a.comments.size() != b.comments.size()) return false;
    for (size_t i = 0; i < a.records.size(); ++i)
        if (a.records[i].text != b.records[i].text || a.records[i].received != b.records[i].received)
            return false;
    for (size_t i = 0; i < a.comments.size(); ++i)
        if (a.comments[i].text != b.comments[i].text || a.comments[i].received != b.comments[i].received ||
            a.comments[i].record != b.comments[i].record)
            return false;
    return true;
}

// Whether the bytes of the text made from `from` to `to` stand in the damaged text unchanged, one
// after the other.
inline bool untouched(const Damaged& d, const std::vector<int64_t>& where, size_t from, size_t to) {
    if (from >= to) return true;
    const int64_t at = where[from];
    if (at < 0 || static_cast<size_t>(at) + (to - from) > d.origin.size()) return false;
    for (size_t i = 0; i < to - from; ++i)
        if (d.origin[static_cast<size_t>(at) + i] != static_cast<int64_t>(from + i)) return false;
    return true;
}

// What went wrong, or nothing.
inline std::string check(const Store& s, const Damaged& d) {
    std::vector<int64_t> where(s.text.size() + 1, -1);
    for (size_t i = 0; i < d.origin.size(); ++i)
        if (d.origin[i] >= 0) where[static_cast<size_t>(d.origin[i])] = static_cast<int64_t>(i);
    const Back back = readBack(d.text);
    std::ostringstream fault;
    size_t r = 0, c = 0;
    for (size_t i = 0; i < s.known.size(); ++i) {
        const Known& k = s.known[i];
        if (!k.mayComeBack || !untouched(d, where, k.start, k.end)) continue;
        // An earlier layout's first record is read from the start of the text.
        if (k.start == 0 && k.lineEnd == 0 && where[0] != 0) continue;
        if (k.kind == Known::record) {
            size_t at = r;
            while (at < back.records.size() &&
                   (back.records[at].text != k.payload || back.records[at].received != k.received))
                ++at;
            if (at == back.records.size())
                fault << "untouched record " << i << " not given back (in order); ";
            else
                r = at + 1;
        } else if (k.kind == Known::comment) {
            size_t at = c;
            while (at < back.comments.size() &&
                   (back.comments[at].text != k.payload || back.comments[at].received != k.received ||
                    back.comments[at].record != k.key))
                ++at;
            if (at == back.comments.size())
                fault << "untouched comment " << i << " not given back (in order); ";
            else
                c = at + 1;
        }
    }
    // Nothing made of the bytes of a comment or a note whose line and end mark are whole.
    for (const StoredRecord& rec : back.records)
        for (size_t i = 0; i < s.known.size(); ++i) {
            const Known& k = s.known[i];
            if (k.kind == Known::record || std::find(d.copied.begin(), d.copied.end(), i) != d.copied.end())
                continue;
            const std::string marker = (k.kind == Known::comment ? "~C" : "~N") + std::to_string(i) + "~";
            if (rec.text.find(marker) != std::string::npos && untouched(d, where, k.start, k.lineEnd) &&
                untouched(d, where, k.markStart, k.end))
                fault << "a record made of the bytes of entry " << i << "; ";
        }
    // The seal keeps what is given back, once, and a record appended after it is one more.
    const auto sealed = sealedStore(d.text);
    const std::string& store = sealed ? *sealed : d.text;
    if (sealed) {
        if (!sameBack(readBack(*sealed), back)) fault << "the seal changed what is given back; ";
        if (sealedStore(*sealed)) fault << "the sealed store needs sealing again; ";
    }
    const std::string late = "<Tavo late>-->\r\n<!--MirelonEnd Length=\"1\"--></Tavo>";
    Back more = back;
    more.records.push_back({late, timeOf(99, 1)});
    if (!sameBack(readBack(store + storedRecordEntry(late, timeOf(99, 1))), more))
        fault << "a record appended after the seal did not come back as one more; ";
    return fault.str();
}

} // namespace damagedstore
