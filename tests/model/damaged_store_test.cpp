// Damaged recovery stores, as the fuzz target makes them, from a fixed set of seeds: so that every
// build runs the check, not only the fuzzing one.
#include "support/damaged_store.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(DamagedStore, whatNoDamageTouchedComesBackAndNothingIsReadFromBytes) {
    for (uint64_t seed = 1; seed <= 20000; ++seed) {
        std::mt19937_64 random(seed);
        const auto pick = [&random](uint64_t lo, uint64_t hi) {
            return std::uniform_int_distribution<uint64_t>(lo, hi)(random);
        };
        const damagedstore::Store store = damagedstore::makeStore(pick);
        const damagedstore::Damaged damaged = damagedstore::damage(store, pick);
        const std::string fault = damagedstore::check(store, damaged);
        ASSERT_EQ(fault, "") << "seed " << seed << ": " << damaged.what;
    }
}

} // namespace
