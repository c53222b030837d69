// Store entries as the earlier versions wrote them: a line with the receive time and the length,
// then the bytes as they are; later with a check (64-bit FNV-1a of the bytes) in the line and an
// end mark that repeats length and check; and, for records of the oldest layout written again, a
// line without a time.
#pragma once

#include "model/store_entries.h"
#include "model/stored_records.h"

#include <cstdio>
#include <string>

namespace earlier {

inline std::string check(std::string_view bytes) {
    return store::keyText(storedRecordKey(bytes));
}

inline std::string framed(std::string_view bytes) {
    const std::string tail =
        "Length=\"" + std::to_string(bytes.size()) + "\" Check=\"" + check(bytes) + "\"-->\r\n";
    return tail + std::string(bytes) + "<!--MirelonEnd " + tail;
}

inline std::string record(std::string_view bytes, vb::Date received) {
    return "<!--MirelonRecord Received=\"" + store::stampText(received) + "\" " + framed(bytes);
}

inline std::string untimedRecord(std::string_view bytes) {
    return "<!--MirelonRecord " + framed(bytes);
}

inline std::string comment(std::string_view bytes, vb::Date received, uint64_t key) {
    return "<!--MirelonComment Received=\"" + store::stampText(received) + "\" Record=\"" +
           store::keyText(key) + "\" " + framed(bytes);
}

inline std::string saved(std::string_view path, const FileIdentity& id) {
    char fields[200];
    std::snprintf(fields, sizeof fields,
                  "Device=\"%llu\" Inode=\"%llu\" Size=\"%lld\" Modified=\"%lld.%09lld\" ",
                  static_cast<unsigned long long>(id.device), static_cast<unsigned long long>(id.inode),
                  static_cast<long long>(id.size), static_cast<long long>(id.modifiedSeconds),
                  static_cast<long long>(id.modifiedNanoseconds));
    return "<!--MirelonSaved " + std::string(fields) + framed(path);
}

// An entry of the versions before the end marks: its line without the check, its bytes, no end mark.
inline std::string unframed(const std::string& entry) {
    const size_t check = entry.find("\" Check=\"");
    const size_t lineEnd = entry.find("\"-->\r\n", check);
    const size_t mark = entry.rfind("<!--MirelonEnd Length=\"");
    return entry.substr(0, check) + entry.substr(lineEnd, mark - lineEnd);
}

} // namespace earlier
