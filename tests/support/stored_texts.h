// The records of a recovery store's text, as recovery reads them back; and store entries as
// earlier versions wrote them.
#pragma once

#include "model/stored_records.h"

#include <string>
#include <vector>

inline std::vector<std::string> storedTexts(const std::string& storeText) {
    std::vector<std::string> out;
    for (const StoredRecord& r : storedRecords(storeText))
        out.push_back(r.text);
    return out;
}

// An entry of this version as versions before the end marks wrote it: its line without the check,
// its bytes, and no end mark.
inline std::string earlierEntry(const std::string& entry) {
    const size_t check = entry.find("\" Check=\"");
    const size_t lineEnd = entry.find("\"-->\r\n", check);
    const size_t mark = entry.rfind("<!--MirelonEnd Length=\"");
    return entry.substr(0, check) + entry.substr(lineEnd, mark - lineEnd);
}
