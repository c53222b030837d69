// Absolute curves from the calibration block (firmware 4.31 and later).
#include "model/waveform_abs.h"

#include "waveform_cases.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wfcase;
using waveform::CalculateVectorsAbs450;
using waveform::CalculateVectorsAbs520MaMo;
using waveform::CalculateVectorsAbs600;

namespace {

// R/F high, firmware 4.50: channel S1 (B) 100, channel S2 (A) 200, S(1) = S(2) = 1, C(1) = C(2)
// = 1, reference kV 20. The weighted ratio q = 2 lies 1 above S(2)/S(1).
WaveformInput rf(int32_t size = 20, double a = 200, double b = 100) {
    WaveformInput in;
    in.ExpSensor = 0;
    in.ExpTavoFirmwareMajor = 4;
    in.ExpTavoFirmwareMinor = 50;
    in.vectors = {flat(0, size, b), flat(1, size, a)};
    in.S = {0, 1, 1, 0};
    in.C = {0, 1, 1, 0};
    in.kV = 20;
    in.KRow = -1;
    return in;
}

// Row r of the coefficients as 20 - g/4 + g x^2: its inverse at 20 kV is 0.5, so a row shifted
// by 1 reads 20 - g/4 + 2.25 g = kr. All values exact in single precision.
void setRow(WaveformInput& in, int r, double kr) {
    const double g = (kr - 20) / 2;
    in.KRows[0][static_cast<std::size_t>(r)] = static_cast<float>(20 - g / 4);
    in.KRows[1][static_cast<std::size_t>(r)] = 0;
    in.KRows[2][static_cast<std::size_t>(r)] = static_cast<float>(g);
}

struct Outcome {
    WaveMatrix m;
    WaveformState st;
};

template <class Op>
Outcome run(const WaveformInput& in, Op op, int32_t offset = 0, int32_t Align = 1, int32_t Filter = 1) {
    Outcome r;
    r.st.S1Index = r.st.S2Index = r.st.S3Index = 9;
    op(in, r.st, r.m, offset, Align, Filter);
    return r;
}

Outcome abs450(const WaveformInput& in, int32_t offset = 0, int32_t Align = 1, int32_t Filter = 1) {
    return run(in, CalculateVectorsAbs450, offset, Align, Filter);
}

} // namespace

TEST(CalculateVectorsAbs450, rowsAndRadiationColumn) {
    Outcome r = abs450(rf(1000), 90, 90, 0);
    ASSERT_EQ(r.m.rows(), 1171);
    ASSERT_EQ(r.m.cols(), 2);
    EXPECT_EQ(r.m.at(90, 1), 0);
    EXPECT_EQ(r.m.at(91, 1), 80); // (200 + 100) / 3 x 0.8
    EXPECT_EQ(nonZero(r.m, 1), 1000 - 8);
    EXPECT_EQ(r.st.S1Index, 1);
    EXPECT_EQ(r.st.S2Index, 2);
    // Filter 1: every row is its own sample.
    WaveformInput in = rf(20);
    in.vectors[1].values[3] = 500;
    r = abs450(in);
    EXPECT_EQ(r.m.at(3, 1), (500 + 100) / 6.0 * 0.8);
    EXPECT_EQ(r.m.at(2, 1), 300 / 6.0 * 0.8);
}

TEST(CalculateVectorsAbs450, coefficientSetAnchoredAtReferenceKv) {
    struct {
        double S2, kv;
    } const cases[] = {
        {2, 100},   // weighted ratio equals S(2)/S(1): the reference kV
        {1.9, 121}, // x = 1.1: 100 x^2
        {3.5, 0},   // x = -0.5 lies left of the vertex
    };
    for (const auto& c : cases) {
        WaveformInput in = rf();
        in.K = {0, 0, 100, 0};
        in.kV = 100; // x0 = 1
        in.S[2] = c.S2;
        EXPECT_NEAR(abs450(in).m.at(1, 2), c.kv, 1e-9) << c.S2;
    }
    WaveformInput none = rf();
    none.K = {0, 0, 100, 0};
    none.kV = 0;
    EXPECT_EQ(nonZero(abs450(none).m, 2), 0);
}

TEST(CalculateVectorsAbs450, coefficientRowsChooseByLimits) {
    struct {
        double kr0, kr1, kr2, kv;
    } const cases[] = {
        {50, 70, 90, 50}, {65, 70, 90, 70}, {30, 70, 90, 0}, {65, 85, 160, 150}, {50, 70, 160, 150},
    };
    for (const auto& c : cases) {
        WaveformInput in = rf();
        in.KRow = 0;
        in.kVLimits = {40, 60, 80, 150};
        setRow(in, 0, c.kr0);
        setRow(in, 1, c.kr1);
        setRow(in, 2, c.kr2);
        EXPECT_EQ(abs450(in).m.at(1, 2), c.kv) << c.kr0 << " " << c.kr1 << " " << c.kr2;
    }
}

