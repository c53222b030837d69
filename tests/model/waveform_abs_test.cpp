// Absolute curves of records up to firmware 4.30, and the firmware dispatch.
#include "model/waveform_abs.h"

#include "waveform_cases.h"

#include <gtest/gtest.h>

using namespace wfcase;
using waveform::CalculateVectorsAbs;

namespace {

// R/F low, firmware 4.00, half-value layer 3. Factors chosen so that both R/F rules are linear:
// x = 50 rho + 20, expected HVL 2 (deviation 1); S1S2: kV = x; S2S3: kV = x (1 - (x - 45) 0.001).
WaveformInput rf(bool s1s2, double a, double b, int32_t size = 20) {
    // Sensor 1 at firmware 4.00 takes the R/F rules, and every factor not set below stays 0, so
    // only the listed indexes enter the formulas.
    WaveformInput in;
    in.ExpSensor = 1;
    in.ExpTavoFirmwareMajor = 4;
    in.ExpTavoFirmwareMinor = 0;
    in.Factors.assign(22, 0);
    in.Factors[9] = 50, in.Factors[10] = 20;  // S1S2 first estimate
    in.Factors[12] = 50, in.Factors[13] = 20; // S2S3 first estimate
    in.Factors[16] = 1, in.Factors[19] = 2;
    in.Factors[20] = 45, in.Factors[21] = 0.001;
    in.HVLMeasured = true;
    in.HVL = 3;
    // Channel types 0 and 1 feed the S1S2 rule and types 1 and 2 the S2S3 rule. flat gives samples
    // 0..size, so the default size 20 makes 21 values per channel. With a = 100 and b = 150, rho =
    // 1.5 and x = 50 x 1.5 + 20 = 95.
    if (s1s2)
        in.vectors = {flat(0, size, a), flat(1, size, b)};
    else
        in.vectors = {flat(1, size, a), flat(2, size, b)};
    return in;
}

// Mammography, firmware 2.00: kV = 2 x with x = 10 rho (HVL 0.5 >= 0.4: x (HVL F16 + F17)).
// S1 channel 100, S2 channel 200, S = (1, 2, 0, 0): plain ratio (2 / 1) / (200 / 100) = 1.
WaveformInput mammo() {
    // Sensor 2 with anode filter 0 at firmware 2.00 takes the plain-ratio path; the mammography
    // table varies the firmware, the filter, S and factors 2 and 3.
    WaveformInput in;
    in.ExpSensor = 2;
    in.ExpTavoFirmwareMajor = 2;
    in.ExpTavoFirmwareMinor = 0;
    in.ExpAnodeFilter = 0;
    in.Factors.assign(18, 0);
    // Factors 2 and 3 are the table's C2 and C3. HVL 0.5 x F16 4 gives the factor 2 on x, so rho 1
    // gives x = 10 and kV 20.
    in.Factors[2] = 1, in.Factors[3] = 1, in.Factors[9] = 10, in.Factors[16] = 4;
    in.S = {1, 2, 0, 0};
    in.HVLMeasured = true;
    in.HVL = 0.5;
    in.vectors = {flat(0, 20, 100), flat(1, 20, 200)};
    return in;
}

// Runs with offset 0, Align 1 and Filter 1 and returns row 1 of column 2, the kV at the first
// sample position. The state comes from a fresh WaveformState and replaces *out whole, so a
// caller's initial state never reaches the calculation.
double kvOf(const WaveformInput& in, WaveformState* out = nullptr) {
    WaveformState st;
    WaveMatrix m;
    CalculateVectorsAbs(in, st, m, 0, 1, 1);
    if (out) *out = st;
    return m.at(1, 2);
}

} // namespace

