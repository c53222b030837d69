// The records in the crash-recovery store's text. Each record is stored behind a line that gives
// its receive time, its length in bytes and a check of its bytes, and is followed by an end mark
// that repeats the length and the check:
//   <!--MirelonRecord Received="2026-12-15 02:45:27.123" Length="1234" Check="0123456789ABCDEF"-->CR LF
//   the 1234 bytes of the record
//   <!--MirelonEnd Length="1234" Check="0123456789ABCDEF"-->CR LF
// so recovery gives back every record exactly as it was received, whatever bytes it holds (a
// damaged record without its end tag, or bytes that look like entry lines), with the time it was
// received. A record whose time is not known (one of a store of an earlier layout, written again)
// has the line <!--MirelonRecord Length="1234" Check="..."-->.
//
// The text is read from its start, each entry decided by what stands there and close by (see
// stored_records.cpp), so damage stays where it is: an entry no damage touched is whole (its own
// end mark where its length points, its bytes passing the check) and comes back exactly, whatever
// stands around it. A damaged record gives back what it holds; a damaged comment or note gives
// nothing, and no record is made of its bytes. The text is read in time linear in its size
// whatever it holds: no byte is hashed more than a few times.
//
// Stores of earlier versions are read as they always were: records one after the other, split
// after each "</Tavo>", the lines of this version inside their records being record bytes; and
// entries whose line has no check and no end mark, each ending where its length lands on the next
// entry line or on the end of the text. Entries of this version appended to such a store begin at
// the first one that cannot be inside one of its records.
//
// Only a store of this version's layout, each entry whole to its end, is appended to: any other
// (cut short by the end of the program, damaged, or of an earlier layout) is written again whole
// as this version's entries of exactly what it gives back (see sealedStore) before anything is.
//
// A save notes itself in the store once the new log file is written in full, just before that
// file takes the place of the old one:
//   <!--MirelonSaved Device="2049" Inode="1234" Size="5678" Modified="1765000000.123456789" Length="n"
//   Check="..."-->CR LF
// followed by the n bytes of the log file's path and the end mark. While the file of that path is
// the very file written (device, inode, size and time unchanged), the records stored before the
// note are in it, so a program ended between the save and the emptying of the store does not offer
// them again.
//
// A comment the user gives a received exposure follows, once he stops typing, as
//   <!--MirelonComment Received="2026-12-15 02:45:27.123" Record="0123456789ABCDEF" Length="n"
//   Check="..."-->CR LF
// the n bytes of the comment and the end mark: it belongs to the exposure received at that time
// whose kept record text has that key (see storedRecordKey; records received within one second
// share their time), the latest such note counting, so recovery gives the exposure back with its
// comment too.
#pragma once

#include "model/file_identity.h"
#include "platform/numbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class clsExposure;

struct StoredRecord {
    std::string text;
    std::optional<vb::Date> received; // none for a record of an older store
};

struct StoredComment {
    vb::Date received;
    uint64_t record; // storedRecordKey of the exposure's kept text
    std::string text;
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
// The records of a store's text, oldest first.
std::vector<StoredRecord> storedRecords(const std::string& text);
// The comment notes of a store's text, oldest first; a note cut short by the end of the program
// is left out (the one before it stands).
std::vector<StoredComment> storedComments(const std::string& text);
// The store's note of a save that wrote the file path, whose identity is written.
std::string savedNoteEntry(const std::string& path, const FileIdentity& written);
// Where the part of a store's text starts that no completed save holds: right after the last
// note of a save whose file is still the one it wrote; 0 when there is none.
size_t unsavedFrom(const std::string& text);
// The store's text written again, when it is not this version's entries each whole to its end
// (an entry was cut short by the end of the program or damaged, or the store is of an earlier
// layout): every record, comment and save it gives back, in order, each as a whole entry of this
// version, so that what is appended later can never be taken for part of one. The text written
// gives back the very same. None when the text is already so.
std::optional<std::string> sealedStore(const std::string& text);
