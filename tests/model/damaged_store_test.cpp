// Damaged recovery stores, as the fuzz target makes them, from a fixed set of seeds: so that every
// build runs the check, not only the fuzzing one.
#include "support/damaged_store.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(DamagedStore, whatNoDamageTouchedComesBackAndTheSealKeepsAll) {
    const auto tryStore = [](uint64_t seed) {
        std::mt19937_64 random(seed);
        const auto pick = [&random](uint64_t lo, uint64_t hi) {
            return std::uniform_int_distribution<uint64_t>(lo, hi)(random);
        };
        const damagedstore::Store store = damagedstore::makeStore(pick);
        const damagedstore::Damaged damaged = damagedstore::damage(store, pick);
        const std::string fault = damagedstore::check(store, damaged);
        EXPECT_EQ(fault, "") << "seed " << seed << ": " << store.layout << "; " << damaged.what;
        return fault.empty();
    };
    for (uint64_t seed = 1; seed <= 20000; ++seed)
        ASSERT_TRUE(tryStore(seed));
    // Rare stores longer runs found: a comment's line copied into its own bytes, with more damage.
    for (uint64_t seed : {464557, 2677350, 3141176})
        tryStore(seed);
}

} // namespace