// Rows follow n + offset + Align - n mod Align + 1. For n = 40 that is 40 + 0 + 1 - 0 + 1 = 42,
// and for n = 1000 it is 1000 + 90 + 90 - 10 + 1 = 1171.
TEST(CalculateVectorsAbs, rowCounts) {
    WaveformState st;
    WaveMatrix m;
    CalculateVectorsAbs(rf(true, 100, 150, 40), st, m, 0, 1, 1);
    EXPECT_EQ(m.rows(), 42); // n + 2
    EXPECT_EQ(m.cols(), 2);
    CalculateVectorsAbs(rf(true, 100, 150, 1000), st, m, 90, 90, 0);
    EXPECT_EQ(m.rows(), 1171); // 1090 + 90 - 10 + 1
    // The lead-in rows up to the offset stay 0. Sample position 1 lands in row 91, where column 1
    // is 100 / (100 / 100) x 0.8 = 80.
    EXPECT_EQ(m.at(90, 1), 0);
    EXPECT_EQ(m.at(91, 1), 80);
}

// Each case's window shows as the rows missing from column 1: 60 samples leave 60 - window
// non-zero rows. With Filter 0 the sensor, generator and firmware choose the window. A positive
// Filter such as 1 or 5 replaces it, while -3 gives 36, the window sensor 1 has with Filter 0 at
// 3.18.
TEST(CalculateVectorsAbs, windowBySensorFirmwareAndFilter) {
    struct {
        int32_t sensor, generator, major, minor, Filter, window;
    } const cases[] = {
        {0, 1, 4, 0, 0, 8},   {0, 0, 4, 0, 0, 1},   {0, 1, 3, 17, 0, 4},  {0, 0, 3, 17, 0, 1},
        {1, 1, 3, 18, 0, 36}, {1, 1, 3, 17, 0, 10}, {2, 1, 3, 18, 0, 36}, {2, 1, -1, -1, 0, 8},
        {1, 1, 4, 0, 1, 1},   {1, 1, 4, 0, 5, 5},   {1, 1, 4, 0, -3, 36},
    };
    for (const auto& c : cases) {
        WaveformInput in = rf(true, 100, 150, 60);
        in.ExpSensor = c.sensor;
        in.ExpGenerator = c.generator;
        in.ExpTavoFirmwareMajor = c.major;
        in.ExpTavoFirmwareMinor = c.minor;
        WaveformState st;
        WaveMatrix m;
        CalculateVectorsAbs(in, st, m, 0, 1, c.Filter);
        EXPECT_EQ(nonZero(m, 1), 60 - c.window)
            << "sensor " << c.sensor << " fw " << c.major << "." << c.minor;
    }
}

// Worked: rho = 150 / 100 = 1.5 gives x = 95. S1S2 keeps 95, and S2S3 gives 95 x (1 - 50 x 0.001)
// = 90.25. Rho 4 gives x = 220, which is clamped to 200. A sample of 24 zeroes kV, while 25 with
// the same ratio still gives 95.
TEST(CalculateVectorsAbs, rfKvTable) {
    struct {
        const char* what;
        bool s1s2;
        double a, b;
        bool hvl;
        double kv;
    } const cases[] = {
        {"S1S2 rho 1.5", true, 100, 150, true, 95},
        {"S2S3 rho 1.5", false, 100, 150, true, 90.25},
        {"above 200 is 200", true, 100, 400, true, 200},
        {"no HVL, no kV", true, 100, 150, false, 0},
        {"a sample below 25 invalidates", true, 24, 36, true, 0},
        {"a sample of 25 passes", true, 25, 37.5, true, 95},
    };
    for (const auto& c : cases) {
        WaveformInput in = rf(c.s1s2, c.a, c.b);
        in.HVLMeasured = c.hvl;
        EXPECT_NEAR(kvOf(in), c.kv, 1e-9) << c.what;
    }
    WaveformInput negative = rf(true, 100, 150);
    // A negative estimate writes 0, not a negative kV.
    negative.Factors[10] = -100; // x = -25
    EXPECT_EQ(kvOf(negative), 0);
}

