// The records in the crash-recovery store's text. Each record is stored behind a line that gives
// its receive time and its length in bytes:
//   <!--MirelonRecord Received="2026-12-15 02:45:27.123" Length="1234"-->CR LF
// so recovery gives back every record exactly as it was received, whatever bytes it holds (a
// damaged record without its end tag included), with the time it was received. Stores written
// before these lines existed hold the records one after the other and are read as they always
// were: split after each "</Tavo>".
#pragma once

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
