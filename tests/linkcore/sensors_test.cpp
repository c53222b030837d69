// Sensor names, unit names, conversions, FormatSI and the text of live readings, as tables.
#include "link/core/live_reading.h"
#include "link/core/sensors.h"
#include "platform/numbers.h"
#include "platform/quillon_binder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace TavoTRX;

namespace {

// Expected texts with the micro prefix are built from this one byte, so they compare byte for byte
// with FormatSI's output.
const std::string kMicro = "\xB5"; // the micro sign in the program's code page

// Pins the decimal separator to '.' for each test, so the expected texts do not depend on the
// user's setting; TearDown writes back whatever SetUp found.
class WithPoint : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = vb::decimalSeparator();
        vb::setDecimalSeparator('.');
    }
    void TearDown() override { vb::setDecimalSeparator(saved); }
    // When LiveReadings skips before calling WithPoint::SetUp, this default is what TearDown
    // writes back.
    char saved = '.';
};

// A live value event as the receive buffer holds it.
FrameBytes liveEvent(uint8_t kind, uint8_t type, uint8_t unit, uint8_t time, float a, float b, float c) {
    // Data layout: kind, type, a zero, unit, time, a zero, then floats A, B and C, each as four
    // bytes with the low byte first, so 6 + 12 = 18 data bytes.
    std::vector<uint8_t> data = {kind, type, 0, unit, time, 0};
    for (float f : {a, b, c}) {
        const auto u = std::bit_cast<uint32_t>(f);
        for (int s : {0, 8, 16, 24})
            data.push_back(static_cast<uint8_t>(u >> s));
    }
    // Class 0x11 with code 0x21 is the live value event. The frame is copied 1-based into a buffer
    // of ReceiveBufferSize, the shape LiveValueText reads.
    FrameBytes frame = makeFrame(0x11, 0x21, data);
    FrameBytes rx(ReceiveBufferSize);
    for (int32_t i = 1; i <= frame.Count(); ++i)
        rx(i) = frame(i);
    return rx;
}

} // namespace