// Column 1 is 100 / (peak / 100) x 0.8. A peak of 800 gives exactly 10 and kV stays 0, while 799
// gives just over 10 and the usual 95 is written.
TEST(CalculateVectorsAbs, kvNeedsRadiationAbove10) {
    for (double last : {800.0, 799.0}) {
        WaveformInput in = rf(true, 100, 150);
        in.vectors[0].values[20] = last; // the peak; no window reaches sample n
        WaveformState st;
        WaveMatrix m;
        CalculateVectorsAbs(in, st, m, 0, 1, 1);
        EXPECT_EQ(m.at(1, 1), 100 / (last / 100) * 0.8);
        EXPECT_NEAR(m.at(1, 2), last == 800 ? 0 : 95, 1e-9); // column 1 exactly 10 keeps 0
    }
}

// Gain indexes 0 or 2 on both channels accept kVValue 100 and 200. An index of 3 on either channel
// accepts 75 but not 75.5, and an index of 4 on either fails even at kVValue 0.
TEST(CalculateVectorsAbs, gainChecksDecideKvInRange) {
    struct {
        double gA, gB, kVValue;
        bool inRange;
    } const cases[] = {
        {0, 0, 100, true},   {2, 2, 200, true},   {3, 0, 75, true}, {0, 3, 75, true},
        {0, 3, 75.5, false}, {3, 0, 75.5, false}, {4, 0, 0, false}, {0, 4, 0, false},
    };
    for (const auto& c : cases) {
        WaveformInput in = rf(true, 100, 150);
        // 21 entries cover samples 0..20, one gain index per sample.
        in.vectors[0].gains.assign(21, c.gA);
        in.vectors[1].gains.assign(21, c.gB);
        in.kVValue = c.kVValue;
        // kvOf overwrites this false start, so the flag reflects only the calculation.
        WaveformState st{false};
        kvOf(in, &st);
        EXPECT_EQ(st.kvInRange, c.inRange) << c.gA << "/" << c.gB << " at " << c.kVValue;
    }
}

// Without a measured HVL the gain checks are skipped, and kvInRange stays true even with gain
// index 4 on channel B. With HVL the checks also run on rows whose kV the column 1 gate leaves 0,
// and on records without factors.
TEST(CalculateVectorsAbs, gainChecksOnlyOnValidRowsWithHalfValueLayer) {
    WaveformInput in = rf(true, 100, 150);
    in.vectors[1].gains.assign(21, 4);
    WaveformState st;
    in.HVLMeasured = false;
    kvOf(in, &st);
    EXPECT_TRUE(st.kvInRange);
    // A row whose kV is not written (column 1 exactly 10) still runs the checks.
    in.HVLMeasured = true;
    in.vectors[0].values[20] = 800;
    kvOf(in, &st);
    EXPECT_FALSE(st.kvInRange);
    // A record without the factors gets no kV; the gain checks still run.
    in = rf(true, 100, 150);
    in.Factors.clear();
    in.vectors[0].gains.assign(21, 4);
    WaveMatrix m;
    CalculateVectorsAbs(in, st, m, 0, 1, 1);
    // With no factors column 2 stays all 0. Column 1 still has 20 - 1 = 19 rows, since Filter 1
    // gives a window of 1.
    EXPECT_EQ(nonZero(m, 2), 0);
    EXPECT_EQ(nonZero(m, 1), 19);
    EXPECT_FALSE(st.kvInRange);
}

