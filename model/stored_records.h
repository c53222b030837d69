// The records in the crash-recovery store's text. Each record is stored behind a line that gives
// its receive time, its length in bytes and a check of its bytes, and is followed by an end mark
// that repeats the length and the check:
//   <!--MirelonRecord Received="2026-12-15 02:45:27.123" Length="1234" Check="0123456789ABCDEF"-->CR LF
//   the 1234 bytes of the record
//   <!--MirelonEnd Length="1234" Check="0123456789ABCDEF"-->CR LF
// so recovery gives back every record exactly as it was received, whatever bytes it holds (a
// damaged record without its end tag, or bytes that look like an entry line, included), with the
// time it was received. An entry is whole only when its own end mark follows its bytes: entries
// appended later never make up the rest of one cut short, since their end marks give other
// lengths. An entry cut short runs to the end of the text, so nothing inside its bytes is read as
// an entry either; the store is sealed (see sealedStore) before anything is appended to it.
//
// An entry damaged in the middle of the text (its bytes fail the check, or its end mark is not
// where its length points) runs from where it should have ended to the next whole entry, or to one
// cut short by the end of the text that no line between them still claims; when such a line claims
// bytes past the end of the text, the damaged entry is sealed as one cut short is. The text is read
// in time linear in its size whatever it holds: an entry's bytes are hashed only where its end mark
// stands where its length points, and no byte of the text is hashed more than twice.
//
// Stores of earlier versions are read as they always were: records one after the other, split
// after each "</Tavo>"; and entries whose line has no check and no end mark, each ending where
// its length lands on the next entry line or on the end of the text. Once an entry with an end
// mark was read, lines without a check are no entry lines (this version writes none). A store
// that does not start with an entry line is one of records one after the other, perhaps written on
// by later versions: up to the first entry with an end mark from which the rest of the text is
// what this version appends (see stored_records.cpp), it is read on its own as the versions
// before the end marks read it, so the lines of this version inside its records are record bytes,
// and it is never sealed. A line of this version inside its last record that claims more bytes
// than follow cannot be told from an entry appended and cut short, and is read as one.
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
// The store's text sealed, when an entry of it was cut short by the end of the text (the program
// ended while it wrote it): from that entry on, every entry written again whole, so that what is
// appended later can never be taken for its rest. The sealed text gives back the same records,
// comments and saves as the text did. None when no entry reaches past the end of the text.
std::optional<std::string> sealedStore(const std::string& text);
