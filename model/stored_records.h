// The records in the crash-recovery store's text. Each record is stored behind a line that gives
// its receive time, its length and two checks, and is followed by an end mark:
//   <!--MirelonRecord Received="2026-12-15 02:45:27.123" Length="1234" Check="…" Line="…"-->CR LF
//   the 1234 bytes of the record, escaped (see store_entries.h)
//   <!--MirelonEnd Line="…"-->CR LF
// so recovery gives back every record exactly as it was received, whatever bytes it holds, with the
// time it was received. A record whose time is not known (one of a store of an earlier layout) has
// the line <!--MirelonRecord Length="…" Check="…" Line="…"-->.
//
// A comment the user gives a received exposure follows, once he stops typing, as
//   <!--MirelonComment Received="…" Record="0123456789ABCDEF" Length="n" Check="…" Line="…"-->CR LF
// the comment and the end mark: it belongs to the exposure received at that time whose kept record
// text has that key (see storedRecordKey; records received within one second share their time),
// the latest such note counting.
//
// A save notes itself once the new log file is written in full, just before that file takes the
// place of the old one:
//   <!--MirelonSaved Device="2049" Inode="1234" Size="5678" Modified="1765000000.123456789"
//   After="…" Length="n" Check="…" Line="…"-->CR LF
// the log file's path and the end mark. While the file of that path is the very file written, the
// records stored before the note are in it, so a program ended between the save and the emptying of
// the store does not offer them again. The note names the entries it was written behind (After: a
// chain of their Line checks, in order): a copy of it that damage wrote elsewhere, or one behind
// entries damage took away or wrote twice, counts for nothing (the records are offered again).
//
// Reading (readStore) takes each marker of the text in turn; only the program writes markers, so
// each is a line or an end mark it wrote, or damage. An entry is a line whose Line check holds:
// - whole: its bytes pass its check and its own end mark (which repeats the line's Line check)
//   follows them; or, where no earlier line claims it, the text ends inside that end mark (perhaps
//   in the zeros a power cut leaves), or only the end mark's body is damaged: it comes back
//   exactly, with its time;
// - damaged, its bytes confirmed as its own by its end mark, which is the next marker after its
//   line: a record comes back with what its bytes hold now, marked damaged (written again, its
//   line says Damaged="1"); a comment or note gives nothing;
// - cut short by the end of the text: a record comes back as far as it got, marked damaged;
// - else nothing. A line whose Line check fails gives nothing: no field of it is taken for true.
// A line that lies within the bytes an earlier line claims (its length counted from its line) is
// taken only whole with its own end mark: else it is bytes of that entry.
// An entry written twice (a write repeated) comes back twice: nothing tells a record received twice
// from one written twice, and an exposure shown twice is better than one lost.
// The text is read in one pass: every byte is looked at a few times at most, and the bytes of a
// line's entry are hashed only where no marker stands among them, whatever the text holds.
#pragma once

#include "model/file_identity.h"
#include "model/store_entries.h"
#include "platform/numbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class clsExposure;

struct StoredRecord {
    std::string text;
    std::optional<vb::Date> received; // none for a record of an earlier store
    bool damaged = false;             // what there is of a record damaged or cut short
};

struct StoredComment {
    vb::Date received;
    uint64_t record; // storedRecordKey of the exposure's kept text
    std::string text;
};

// One entry as read back from a store.
struct StoreEntry {
    store::Kind kind = store::Kind::record;
    std::string bytes; // the record, the comment or the saved file's path
    std::optional<vb::Date> received;
    uint64_t record = 0;
    FileIdentity written;
    bool damaged = false; // a record's: what there is of it (it says so when written again)
    bool placed = true;   // a save note's: it stands behind the very entries it names
    uint64_t lineCheck = 0;
    size_t start = 0; // where its line starts in the text read
    size_t end = 0;   // where the entry ends there
};

struct StoreReading {
    std::vector<StoreEntry> entries;
    // The text is exactly these entries as this version writes them: nothing damaged, repeated or
    // cut short, nothing else in it.
    bool clean = true;
};

// A receive time as the store keeps it: to the whole millisecond. An exposure stamped with this
// time gets the very same time back from recovery.
vb::Date storedTime(vb::Date t);
// When a received exposure's record was received, as the store keeps it (see storedTime); none
// for an exposure read from a log file, whose stamps are the file's texts.
std::optional<vb::Date> receivedAt(const clsExposure& e);
// The store's text for one record received at the given time.
std::string storedRecordEntry(const std::string& record, vb::Date received);
// The key of an exposure's kept record text by which a comment note names it.
uint64_t storedRecordKey(std::string_view keptText);
// The store's note of the comment of the exposure received at the given time with that key.
std::string storedCommentEntry(const std::string& comment, vb::Date received, uint64_t record);
// The store's note of a save that wrote the file path, whose identity is written; after: the chain of
// the entries the note is written behind (see entriesChain), 0 at the start of the store.
std::string savedNoteEntry(const std::string& path, const FileIdentity& written, uint64_t after);
// The chain of the Line checks of these entries, in order, going on from chain (0 at the start of
// a store): what a save note written behind them names.
uint64_t entriesChain(const std::vector<StoreEntry>& entries, uint64_t chain = 0);

// The entries of a store's text of this version's layout, in order.
StoreReading readStore(std::string_view text);
// The text of these entries as this version writes them.
std::string writtenStore(const std::vector<StoreEntry>& entries);
// The records of a store's text, oldest first.
std::vector<StoredRecord> storedRecords(const std::string& text);
// The comment notes of a store's text, oldest first.
std::vector<StoredComment> storedComments(const std::string& text);
// Where the part of a store's text starts that no completed save holds: right after the last
// note of a save whose file is still the one it wrote; 0 when there is none.
size_t unsavedFrom(const std::string& text);

// How the store's file at start-up differs from the text to work on.
enum class StoreChange {
    none,     // the file is that text
    migrated, // the file is of an earlier layout: the text holds what it gave back, in this layout
    sealed,   // the file is damaged, cut short or repeats a write: the text holds what it gave back
};
struct LoadedStore {
    std::string text;
    StoreChange change = StoreChange::none;
    uint64_t chain = 0; // of the entries of text (see entriesChain)
};
// The text to work on from the file's bytes. earlierPossible: the file may be of an earlier
// layout (this version has not yet written the data folder's stores); else it is read as this
// version's whatever it holds.
LoadedStore loadedStore(std::string bytes, bool earlierPossible);
