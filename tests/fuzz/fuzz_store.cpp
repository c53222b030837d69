// The recovery store is read back from disk at every start after a crash: any bytes must read
// without a fault, and a store sealed because an entry of it was cut short must give back the same
// records and comments as before, and need no further sealing.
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
    if (const auto sealed = sealedStore(text)) {
        if (!sameRecords(storedRecords(*sealed), records) ||
            !sameComments(storedComments(*sealed), comments) || sealedStore(*sealed))
            __builtin_trap();
    }
    return 0;
}