// Id and variant together choose the name: 0x0001FF00 gives three names for variants 0, 2 and 3,
// and -1 gives the padded none text. Ids outside the table come back with the id in signed
// decimal, e.g. 0x0210FF00 = 33554432 + 1048576 + 65280 = 34668288.
TEST(SensorNames, tableOfIdsAndVariants) {
    struct Case {
        int32_t id;
        int32_t variant;
        std::string name;
    };
    const std::vector<Case> cases = {
        {0x0001FF00, 0, "R/F low"},
        {0x0001FF00, 2, "DENT low"},
        {0x0001FF00, 3, "RAD"},
        {0x0002FF00, 1, "R/F high"},
        {0x0002FF00, 2, "DENT high"},
        {0x0002FF00, 3, "RAD"},
        {0x0002FF00, 5, "R/F high"},
        {0x00000000, 0, "Mammography Mo/Mo"},
        {0x00000300, 1, "Mammography Mo/Rh"},
        {0x00000A00, 0, "Mammography W/Al S"},
        {0x00001000, 0, "Mammography W/Rh* p"},
        {0x00001300, 2, "Mammography W/Al combo"},
        {0x0103FF00, 0, "mAs"},
        {0x0204FF00, 0, "Illuminance"},
        {0x020CFF00, 0, "Luminance Barco 5MPA"},
        {0x0207FF00, 0, "GX"},
        {0x0308FF00, 0, "CT Dose"},
        {0x040BFF00, 0, "Survey Nuclear Medicine"},
        {0x050DFF00, 0, "Transparent"},
        {0x060EFF00, 3, "CT20 Dose"},
        {-1, 0, "  none  "},
        {0x0210FF00, 0, "unknown sensor 34668288"},
        {0x00001400, 0, "unknown sensor 5120"},
        {static_cast<int32_t>(0xFF00FF00), 0, "unknown sensor -16711936"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorName(c.id, c.variant), c.name) << std::hex << c.id << " variant " << c.variant;
}

// Codes past each table give an empty name rather than an error. LightUnitName takes the sensor
// type first (4, 5 and 12, as the live readings below use them) and the unit second.
TEST(UnitNames, tablesOfCodes) {
    EXPECT_EQ(DoseUnitName(0), "Gy");
    EXPECT_EQ(DoseUnitName(1), "R");
    EXPECT_EQ(DoseUnitName(2), "Sv");
    EXPECT_EQ(DoseUnitName(3), "");
    EXPECT_EQ(TimeUnitName(0), "s");
    EXPECT_EQ(TimeUnitName(1), "m");
    EXPECT_EQ(TimeUnitName(2), "h");
    EXPECT_EQ(TimeUnitName(9), "");
    EXPECT_EQ(LightUnitName(4, 0), "lux");
    EXPECT_EQ(LightUnitName(4, 1), "fc");
    EXPECT_EQ(LightUnitName(5, 0), "cd/m2");
    EXPECT_EQ(LightUnitName(12, 1), "fL");
    EXPECT_EQ(LightUnitName(4, 2), "");
}

// ConvertRate scales a per-second rate by the time unit (x60 for m, x3600 for h) and by 114.1 when
// the dose unit is R. Worked: 0.001 in R per minute gives 0.001 * 114.1 * 60 = 6.846. Time code 7
// leaves the value as it is.
TEST(Conversions, rateAndLightUnits) {
    struct Case {
        float v;
        uint8_t dose, time;
        float expected;
    };
    for (const Case c : {Case{0.001f, 0, 2, 3.6f}, Case{0.001f, 1, 1, 6.846f}, Case{2.0f, 0, 0, 2.0f},
                         Case{1.0f, 2, 1, 60.0f}, Case{1.0f, 1, 0, 114.1f}, Case{1.0f, 0, 7, 1.0f}})
        EXPECT_NEAR(ConvertRate(c.v, c.dose, c.time), c.expected, 1e-5f * c.expected)
            << c.v << " dose " << int(c.dose) << " time " << int(c.time);
    // Only unit 1 converts, with a factor chosen by the sensor type; unit 0 and the unknown unit 2
    // pass 150 through unchanged.
    EXPECT_FLOAT_EQ(ConvertLight(150, 4, 1), 150 * 0.092903f);
    EXPECT_FLOAT_EQ(ConvertLight(150, 5, 1), 150 * 0.29186f);
    EXPECT_EQ(ConvertLight(150, 4, 0), 150);
    EXPECT_EQ(ConvertLight(150, 4, 2), 150);
    // Beyond a single: no number, never a wrapped or clipped one.
    EXPECT_FALSE(std::isfinite(ConvertRate(3e38f, 1, 0)));
    // Worked: 3e36 * 3600 is about 1.1e40, past the float maximum of about 3.4e38, so the result
    // must be infinite.
    EXPECT_FALSE(std::isfinite(ConvertRate(3e36f, 0, 2)));
}

class FormatSIPoint : public WithPoint {};

TEST_F(FormatSIPoint, picksThePrefixAndDigits) {
    struct Case {
        double v;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "0.000 "},
        {0.0123, "12.30 m"},
        {12346, "12.35 k"},
        {5e12, "5000 G"},
        {2e-15, "0.002 p"},
        {1, "1.000 "},
        {999.96, "1000.0 "}, // rounding may reach 1000 without a new prefix
        {123.44, "123.4 "},
        {-0.5, "-500.0 m"},
        {2.5e-6, "2.500 " + kMicro},
        {3.2e-9, "3.200 n"},
        {7.5e6, "7.500 M"},
        {4.2e9, "4.200 G"},
        {1e-18, "0.000 p"},
        {std::numeric_limits<double>::infinity(), " - "},
        {std::nan(""), " - "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSI(c.v), c.text) << c.v;
}

// The separator is restored by hand. EXPECT_EQ does not return on failure, so the restore still
// runs.
TEST(FormatSIComma, usesTheUsersDecimalSeparator) {
    const char saved = vb::decimalSeparator();
    vb::setDecimalSeparator(',');
    EXPECT_EQ(FormatSI(0.0123), "12,30 m");
    vb::setDecimalSeparator(saved);
}

class LiveReadings : public WithPoint {
  protected:
    void SetUp() override {
        // The binding is tried before the separator is touched; if it fails, the test is skipped.
        try {
            quillon::bind("auxGetFloat32");
        } catch (const quillon::BindError& e) {
            GTEST_SKIP() << e.what();
        }
        WithPoint::SetUp();
    }
};

// The kind chooses the value: kinds 0, 1 and 5 show C, 2 shows B as light, 4 shows B, and 3 and 6
// show A. Kind 5 shows a value only for type 13. Worked: 150 lux in fc is 150 * 0.092903 = 13.935,
// shown as 13.94.
TEST_F(LiveReadings, eachKindAsTheStatusWindowShowsIt) {
    struct Case {
        const char* what;
        FrameBytes rx;
        std::string text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"rate Gy/h", liveEvent(0, 1, 0, 2, 0, 0, 0.001f), "3.600 Gy/h"},
        {"rate R/m", liveEvent(0, 1, 1, 1, 0, 0, 0.001f), "6.846 R/m"},
        {"current", liveEvent(1, 3, 0, 0, 0, 0, 2.5f), "2.500 mA"},
        {"illuminance in fc", liveEvent(2, 4, 1, 0, 0, 150, 0), "13.94 fc"},
        {"luminance in cd/m2", liveEvent(2, 5, 0, 0, 0, 150, 0), "150.0 cd/m2"},
        {"luminance 1000 and more", liveEvent(2, 6, 0, 0, 0, 1234.5f, 0), "1235 cd/m2"},
        {"illuminance below 100", liveEvent(2, 4, 0, 0, 0, 12.345f, 0), "12.35 lux"},
        {"CT dose Gycm", liveEvent(3, 8, 1, 0, 0.02f, 0, 0), "20.00 mGycm"},
        {"CT dose Rcm", liveEvent(3, 8, 3, 0, 0.02f, 0, 0), "20.00 mRcm"},
        {"CT dose, unknown unit", liveEvent(3, 8, 4, 0, 0.02f, 0, 0), "20.00 m"},
        {"rate B in Sv/s", liveEvent(4, 1, 2, 0, 0, 5e-6f, 0), "5.000 " + kMicro + "Sv/s"},
        {"transparent rate", liveEvent(5, 13, 0, 0, 0, 0, 0.25f), "250.0 mGy/s"},
        {"rate C of another sensor", liveEvent(5, 1, 0, 0, 0, 0, 0.25f), " - "},
        {"dose", liveEvent(6, 1, 0, 0, 0.0015f, 0, 0), "1.500 mGy"},
        {"unknown kind", liveEvent(7, 1, 0, 0, 1, 1, 1), " - "},
        {"not a number", liveEvent(0, 1, 0, 0, 0, 0, std::nanf("")), " - "},
        {"infinite dose", liveEvent(6, 1, 0, 0, inf, 0, 0), " - "},
        {"rate beyond a single after conversion", liveEvent(0, 1, 1, 2, 0, 0, 1e36f), " - "},
        {"light not a number", liveEvent(2, 5, 1, 0, 0, std::nanf(""), 0), " - "},
    };
    for (const Case& c : cases) {
        bool skip = false;
        EXPECT_EQ(LiveValueText(c.rx, skip), c.text) << c.what;
    }
}

