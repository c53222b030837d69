// Recovery stores made from known records, comments and save notes, damaged as disks, crashes and
// stray writes damage them: every entry the damage did not touch comes back exactly with its time,
// nothing is read from bytes that are no line the program wrote, and the rewrite keeps it all,
// once (see support/damaged_store.h).
#include "support/damaged_store.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const auto pick = [&input](uint64_t lo, uint64_t hi) { return input.ConsumeIntegralInRange(lo, hi); };
    const damagedstore::Store store = damagedstore::makeStore(pick);
    const damagedstore::Damaged damaged = damagedstore::damage(store, pick);
    const std::string fault = damagedstore::check(store, damaged);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n%s\n", damaged.what.c_str(), fault.c_str());
        __builtin_trap();
    }
    return 0;
}