TEST(CalculateVectorsAbs600, highRowAbove95AndNothingBelow40) {
    struct {
        double kr0, kv;
    } const cases[] = {{96, 120}, {95, 95}, {40, 40}, {39, 0}};
    for (const auto& c : cases) {
        WaveformInput in = rf();
        in.ExpTavoFirmwareMajor = 6;
        in.K = {0, 0, 100, 0}; // ignored from 5.94 on
        in.KRow = 2;
        setRow(in, 0, c.kr0);
        setRow(in, 1, 120);
        EXPECT_EQ(run(in, CalculateVectorsAbs600).m.at(1, 2), c.kv) << c.kr0;
    }
}

// The instrument forms the square of a row's linear coefficient in single precision; the result
// differs from a double square in the last digits of the kV.
TEST(CalculateVectorsAbs600, rowSquareInSinglePrecision) {
    const float k0 = 0, k1 = 0.1f, k2 = 0.3f;
    const auto kvOf = [&](double square) {
        const double d = square - 4 * static_cast<double>(k2) * (k0 - 60.0);
        const double xr = (std::sqrt(d) - k1) / (2 * static_cast<double>(k2));
        const double xx = 2 + xr - 1; // q = 2, S(2)/S(1) = 1
        return k0 + k1 * xx + k2 * std::pow(xx, 2);
    };
    const float single = k1 * k1;
    const double expected = kvOf(single);
    ASSERT_NE(expected, kvOf(static_cast<double>(k1) * static_cast<double>(k1)));
    WaveformInput in = rf();
    in.ExpTavoFirmwareMajor = 6;
    in.kV = 60;
    in.KRows[0][0] = k0, in.KRows[1][0] = k1, in.KRows[2][0] = k2;
    const double kv = run(in, CalculateVectorsAbs600).m.at(1, 2);
    EXPECT_GT(kv, 40);
    EXPECT_EQ(kv, expected);
}

// kV above 200 is 200 where radiation is 80, and not written where radiation is exactly 10.
TEST(CalculateVectorsAbs450, clampAndRadiationGate) {
    WaveformInput in = rf();
    in.K = {0, 0, 250, 0};
    in.kV = 250; // x0 = 1, q = s: 250 kV
    in.S[2] = 2;
    EXPECT_EQ(abs450(in).m.at(1, 2), 200);
    in.vectors[0].values[20] = 400, in.vectors[1].values[20] = 2000; // peak 2400: 300 / 24 x 0.8
    Outcome r = abs450(in);
    EXPECT_EQ(r.m.at(1, 1), 10);
    EXPECT_EQ(r.m.at(1, 2), 0);
}

TEST(CalculateVectorsAbs450, runOfGoodRowsDecidesKvInRange) {
    struct {
        const char* what;
        int32_t size;
        int32_t badFrom, badTo; // samples of A with gain index 4 (0: none)
        int32_t lowFrom, lowTo; // samples of A below the gate of 16
        double gain3kV;         // instrument kV with gain index 3 on B everywhere (< 0: gain 0)
        bool inRange;
    } const cases[] = {
        {"100 good rows", 101, 0, 0, 0, 0, -1, true},
        {"99 good rows", 100, 0, 0, 0, 0, -1, false},
        {"two runs of 60", 122, 61, 61, 0, 0, -1, false},
        {"100 rows before the break", 150, 101, 101, 0, 0, -1, true},
        {"rows below the gate do not break the run", 130, 0, 0, 50, 59, -1, true},
        {"the same rows with gain 4 do", 130, 50, 59, 0, 0, -1, false},
        {"gain 3 at 75 kV is good", 101, 0, 0, 0, 0, 75, true},
        {"gain 3 at 75.5 kV is not", 101, 0, 0, 0, 0, 75.5, false},
    };
    for (const auto& c : cases) {
        WaveformInput in = rf(c.size);
        for (int32_t i = c.badFrom; i >= 1 && i <= c.badTo; ++i)
            in.vectors[1].gains[static_cast<std::size_t>(i)] = 4;
        for (int32_t i = c.lowFrom; i >= 1 && i <= c.lowTo; ++i)
            in.vectors[1].values[static_cast<std::size_t>(i)] = 15;
        if (c.gain3kV >= 0) {
            in.vectors[0].gains.assign(in.vectors[0].gains.size(), 3);
            in.kVValue = c.gain3kV;
        }
        in.kV = 0; // no kV at all: the run rule decides all the same
        Outcome r = abs450(in);
        EXPECT_EQ(r.st.kvInRange, c.inRange) << c.what;
        EXPECT_EQ(nonZero(r.m, 2), 0) << c.what;
    }
    // The gate is 16 and above.
    WaveformInput edge = rf(101, 16, 16);
    EXPECT_TRUE(abs450(edge).st.kvInRange);
}

