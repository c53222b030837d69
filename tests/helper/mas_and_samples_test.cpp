/*
 * Tests auxGetmAs and auxBinSample2Double from the quillon library. The mAs tests start from
 * mAsRecord, change one field of the analysis_records::Record, and then check the returned count
 * and every output slot. Slots that must not be written are prefilled with kUntouched, so any
 * stray write shows. The sample tests decode raw words directly. The low eleven bits of each word
 * are a two's-complement value, and the top five bits pick one of 32 gains.
 */
#include "analysis_records.h"
#include "helper/quillon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using analysis_records::kUntouched;
using analysis_records::Record;
using analysis_records::word;

namespace {

// Builds an mAs/mA record with no generator, factor 2.5 and twelve samples 1..12 at gain index 0
// on channel 1, so each sample reads as its own number.
Record mAsRecord() {
    Record r;
    r.sensor = "mAs/mA";
    r.generator.reset();
    r.mAsA = "2.5";
    std::vector<uint16_t> s;
    for (int i = 1; i <= 12; ++i)
        s.push_back(word(i, 0));
    r.channels = {{1, s}};
    return r;
}

// Twelve samples give windows of ten starting at 0 and 1. Samples 1..10 sum to 55, a mean of 5.5,
// which times 2.5 gives 13.75; samples 2..11 sum to 65. Slots 2..11 keep the converted samples,
// and slot 12 lies past the count.
TEST(MAsAnalysis, averagesTenSamplesTimesTheFactor) {
    const Record r = mAsRecord();
    std::vector<double> out(13, kUntouched);
    ASSERT_EQ(auxGetmAs(out.data(), 13, r.text().c_str()), 12);
    EXPECT_DOUBLE_EQ(out[0], 55.0 / 10 * 2.5);
    EXPECT_DOUBLE_EQ(out[1], 65.0 / 10 * 2.5);
    for (int i = 2; i < 12; ++i)
        EXPECT_DOUBLE_EQ(out[i], i + 1) << i;
    EXPECT_EQ(out[12], kUntouched);
}

TEST(MAsAnalysis, missingFactorNegativeMeansAndShortChannels) {
    Record r = mAsRecord();
    // Without a factor the averaged windows come out 0, while the unaveraged slot 2 still reads
    // its sample, 3.
    r.mAsA.reset();
    std::vector<double> out(12, kUntouched);
    ASSERT_EQ(auxGetmAs(out.data(), 12, r.text().c_str()), 12);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 3);

    r = mAsRecord();
    // Eleven samples make one window. Its mean of -8 is negative and becomes 0, while slot 1 keeps
    // the raw -8.
    r.channels = {{1, std::vector<uint16_t>(11, word(4, 1, true))}}; // -8 each
    ASSERT_EQ(auxGetmAs(out.data(), 12, r.text().c_str()), 11);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -8);

    // Ten samples or fewer: nothing averaged.
    r.channels = {{1, std::vector<uint16_t>(10, word(4, 1))}};
    // Slot 0 keeps the converted sample, 4 at gain index 1, which doubles it to 8.
    ASSERT_EQ(auxGetmAs(out.data(), 12, r.text().c_str()), 10);
    EXPECT_EQ(out[0], 8);

    // A factor at the end of the double range must not produce infinity.
    r = mAsRecord();
    r.mAsA = "1e308";
    r.gainRatio = "3e38;1;1;1";
    r.channels = {{1, std::vector<uint16_t>(12, word(2047, 0))}};
    // 1e308 times 3e38 is already past the double range, so every slot, averaged or raw, is
    // checked to stay finite.
    ASSERT_EQ(auxGetmAs(out.data(), 12, r.text().c_str()), 12);
    for (double v : out)
        EXPECT_TRUE(std::isfinite(v));
}