// A full live event has a length of 3 + 18, so 3 + 17 leaves the last byte of C outside the frame.
TEST_F(LiveReadings, aShortFrameShowsNoReading) {
    FrameBytes rx = liveEvent(0, 1, 0, 0, 0, 0, 1);
    rx(1) = 3 + 17; // one data byte short of reading C
    bool skip = false;
    EXPECT_EQ(LiveValueText(rx, skip), " - ");
}

// Kinds 3, 4 and 6 are dose readings: with skip set, the first shows ' - ' and clears the flag,
// and the same frame then shows a value. The other kinds leave the flag set.
TEST_F(LiveReadings, theFirstDoseReadingAfterAnExposureIsSkippedOnce) {
    for (uint8_t kind : {3, 4, 6}) {
        bool skip = true;
        const FrameBytes rx = liveEvent(kind, 1, 0, 0, 1, 1, 1);
        EXPECT_EQ(LiveValueText(rx, skip), " - ") << int(kind);
        EXPECT_FALSE(skip);
        EXPECT_NE(LiveValueText(rx, skip), " - ") << int(kind);
    }
    for (uint8_t kind : {0, 1, 2, 5}) {
        bool skip = true;
        LiveValueText(liveEvent(kind, 13, 0, 0, 1, 1, 1), skip);
        EXPECT_TRUE(skip) << "kind " << int(kind) << " leaves the flag";
    }
}
