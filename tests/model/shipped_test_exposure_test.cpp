// The test exposure the program ships (Help > Test Exposure) agrees with itself: the exposure
// time shown is the time between the radiation curve's rise and fall through half its plateau,
// the kV shown is the kV curve's level, and the dose is what the dose rate gives over the curve.
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/value_type.h"
#include "model/values.h"
#include "model/waveform_matrix.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr double kRowMs = 1.0 / 9; // one sample, one row of the curves

std::string shippedTestExposure() {
    std::ifstream in(std::string(MIRELON_TEST_DATA) + "/../../resources/program/TestExposure.txt",
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where column c of the curves passes level on its way up (first) or down (last), in rows,
// interpolated between the rows either side.
double crossing(const WaveMatrix& m, int32_t c, double level, bool rising) {
    for (int32_t k = 2; k <= m.rows(); ++k) {
        const int32_t r = rising ? k : m.rows() - k + 2; // the row past the crossing
        const double a = m.at(r - 1, c), b = m.at(r, c);
        if (rising && a < level && b >= level) return r - 1 + (level - a) / (b - a);
        if (!rising && a >= level && b < level) return r - 1 + (a - level) / (a - b);
    }
    return -1;
}

TEST(ShippedTestExposure, curvesAgreeWithItsValues) {
    vb::setDecimalSeparator('.');
    ProgramContext ctx;
    clsData data{ctx};
    data.ParseData(shippedTestExposure(), true, false);
    ASSERT_EQ(data.ExpCount(), 1);
    const auto e = data.Exposure(1);
    ASSERT_FALSE(e->error()) << e->ErrorString();
    EXPECT_NE(e->crcExp, 0);
    EXPECT_EQ(e->crcExp, e->crcCalc);
    const clsValues& values = e->Values();

    // The curves as the chart computes them.
    WaveMatrix m;
    e->CalculateVectorsAbs(m, 90, 90, 0);
    ASSERT_GE(m.cols(), 2);
    EXPECT_TRUE(e->kvInRange);

    // The exposure time as the tile shows it, against the rise and fall through half the peak.
    const auto time = values.OfType(valuetype::ExposureTime);
    ASSERT_TRUE(time->Measured);
    ASSERT_EQ(time->UnitStr(), "ms");
    const double shownMs = std::stod(time->ValueStr());
    double peak = 0;
    for (int32_t r = 1; r <= m.rows(); ++r)
        peak = std::max(peak, m.at(r, 1));
    ASSERT_GT(peak, 0);
    const double rise = crossing(m, 1, peak / 2, true), fall = crossing(m, 1, peak / 2, false);
    ASSERT_GT(rise, 0);
    ASSERT_GT(fall, rise);
    EXPECT_NEAR((fall - rise) * kRowMs, shownMs, kRowMs) << "rows " << rise << " to " << fall;

    // The kV value is the calibration's reference and the level of the kV curve between them.
    const double kv = values.OfType(valuetype::kV)->value;
    EXPECT_NEAR(e->kV, kv, 0.05);
    double sum = 0;
    int32_t rows = 0;
    for (int32_t r = static_cast<int32_t>(rise) + 1; r <= static_cast<int32_t>(fall); ++r)
        if (m.at(r, 2) > 0) sum += m.at(r, 2), ++rows;
    ASSERT_GT(rows, (fall - rise) * 0.9) << "a kV curve over the whole exposure";
    EXPECT_NEAR(sum / rows, kv, 0.3);

    // The dose: the dose rate over the exposure time, and over the area of the radiation curve
    // measured in plateau milliseconds.
    const double dose = values.OfType(valuetype::Dose)->value;
    const double rate = values.OfType(valuetype::DoseRate)->value;
    EXPECT_NEAR(dose, rate * shownMs / 1000, dose * 5e-4); // to the four digits written
    double area = 0;
    for (int32_t r = 1; r <= m.rows(); ++r)
        area += m.at(r, 1) / peak * kRowMs;
    EXPECT_NEAR(rate * area / 1000, dose, dose * 0.01);
}

} // namespace
