// Whatever a record carries (huge, infinite or missing numbers, zero calibration), no operation
// throws or writes anything but finite numbers, and kV stays within 0..200.
#include "model/waveform_abs.h"
#include "model/waveform_relative.h"

#include "waveform_cases.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wfcase;

namespace {

// Infinity and NaN enter both as samples and as calibration, next to ±1e308 and 0.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Four channels of 40 samples each have samples 10..19 replaced by sample. Every calibration
// field, HVL and kVValue included, takes calibration. KRows rows 0 and 2 hold ±1e38 floats, near
// the float limit, whatever calibration is.
WaveformInput extreme(int32_t sensor, int32_t major, int32_t minor, double sample, double calibration) {
    WaveformInput in;
    in.ExpSensor = sensor;
    in.ExpTavoFirmwareMajor = major;
    in.ExpTavoFirmwareMinor = minor;
    in.ExpAnodeFilter = 2;
    WaveChannel a = flat(0, 40, 200), b = flat(1, 40, 300), c = flat(2, 40, 250), d = flat(3, 40, 10);
    for (WaveChannel* v : {&a, &b, &c, &d})
        for (std::size_t i = 10; i < 20; ++i)
            v->values[i] = sample;
    in.vectors = {a, b, c, d};
    in.Factors.assign(22, calibration);
    in.S = {calibration, 0, calibration, 0};
    in.C = {calibration, calibration, 0, calibration};
    in.K = {calibration, calibration, calibration, calibration};
    in.mmCoef = {0, calibration, 0, 0};
    in.KRows[0] = {1e38f, -1e38f, 1e38f};
    in.KRows[2] = {1e38f, 1e38f, -1e38f};
    in.kVLimits = {0, calibration, 0, calibration};
    in.KRow = 1;
    in.kV = 30;
    in.pK_mas = calibration;
    in.HVLMeasured = true;
    in.HVL = calibration;
    in.kVValue = calibration;
    return in;
}

} // namespace

// 11 records times 5 samples times 5 calibrations, each run with Filter 0 and 1, reach the own,
// 4.50 and 6.00 calculations under every extreme.
TEST(WaveformExtremes, everyOperationWritesFiniteNumbers) {
    struct {
        int32_t sensor, major, minor;
    } const records[] = {{0, 4, 0},  {1, 3, 17}, {2, 3, 22}, {2, 3, 20}, {3, 4, 0}, {0, 4, 50},
                         {2, 5, 10}, {2, 5, 20}, {1, 6, 10}, {3, 6, 10}, {2, 6, 10}};
    for (const auto& r : records)
        for (double sample : {1e308, -1e308, kInf, kNaN, 0.0})
            for (double calibration : {1e308, -1e308, kInf, kNaN, 0.0}) {
                const WaveformInput in = extreme(r.sensor, r.major, r.minor, sample, calibration);
                WaveformState st;
                WaveMatrix m;
                // st and m carry over between calls, so each operation also starts from the
                // previous one's matrix.
                for (int32_t Filter : {0, 1}) {
                    ASSERT_NO_THROW(waveform::CalculateVectorsAbs(in, st, m, 90, 90, Filter));
                    ASSERT_TRUE(allFinite(m)) << r.sensor << " fw " << r.major << "." << r.minor << " sample "
                                              << sample << " calibration " << calibration;
                    // Column 2 is held to 0..200 for every sensor except 3.
                    if (m.cols() >= 2 && r.sensor != 3) {
                        for (int32_t row = 1; row <= m.rows(); ++row)
                            ASSERT_TRUE(m.at(row, 2) >= 0 && m.at(row, 2) <= 200);
                    }
                }
                ASSERT_NO_THROW(waveform::CalculateVectors(in, st, m, 90, 90));
                ASSERT_TRUE(allFinite(m));
                ASSERT_NO_THROW(waveform::CalculateVectorsGainS(in, st, m, 0, 450));
                ASSERT_TRUE(allFinite(m));
            }
}

// Arguments no caller passes: no division by a zero Align, no row outside the matrix.
TEST(WaveformExtremes, unusualArgumentsStayInsideTheMatrix) {
    // Align 0 and -5 reach the row formulas that take n mod Align. The test requires only that no
    // call throws and that the relative curves keep at least one row.
    WaveformInput in = extreme(0, 4, 0, 200, 1);
    for (int32_t Align : {0, -5, 93, 1000})
        for (int32_t offset : {-50, 0, 7}) {
            WaveformState st;
            WaveMatrix m;
            ASSERT_NO_THROW(waveform::CalculateVectors(in, st, m, offset, Align));
            EXPECT_GE(m.rows(), 1);
            ASSERT_NO_THROW(waveform::CalculateVectorsAbs(in, st, m, offset, Align, 0));
            ASSERT_NO_THROW(waveform::CalculateVectorsGainS(in, st, m, offset, Align));
        }
    // Align 1000 in the relative curves: fewer rows than results; the rows that fit are written.
    WaveformState st;
    WaveMatrix m;
    waveform::CalculateVectors(in, st, m, 0, 1000);
    // With A no longer than B the rows are n + offset + 90 - n mod Align + 1. Since n = 40 is
    // below 1000, n mod Align is 40 itself, and 91 rows remain.
    EXPECT_EQ(m.rows(), 40 + 90 - 40 + 1);
}
