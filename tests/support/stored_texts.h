// The records of a recovery store's text, as recovery reads them back.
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

// The records recovery gives back from the bytes of a store file of any layout.
inline std::vector<std::string> recoveredTexts(const std::string& fileBytes) {
    return storedTexts(loadedStore(fileBytes, true).text);
}
