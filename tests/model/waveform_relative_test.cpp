/*
 * Checks CalculateVectors and CalculateVectorsGainS. CalculateVectors writes two columns: channel
 * A's scaled windowed mean, and the ratio of B's mean to A's. CalculateVectorsGainS writes both
 * channels' raw samples and gain indexes in four columns. Each case builds a WaveformInput from
 * flat channels, runs one operation into a fresh or stale matrix, and checks rows, columns, values
 * and the S1/S2/S3 indexes left in WaveformState. An input without a usable pair must replace
 * earlier curves with a single zero row.
 */
#include "model/waveform_relative.h"

#include "waveform_cases.h"

#include <gtest/gtest.h>

using namespace wfcase;
using waveform::CalculateVectors;
using waveform::CalculateVectorsGainS;

namespace {

// The order is kept: a is the first vector, b the second.
WaveformInput pairInput(int32_t sensor, WaveChannel a, WaveChannel b) {
    WaveformInput in;
    in.ExpSensor = sensor;
    in.vectors = {std::move(a), std::move(b)};
    return in;
}

struct RowCase {
    // One row-count case: two channel types and sizes, the offset and Align passed in, and the
    // expected rows.
    int32_t typeA, sizeA, typeB, sizeB, offset, Align, rows;
};

} // namespace

// Hand-derived row counts: n is the shorter size; the rule depends on which channel is longer.
TEST(CalculateVectors, rowCountsFollowTheAlignRules) {
    // With A no longer than B the rows are n + offset + 90 - n mod Align + 1; otherwise they are n
    // + offset + (n + offset) mod Align, with n the shorter size. The third case gives 50 + 0 + 90
    // - 0 + 1 = 141.
    const RowCase cases[] = {
        {1, 100, 2, 120, 90, 90, 271}, // A <= B: (100+90) + 90 - 100 mod 90 + 1
        {1, 120, 2, 100, 90, 90, 200}, // A > B: 190 + 190 mod 90
        {0, 50, 1, 60, 0, 1, 141},     // A <= B: n + 91
        {0, 60, 1, 50, 0, 1, 50},      // A > B: n + 0
        {0, 60, 1, 50, 0, 7, 51},      // 50 + 50 mod 7
    };
    for (const RowCase& c : cases) {
        WaveformState st;
        WaveMatrix m;
        CalculateVectors(pairInput(1, flat(c.typeA, c.sizeA, 200), flat(c.typeB, c.sizeB, 300)), st, m,
                         c.offset, c.Align);
        EXPECT_EQ(m.rows(), c.rows) << c.sizeA << "/" << c.sizeB << " offset " << c.offset;
        EXPECT_EQ(m.cols(), 2);
        // Sample position 1 lands in row offset + 1, the lead-in stays 0.
        EXPECT_EQ(m.at(c.offset + 1, 1), 80);
        if (c.offset > 0) {
            EXPECT_EQ(m.at(c.offset, 1), 0);
        }
    }
}

// Sensor 0 gets a window of 1 with generator 0 and 4 with generator 1. Sensors 1, 5 and 11 use 10,
// and sensor 2 uses 8.
TEST(CalculateVectors, windowBySensorDecidesTheResultRows) {
    struct {
        int32_t sensor, generator, window;
    } const cases[] = {{0, 1, 4}, {0, 0, 1}, {1, 0, 10}, {2, 1, 8}, {5, 1, 10}, {11, 1, 10}};
    for (const auto& c : cases) {
        WaveformInput in = pairInput(c.sensor, flat(0, 40, 200), flat(1, 40, 300));
        in.ExpGenerator = c.generator;
        WaveformState st;
        WaveMatrix m;
        CalculateVectors(in, st, m);
        // Peak 200 -> scale 2: 200 / 2 * 0.8 = 80; ratio 300 / 200.
        EXPECT_EQ(nonZero(m, 1), 40 - c.window) << "sensor " << c.sensor;
        EXPECT_TRUE(columnIs(m, 1, 1, 40 - c.window, 80));
        EXPECT_TRUE(columnIs(m, 2, 1, 40 - c.window, 1.5));
        EXPECT_EQ(st.S1Index, 1);
        EXPECT_EQ(st.S2Index, 2);
    }
}

