// The recovery store is read back from disk at every start after a crash: any bytes must read
// without a fault, and a store sealed because an entry of it was cut short must give back the same
// records and comments as before, and need no further sealing. A record appended to the store as
// sealed comes back as one more record, and takes nothing of what was there.
#include "model/stored_records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
bool sameRecords(const std::vector<StoredRecord>& a, const std::vector<StoredRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].received != b[i].received) return false;
    return true;
}

bool sameComments(const std::vector<StoredComment>& a, const std::vector<StoredComment>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].received != b[i].received || a[i].record != b[i].record)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto records = storedRecords(text);
    const auto comments = storedComments(text);
    const auto sealed = sealedStore(text);
    if (sealed) {
        if (!sameRecords(storedRecords(*sealed), records) ||
            !sameComments(storedComments(*sealed), comments) || sealedStore(*sealed))
            __builtin_trap();
    }
    // The store as the program appends to it, and a record whose bytes look like an entry's end.
    const std::string& store = sealed ? *sealed : text;
    const std::string late = "<Tavo late>-->\r\n<!--MirelonEnd Length=\"1\"--></Tavo>";
    const vb::Date at = storedTime(46371.5);
    auto expected = records;
    expected.push_back({late, at});
    const std::string appended = store + storedRecordEntry(late, at);
    if (!sameRecords(storedRecords(appended), expected) || !sameComments(storedComments(appended), comments))
        __builtin_trap();
    return 0;
}
