// The records in the crash-recovery store's text. Each record is stored behind a line that gives
// its receive time and its length in bytes:
//   <!--MirelonRecord Received="2026-12-15 02:45:27.123" Length="1234"-->CR LF
// so recovery gives back every record exactly as it was received, whatever bytes it holds (a
// damaged record without its end tag included), with the time it was received. Stores written
// before these lines existed hold the records one after the other and are read as they always
// were: split after each "</Tavo>".
//
// A save notes itself in the store once the new log file is written in full, just before that
// file takes the place of the old one:
//   <!--MirelonSaved Device="2049" Inode="1234" Size="5678" Modified="1765000000.123456789" Length="n"-->CR
//   LF
// followed by the n bytes of the log file's path. While the file of that path is the very file
// written (device, inode, size and time unchanged), the records stored before the note are in it,
// so a program ended between the save and the emptying of the store does not offer them again.
#pragma once

#include "model/file_identity.h"
#include "platform/numbers.h"

#include <optional>
#include <string>
#include <vector>

struct StoredRecord {
    std::string text;
    std::optional<vb::Date> received; // none for a record of an older store
};

// A receive time as the store keeps it: to the whole millisecond. An exposure stamped with this
// time gets the very same time back from recovery.
vb::Date storedTime(vb::Date t);
// The store's text for one record received at the given time.
std::string storedRecordEntry(const std::string& record, vb::Date received);
// The records of a store's text, oldest first.
std::vector<StoredRecord> storedRecords(const std::string& text);
// The store's note of a save that wrote the file path, whose identity is written.
std::string savedNoteEntry(const std::string& path, const FileIdentity& written);
// Where the part of a store's text starts that no completed save holds: right after the last
// note of a save whose file is still the one it wrote; 0 when there is none.
size_t unsavedFrom(const std::string& text);