TEST(CalculateVectorsAbs450, currentColumnOverItsOwnLength) {
    WaveformInput in = rf(100);
    in.pK_mas = 0.0001;
    WaveChannel current = flat(3, 50, 100);
    current.values[10] = 0.2;  // 0.18 mA: no current
    current.values[11] = 0.25; // 0.225 mA
    in.vectors.push_back(std::move(current));
    Outcome r = abs450(in);
    ASSERT_EQ(r.m.cols(), 3);
    EXPECT_EQ(r.m.at(1, 3), 100 * 0.0001 * 9000);
    EXPECT_EQ(r.m.at(10, 3), 0);
    EXPECT_EQ(r.m.at(11, 3), 0.25 * 0.0001 * 9000);
    EXPECT_EQ(r.m.at(49, 3), 100 * 0.0001 * 9000);
    EXPECT_EQ(r.m.at(50, 3), 0); // m - w = 49 rows
    EXPECT_EQ(nonZero(r.m, 1), 99);
}

TEST(CalculateVectorsAbs450, currentCurveOfTheMAsSensor) {
    WaveformInput in;
    in.ExpSensor = 3;
    in.ExpTavoFirmwareMajor = 4;
    in.ExpTavoFirmwareMinor = 31;
    in.pK_mas = 0.0001;
    in.vectors = {flat(0, 30, 100)};
    Outcome r = abs450(in, 450, 450, 0);
    ASSERT_EQ(r.m.rows(), 901);
    ASSERT_EQ(r.m.cols(), 1);
    EXPECT_EQ(nonZero(r.m, 1), 20); // window 10
    EXPECT_EQ(r.m.at(451, 1), 100 * 0.0001 * 9000);
    EXPECT_FALSE(r.st.kvInRange);
    EXPECT_EQ(nonZero(abs450(in, 0, 1, 1).m, 1), 29); // Filter replaces the window here
    in.ExpTavoFirmwareMajor = 6;
    EXPECT_EQ(run(in, CalculateVectorsAbs600, 450, 450, 0).m, r.m);
}

TEST(CalculateVectorsAbs450, failureOutputClearsKvInRange) {
    WaveformInput wrongSensor = rf();
    wrongSensor.ExpSensor = 5;
    WaveformInput mAsEmpty = rf();
    mAsEmpty.ExpSensor = 3;
    mAsEmpty.vectors.clear();
    WaveformInput mAsNoChannel0 = mAsEmpty;
    mAsNoChannel0.vectors = {flat(1, 30, 100)};
    WaveformInput oneVector = rf();
    oneVector.vectors.pop_back();
    WaveformInput noS2 = rf();
    noS2.vectors[1].DataType = 2;
    // A pair vector of one sample beside a current vector: no curves can be made, and the
    // previous exposure's curves must not stay in the matrix.
    WaveformInput shortPair = rf();
    shortPair.vectors[1] = flat(1, 1, 200);
    shortPair.vectors.push_back(flat(3, 20, 5));
    for (const WaveformInput* in : {&wrongSensor, &mAsEmpty, &mAsNoChannel0, &oneVector, &noS2, &shortPair}) {
        for (auto op : {CalculateVectorsAbs450, CalculateVectorsAbs600}) {
            WaveformState st{true, 4, 4, 4};
            WaveMatrix m = stale();
            op(*in, st, m, 90, 90, 0);
            EXPECT_TRUE(isFailure(m, 2));
            EXPECT_FALSE(st.kvInRange);
            EXPECT_EQ(st.S1Index + st.S2Index + st.S3Index, 0);
        }
    }
}

namespace {

// Mammography, firmware 5.10: S1 50, S2 200, S3 100; S all 1, C(1..3) 1, kV = 10 + 20 y.
WaveformInput mammo(int32_t filter) {
    WaveformInput in;
    in.ExpSensor = 2;
    in.ExpTavoFirmwareMajor = 5;
    in.ExpTavoFirmwareMinor = 10;
    in.ExpAnodeFilter = filter;
    in.vectors = {flat(0, 20, 50), flat(1, 20, 200), flat(2, 20, 100)};
    in.S = {1, 1, 1, 1};
    in.C = {0, 1, 1, 1};
    in.K = {10, 20, 0, 0};
    return in;
}

} // namespace