// Window of one sample (R/F high on an AMX4P generator): each row shows its own sample pair.
TEST(CalculateVectors, ratioNeedsBothMeansAbove100) {
    // A mean of exactly 100 on either side gives ratio 0. 100.5 against 201 passes with ratio 2,
    // and 101 against 101 gives 1.
    struct {
        double a, b, ratio;
    } const cases[] = {{200, 300, 1.5}, {100, 300, 0}, {300, 100, 0}, {100.5, 201, 2}, {101, 101, 1}};
    for (const auto& c : cases) {
        WaveformInput in = pairInput(0, flat(0, 5, c.a), flat(1, 5, c.b));
        in.ExpGenerator = 0;
        WaveformState st;
        WaveMatrix m;
        CalculateVectors(in, st, m);
        EXPECT_EQ(m.at(1, 2), c.ratio) << c.a << "/" << c.b;
        EXPECT_DOUBLE_EQ(m.at(1, 1), 80);
    }
}

// Sample 5 at 49 zeroes the ratio of the five windows that hold it. At 50 those windows average (7
// x 200 + 50) / 8 = 181.25 against B's 300. Rows 6 to 22, the last of 30 - 8 windows, keep 1.5.
TEST(CalculateVectors, sampleBelow50InvalidatesItsWindows) {
    for (double low : {49.0, 50.0}) {
        WaveChannel a = flat(0, 30, 200);
        a.values[5] = low;
        WaveformInput in = pairInput(2, std::move(a), flat(1, 30, 300)); // window 8
        WaveformState st;
        WaveMatrix m;
        CalculateVectors(in, st, m);
        // Windows starting at 1..5 hold sample 5; a sample equal to 50 passes: 300 / 181.25.
        EXPECT_TRUE(columnIs(m, 2, 1, 5, low < 50 ? 0 : 300 / 181.25));
        EXPECT_TRUE(columnIs(m, 2, 6, 22, 1.5));
    }
}

// Samples of -5 have no positive peak, so the scale is 1 and column 1 is 0.8 x -5 = -4. The mean
// of -5 is not above 100, so the ratio is 0.
TEST(CalculateVectors, channelWithoutPositiveSampleHasScaleOne) {
    WaveformInput in = pairInput(1, flat(0, 20, -5), flat(1, 20, 300));
    WaveformState st;
    WaveMatrix m;
    CalculateVectors(in, st, m);
    EXPECT_TRUE(columnIs(m, 1, 1, 10, -4)); // 0.8 x mean
    EXPECT_TRUE(columnIs(m, 2, 1, 10, 0));
}

// Of the two type-1 vectors, the one at position 3 becomes S2, so the ratio is 300 / 200 and
// S2Index is 3. S3Index 4 is still recorded while the S1S2 pair is used.
TEST(CalculateVectors, pairSelection) {
    // S1S2 wins; the S2 vector added later replaces the earlier one.
    WaveformInput in;
    in.ExpSensor = 0;
    in.ExpGenerator = 0;
    in.vectors = {flat(1, 10, 400), flat(0, 10, 200), flat(1, 10, 300), flat(2, 10, 999)};
    WaveformState st;
    WaveMatrix m;
    CalculateVectors(in, st, m);
    EXPECT_EQ(m.at(1, 2), 1.5);
    EXPECT_EQ(st.S1Index, 2);
    EXPECT_EQ(st.S2Index, 3);
    EXPECT_EQ(st.S3Index, 4);

    // S2S3 without S1: A is S2.
    in.vectors = {flat(2, 10, 300), flat(1, 10, 200)};
    // Types 2 and 1 in that order still give B = 300 over A = 200.
    CalculateVectors(in, st, m);
    EXPECT_EQ(m.at(1, 2), 1.5);
}

// Each input fails: channels 0 and 2, a one-sample pair vector, a size-0 vector, and a lone
// vector.
TEST(CalculateVectors, noUsablePairReplacesThePreviousCurves) {
    const WaveformInput cases[] = {
        pairInput(0, flat(0, 10, 200), flat(2, 10, 300)), // channels 0 and 2: no pair
        pairInput(0, flat(0, 1, 200), flat(1, 10, 300)),  // a pair vector of one sample
        pairInput(0, flat(0, 10, 200), flat(1, 0, 300)),  // an empty pair vector
        [] {
            WaveformInput one;
            one.vectors = {flat(0, 10, 200)};
            return one;
        }(),
    };
    for (const WaveformInput& in : cases) {
        // Indexes start at 9 and kvInRange at true, so both the reset to 0 and the untouched flag
        // show.
        WaveformState st{true, 9, 9, 9};
        WaveMatrix m = stale();
        CalculateVectors(in, st, m);
        EXPECT_TRUE(isFailure(m, 2));
        EXPECT_EQ(st.S1Index + st.S2Index + st.S3Index, 0);
        EXPECT_TRUE(st.kvInRange); // not this operation's flag
    }
}

