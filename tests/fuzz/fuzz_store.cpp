// The recovery store is read back from disk at every start after a crash: any bytes must read
// without a fault, as this version's layout and as a store of an earlier layout. What the start
// writes in their place gives back the same entries, needs no more writing, and a record appended
// to it comes back as one more record, taking nothing of what was there.
#include "model/store_migration.h"
#include "model/stored_records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
bool same(const std::vector<StoreEntry>& a, const std::vector<StoreEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StoreEntry& x, const StoreEntry& y) {
        return x.kind == y.kind && x.bytes == y.bytes && x.received == y.received && x.record == y.record &&
               x.written == y.written && x.damaged == y.damaged && x.placed == y.placed;
    });
}

void check(const std::string& text, bool earlierPossible) {
    const LoadedStore loaded = loadedStore(text, earlierPossible);
    const std::vector<StoreEntry> entries =
        loaded.change == StoreChange::migrated ? earlierEntries(text) : readStore(text).entries;
    const StoreReading again = readStore(loaded.text);
    if (!again.clean || loaded.change == StoreChange::none) {
        if (!again.clean || loaded.text != text) __builtin_trap();
    }
    if (loaded.change != StoreChange::migrated && !same(again.entries, entries)) __builtin_trap();
    if (loadedStore(loaded.text, false).change != StoreChange::none) __builtin_trap();
    // The store as the program appends to it, and a record whose bytes look like the store's own.
    const std::string late = "<Tavo late>\x1B<!--MirelonEnd Check=\"0000000000000000\"-->\r\n</Tavo>";
    const vb::Date at = storedTime(46371.5);
    std::vector<StoreEntry> expected = again.entries;
    StoreEntry added;
    added.bytes = late;
    added.received = at;
    expected.push_back(added);
    const StoreReading appended = readStore(loaded.text + storedRecordEntry(late, at));
    if (!appended.clean || !same(appended.entries, expected)) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text, false);
    check(text, true);
    return 0;
}