TEST(CalculateVectorsAbs450, mammographyPairsByAnodeFilter) {
    struct {
        int32_t filter;
        double mmCoef1;
        double radiation, kv;
    } const cases[] = {
        {8, 0, 80, 50},                     // S2 / S3 = 2, x0 = 1
        {14, 0.5, 80, 70},                  // x0 = 1 + 0.5: y = 3
        {2, 0, 80, 20},                     // S3 / S2 = 0.5, x0 = 1
        {9, 0, 80, 50},                     // S3 / S1 = 2, x0 = 1
        {10, 0, (50 + 200) / 2.5 * 0.8, 0}, // S1 / S2 without kV
        {20, 0, 80, 0},                     // unlisted: S1 as both channels, no kV
    };
    for (const auto& c : cases) {
        WaveformInput in = mammo(c.filter);
        in.mmCoef[1] = c.mmCoef1;
        Outcome r = abs450(in);
        EXPECT_DOUBLE_EQ(r.m.at(1, 1), c.radiation) << c.filter;
        EXPECT_NEAR(r.m.at(1, 2), c.kv, 1e-9) << c.filter;
        EXPECT_FALSE(r.st.kvInRange);
    }
    // Filter 8 without its S3 vector falls back to the first channel: no kV.
    WaveformInput in = mammo(8);
    in.vectors.pop_back();
    EXPECT_EQ(nonZero(abs450(in).m, 2), 0);
}

TEST(CalculateVectorsAbs520MaMo, referenceKvWindowAndDispatch) {
    // S2 100, S3 200, x0 = S(3)/S(2) = 2: kV = (200 / 100) x kV / 2 = the reference.
    WaveformInput in;
    in.ExpSensor = 2;
    in.ExpTavoFirmwareMajor = 5;
    in.ExpTavoFirmwareMinor = 18;
    in.vectors = {flat(1, 20, 100), flat(2, 20, 200)};
    in.S = {0, 0, 1, 2};
    in.C = {0, 0, 1, 1};
    for (double ref : {18.0, 19.0, 49.0, 50.0}) {
        in.kV = ref;
        const double kv = ref >= 19 && ref <= 49 ? ref : 0;
        EXPECT_EQ(run(in, CalculateVectorsAbs520MaMo).m.at(1, 2), kv) << ref;
        EXPECT_EQ(abs450(in).m.at(1, 2), kv) << "via 4.50 at 5.18";
    }
    in.kV = 30;
    in.ExpTavoFirmwareMinor = 17; // 4.50 keeps it: anode filter 26 has no kV step
    EXPECT_EQ(abs450(in).m.at(1, 2), 0);
    in.ExpTavoFirmwareMajor = 6, in.ExpTavoFirmwareMinor = 0;
    EXPECT_EQ(run(in, CalculateVectorsAbs600).m.at(1, 2), 30);
    EXPECT_FALSE(run(in, CalculateVectorsAbs600).st.kvInRange);
}

TEST(CalculateVectorsAbs520MaMo, undefinedProportionGivesNoKv) {
    WaveformInput in;
    in.ExpSensor = 2;
    in.vectors = {flat(1, 20, 100), flat(2, 20, 200)};
    in.S = {0, 0, 1, 2};
    in.C = {0, 0, 1, 1};
    in.kV = 30;
    struct {
        const char* what;
        double C2, S2, a;
        double kv;
    } const cases[] = {
        {"defined", 1, 1, 100, 30},
        {"C(2) = 0", 0, 1, 100, 0},
        {"S(2) = 0: no reference ratio", 1, 0, 100, 0},
        {"a mean of exactly 16", 1, 1, 16, 0},
        {"a mean of 16.5", 1, 1, 16.5, 30 * 200 / 16.5 / 2},
    };
    for (const auto& c : cases) {
        WaveformInput x = in;
        x.C[2] = c.C2, x.S[2] = c.S2;
        x.vectors[0] = flat(1, 20, c.a);
        const WaveMatrix m = run(x, CalculateVectorsAbs520MaMo).m;
        EXPECT_TRUE(allFinite(m));
        if (c.kv > 200) {
            EXPECT_EQ(m.at(1, 2), 200) << c.what;
        } else {
            EXPECT_NEAR(m.at(1, 2), c.kv, 1e-9) << c.what;
        }
    }
    in.vectors.pop_back(); // no S3
    in.vectors.push_back(flat(0, 20, 1));
    EXPECT_TRUE(isFailure(run(in, CalculateVectorsAbs520MaMo).m, 2));
}