// Rows follow 2 + 0 + 90 - 0 + 1 = 93, but sensor 1's window of 10 fits nowhere in two samples, so
// column 1 stays 0.
TEST(CalculateVectors, pairOfTwoSamplesHasRowsButNoWindow) {
    WaveformState st;
    WaveMatrix m = stale();
    CalculateVectors(pairInput(1, flat(0, 2, 200), flat(1, 2, 300)), st, m);
    EXPECT_EQ(m.rows(), 2 + 91);
    EXPECT_EQ(nonZero(m, 1), 0);
}

// Rows are n + offset + (n + offset) mod Align + 1 when A is longer, else n + offset + n mod Align
// + 1. That gives 105 + 15 + 1 = 121 and 105 + 10 + 1 = 116.
TEST(CalculateVectorsGainS, rowCountsAndColumns) {
    struct {
        int32_t sizeA, sizeB, offset, Align, rows;
    } const cases[] = {
        {120, 100, 5, 90, 121}, // A > B: 105 + 105 mod 90 + 1
        {100, 120, 5, 90, 116}, // A <= B: 105 + 100 mod 90 + 1
        {100, 100, 0, 450, 201},
    };
    for (const auto& c : cases) {
        WaveformInput in = pairInput(2, flat(1, c.sizeA, 200, 3), flat(2, c.sizeB, 300, 1));
        WaveformState st;
        WaveMatrix m;
        CalculateVectorsGainS(in, st, m, c.offset, c.Align);
        ASSERT_EQ(m.rows(), c.rows);
        ASSERT_EQ(m.cols(), 4);
        const int32_t n = std::min(c.sizeA, c.sizeB);
        const int32_t last = n + c.offset;
        // The columns are A's samples, B's samples, A's gain index 3 and B's gain index 1,
        // starting at row offset + 1.
        EXPECT_TRUE(columnIs(m, 1, c.offset + 1, last, 200));
        EXPECT_TRUE(columnIs(m, 2, c.offset + 1, last, 300));
        EXPECT_TRUE(columnIs(m, 3, c.offset + 1, last, 3));
        EXPECT_TRUE(columnIs(m, 4, c.offset + 1, last, 1));
        EXPECT_EQ(nonZero(m, 1), n); // every sample 1..n, no window
    }
}

// Sensor 3 shows the channel-0 vector alone with its gains, whatever its position in the list.
// Rows are 100 + 0 + 90 - 100 mod 90 + 1 = 181, and sample n = 100 is written too.
TEST(CalculateVectorsGainS, mAsSensorShowsTheChannel0Vector) {
    WaveformInput in;
    in.ExpSensor = 3;
    WaveChannel v = flat(0, 100, 12, 2);
    v.values[100] = 99;
    in.vectors = {flat(1, 5, 1), std::move(v)};
    WaveformState st;
    WaveMatrix m;
    CalculateVectorsGainS(in, st, m, 0, 90);
    ASSERT_EQ(m.rows(), 181); // 100 + 90 - 10 + 1
    ASSERT_EQ(m.cols(), 2);
    EXPECT_TRUE(columnIs(m, 1, 1, 99, 12));
    EXPECT_EQ(m.at(100, 1), 99);
    EXPECT_TRUE(columnIs(m, 2, 1, 100, 2));
    EXPECT_EQ(st.S1Index, 2);
}

// Each of the four inputs gives one zero row of four columns in place of the stale matrix.
TEST(CalculateVectorsGainS, failureOutputHasFourColumns) {
    WaveformInput noChannel0;
    noChannel0.ExpSensor = 3;
    noChannel0.vectors = {flat(1, 10, 5)}; // an mAs record without channel 0: nothing to read
    WaveformInput mAsEmpty;
    mAsEmpty.ExpSensor = 3;
    WaveformInput light = pairInput(4, flat(0, 10, 5), flat(1, 10, 5));
    WaveformInput noPair = pairInput(1, flat(0, 10, 5), flat(2, 10, 5));
    for (const WaveformInput* in : {&noChannel0, &mAsEmpty, &light, &noPair}) {
        WaveformState st;
        WaveMatrix m = stale();
        CalculateVectorsGainS(*in, st, m);
        EXPECT_TRUE(isFailure(m, 4));
        EXPECT_EQ(st.S1Index, 0);
    }
}