// At firmware 3 a correction applies only when S2 is non-zero, and S3 = 0 clears the ratio
// entirely. Filter 9 from 3.20 and filter 11 from 3.22 switch to other formulas, giving 5 and 160,
// while filter 12 at 3.19 and filter 0 at 3.22 keep the plain 20. C2 = 0 makes the ratio 0 and C3
// = 0 leaves it undefined; both end at kV 0.
TEST(CalculateVectorsAbs, mammographyKvTable) {
    struct {
        const char* what;
        int32_t major, minor, filter;
        double S2, S3, C2, C3, kv;
    } const cases[] = {
        {"plain ratio", 2, 0, 0, 0, 0, 1, 1, 20},
        {"firmware 3: correction of S2 = 0", 3, 0, 0, 0, 1, 1, 1, 20},
        {"firmware 3: correction", 3, 0, 0, 0.1, 1, 1, 1, 20 * (1 - 5.40657 * (0.01 / 2) * 0.1)},
        {"firmware 3: S3 = 0 clears the ratio", 3, 0, 0, 0, 0, 1, 1, 0},
        {"W/Al from 3.20", 3, 20, 9, 0, 1, 1, 1, 5},
        {"W/Al Fischer from 3.22", 3, 22, 11, 0, 1, 1, 1, 160},
        {"W/Al Sectra before 3.20: plain", 3, 19, 12, 0, 1, 1, 1, 20},
        {"not W/Al at 3.22: plain", 3, 22, 0, 0, 1, 1, 1, 20},
        {"C2 = 0: ratio 0", 2, 0, 0, 0, 0, 0, 1, 0},
        {"C3 = 0: undefined ratio, no kV", 2, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        WaveformInput in = mammo();
        in.ExpTavoFirmwareMajor = c.major;
        in.ExpTavoFirmwareMinor = c.minor;
        in.ExpAnodeFilter = c.filter;
        in.S[2] = c.S2, in.S[3] = c.S3;
        in.Factors[2] = c.C2, in.Factors[3] = c.C3;
        EXPECT_NEAR(kvOf(in), c.kv, 1e-9) << c.what;
    }
}

// Worked: x = 10 and d = -0.2, so 10 x (1 - (10 - 5) x 0.1 x -0.2) = 10 x 1.1 = 11. The thin-layer
// rule writes this product directly, with no factor from F16.
TEST(CalculateVectorsAbs, mammographyThinLayerAndGate) {
    WaveformInput in = mammo();
    in.HVL = 0.3; // below 0.4: x (1 - (x - F14) F15 d), d = 0.3 - 0.5
    in.Factors[13] = 0.5, in.Factors[14] = 5, in.Factors[15] = 0.1;
    EXPECT_NEAR(kvOf(in), 11, 1e-9);

    in = mammo();
    in.vectors[0].gains.assign(21, 4); // no gain checks for mammography
    in.vectors[0].values[20] = 400;    // peak 400: column 1 exactly 20
    WaveformState st;
    // Column 1 at exactly 20 keeps kV 0, and gain index 4 still leaves kvInRange true.
    EXPECT_EQ(kvOf(in, &st), 0);
    EXPECT_TRUE(st.kvInRange);
}

// Sensor 3 gives a single column computed from the channel-0 vector. Rows are 20 + 450 + 450 - 20
// mod 450 + 1 = 901, and 20 samples leave 10 non-zero rows. S1Index 2 points at the channel-0
// vector, the second in the list.
TEST(CalculateVectorsAbs, mABranch) {
    WaveformInput in;
    in.ExpSensor = 3;
    in.Factors = {2};
    in.vectors = {flat(1, 20, 1), flat(0, 20, 5)};
    WaveformState st{false};
    WaveMatrix m;
    CalculateVectorsAbs(in, st, m, 450, 450, 1); // Filter has no effect here
    ASSERT_EQ(m.rows(), 901);                    // 470 + 450 - 20 + 1
    ASSERT_EQ(m.cols(), 1);
    EXPECT_EQ(nonZero(m, 1), 10);
    EXPECT_TRUE(columnIs(m, 1, 451, 460, 10)); // 10 x (2 x 5) / 10
    EXPECT_TRUE(st.kvInRange);
    EXPECT_EQ(st.S1Index, 2);

    in.vectors = {flat(0, 10, 5)}; // n <= 10: rows of zeros
    // The rows are 10 + 0 + 1 - 0 + 1 = 12, with Filter left at its default.
    CalculateVectorsAbs(in, st, m, 0, 1);
    EXPECT_EQ(m.rows(), 12);
    EXPECT_EQ(nonZero(m, 1), 0);
}

// The five inputs fail in different ways: no vectors, sensor 3 without channel 0, sensor 4, a
// channel 0 and 2 pair, and a one-sample channel. Each one replaces the 50-row stale matrix with
// one zero row of two columns, resets all three indexes from 3 to 0, and turns kvInRange from
// false to true.
TEST(CalculateVectorsAbs, failureOutputKeepsKvInRangeTrue) {
    WaveformInput mAsEmpty;
    mAsEmpty.ExpSensor = 3;
    WaveformInput mAsNoChannel0 = mAsEmpty;
    mAsNoChannel0.vectors = {flat(1, 30, 5)};
    WaveformInput light = rf(true, 100, 150);
    light.ExpSensor = 4;
    WaveformInput noPair = rf(true, 100, 150);
    noPair.vectors[1].DataType = 2;
    WaveformInput oneSample = rf(true, 100, 150);
    oneSample.vectors[1] = flat(1, 1, 150);
    for (const WaveformInput* in : {&mAsEmpty, &mAsNoChannel0, &light, &noPair, &oneSample}) {
        WaveformState st{false, 3, 3, 3};
        WaveMatrix m = stale();
        CalculateVectorsAbs(*in, st, m, 90, 90);
        EXPECT_TRUE(isFailure(m, 2));
        EXPECT_TRUE(st.kvInRange);
        EXPECT_EQ(st.S1Index + st.S2Index + st.S3Index, 0);
    }
}

// A record of firmware 4.31 or later with calibration rows: the 4.50 calculation gives no kV
// (no reference position without a coefficient set) and too short a run for kvInRange; the 6.00
// one gives row 1's 120 kV; the own calculation (no factors) keeps kvInRange True.
TEST(CalculateVectorsAbs, firmwareDispatch) {
    WaveformInput in;
    in.ExpSensor = 0;
    in.vectors = {flat(0, 30, 100), flat(1, 30, 200)};
    in.S = {0, 1, 1, 0};
    in.C = {0, 1, 1, 0};
    in.kV = 20;
    in.KRow = -1;
    in.KRows[0][0] = 10.5, in.KRows[2][0] = 38; // kr(0) = 96
    in.KRows[0][1] = 7.5, in.KRows[2][1] = 50;  // kr(1) = 120
    struct {
        int32_t major, minor;
        int target; // 0 own, 450, 600
    } const cases[] = {{4, 30, 0},   {-1, -1, 0},  {3, 99, 0}, {4, 31, 450},
                       {5, 93, 450}, {5, 94, 600}, {6, 0, 600}};
    // Firmware up to 4.30, unknown (-1.-1) and 3.99 use the own calculation. 4.31 through 5.93 go
    // to the 4.50 calculation, and 5.94 onward to the 6.00 one. A dispatched result must match a
    // direct call's matrix and kvInRange.
    for (const auto& c : cases) {
        in.ExpTavoFirmwareMajor = c.major;
        in.ExpTavoFirmwareMinor = c.minor;
        WaveformState st, direct;
        WaveMatrix m, expected;
        CalculateVectorsAbs(in, st, m, 0, 1, 1);
        if (c.target == 450)
            waveform::CalculateVectorsAbs450(in, direct, expected, 0, 1, 1);
        else if (c.target == 600)
            waveform::CalculateVectorsAbs600(in, direct, expected, 0, 1, 1);
        if (c.target != 0) {
            EXPECT_EQ(m, expected) << c.major << "." << c.minor;
            EXPECT_EQ(st.kvInRange, direct.kvInRange);
        }
        // Only the own calculation ends with kvInRange true, and only the 6.00 one writes 120 in
        // row 1.
        EXPECT_EQ(st.kvInRange, c.target == 0) << c.major << "." << c.minor;
        EXPECT_EQ(m.at(1, 2), c.target == 600 ? 120 : 0) << c.major << "." << c.minor;
    }
}