// Unlike the relative radiation analysis, format 9.0 with firmware 0.1 still succeeds here. An R/F
// sensor gives -4, and fewer than four gain ratios or a record without channel 1 gives -1.
TEST(MAsAnalysis, resultCodes) {
    struct Case {
        const char* what;
        void (*change)(Record&);
        int expected;
    } cases[] = {
        {"no version gates", [](Record& r) { r.format = "9.0", r.firmware = "0.1"; }, 12},
        {"R/F sensor", [](Record& r) { r.sensor = "R/F high"; }, -4},
        {"three gain ratios", [](Record& r) { r.gainRatio = "1;2;4"; }, -1},
        {"channel 2 only", [](Record& r) { r.channels[0].first = 2; }, -1},
    };
    for (const Case& c : cases) {
        Record r = mAsRecord();
        c.change(r);
        std::vector<double> out(12, kUntouched);
        const int result = auxGetmAs(out.data(), 12, r.text().c_str());
        EXPECT_EQ(result, c.expected) << c.what;
        // Any negative code must leave the whole output as it was.
        if (result < 0) {
            EXPECT_EQ(out, std::vector<double>(12, kUntouched)) << c.what;
        }
    }
    double out[1] = {kUntouched};
    const std::string good = mAsRecord().text();
    // A null output or a null text gives -100, and a capacity of 0 gives 0. A text with no record
    // gives -4, and slot 0 stays untouched through all of these.
    EXPECT_EQ(auxGetmAs(nullptr, 1, good.c_str()), -100);
    EXPECT_EQ(auxGetmAs(out, 0, good.c_str()), 0);
    EXPECT_EQ(auxGetmAs(out, 1, nullptr), -100);
    EXPECT_EQ(auxGetmAs(out, 1, "no record here"), -4);
    EXPECT_EQ(out[0], kUntouched);
}

// Gains run 1.5..32.5 so each gain index shows in the product. 0x07FF is -1 at index 0, 0x0FFF is
// the same value at index 1, 0xF801 is +1 at index 31, and 0x0400 is the smallest value, -1024.
TEST(BinarySamples, elevenBitTwosComplementTimesGain) {
    double gains[32];
    for (int i = 0; i < 32; ++i)
        gains[i] = i + 1.5;
    const uint16_t words[] = {0x07FF, 0x0FFF, 0x03FF, 0x0400, 0xF801, 0x0000};
    double out[7];
    std::fill(std::begin(out), std::end(out), kUntouched);
    ASSERT_EQ(auxBinSample2Double(words, gains, out, 6), 0);
    EXPECT_EQ(out[0], -1 * 1.5);
    EXPECT_EQ(out[1], -1 * 2.5);
    EXPECT_EQ(out[2], 1023 * 1.5);
    EXPECT_EQ(out[3], -1024 * 1.5);
    EXPECT_EQ(out[4], 1 * 32.5);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[6], kUntouched);
}

// A count above 5000, a count of zero or less, or any null pointer returns -1 and writes nothing.
// Exactly 5000 succeeds and fills slots 0..4999, where word 1 at gain 1 gives 1.
TEST(BinarySamples, badArgumentsWriteNothing) {
    std::vector<uint16_t> words(5001, 1);
    double gains[32] = {1};
    std::vector<double> out(5001, kUntouched);
    EXPECT_EQ(auxBinSample2Double(words.data(), gains, out.data(), 5001), -1);
    EXPECT_EQ(auxBinSample2Double(words.data(), gains, out.data(), 0), -1);
    EXPECT_EQ(auxBinSample2Double(words.data(), gains, out.data(), -1), -1);
    EXPECT_EQ(auxBinSample2Double(nullptr, gains, out.data(), 1), -1);
    EXPECT_EQ(auxBinSample2Double(words.data(), nullptr, out.data(), 1), -1);
    EXPECT_EQ(auxBinSample2Double(words.data(), gains, nullptr, 1), -1);
    EXPECT_EQ(out, std::vector<double>(5001, kUntouched));
    EXPECT_EQ(auxBinSample2Double(words.data(), gains, out.data(), 5000), 0);
    EXPECT_EQ(out[4999], 1);
    EXPECT_EQ(out[5000], kUntouched);
}

} // namespace
