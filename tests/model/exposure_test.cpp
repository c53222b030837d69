// The exposure object: settings text, firmware test, channel pairs and accessors.
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

namespace {

// SetUp fixes the decimal separator, which the settings text follows. It parses a bare Tavo
// element to get the defaults a layout starts from. The bare element has no Settings and is marked
// damaged, so the error fields are cleared afterwards.
class Exposure : public ::testing::Test {
  protected:
    void SetUp() override {
        vb::setDecimalSeparator('.');
        // The state Parse leaves before a layout runs.
        e.Parse("<Tavo ></Tavo>", ctx);
        e.error(false);
        e.ErrorType(0);
        e.ErrorString("");
        e.ErrorComment("");
    }
    void addVector(int32_t type) {
        auto v = std::make_shared<clsVector>();
        v->DataType = type;
        e.AddVector(v);
    }
    ProgramContext ctx;
    clsExposure e;
};

} // namespace

// A default-constructed exposure has sensor 0, no vectors, no values and no kept text. Values
// returns the same object on every call.
TEST_F(Exposure, newObjectIsEmpty) {
    clsExposure fresh;
    EXPECT_EQ(fresh.ExpSensor, 0);
    EXPECT_FALSE(fresh.kvInRange);
    EXPECT_EQ(fresh.VectorCount(), 0);
    EXPECT_EQ(fresh.Values().Count(), 0);
    EXPECT_EQ(&fresh.Values(), &fresh.Values());
    EXPECT_EQ(fresh.ExposureData(), "");
}

// The reset leaves sensor 11, which gives no sensor text, so the line starts with the separator.
TEST_F(Exposure, settingsTextAfterTheReset) {
    EXPECT_EQ(e.ExpSensor, 11);
    EXPECT_EQ(e.SettingsStr(false, ";"), ";Trig delay:0;kVp delay:0");
}

// Rows with trigger level 4 show no trigger level, and survey and light sensors show only their
// name. For example, sensor 1 with variant 3 and level 2 gives Sensor:RAD AMX4+ then Trig
// level:50%. Sensor -1 has no name.
TEST_F(Exposure, settingsTextBySensor) {
    const struct {
        int32_t sensor, variant, generator, filter, trigLevel;
        int32_t fwMajor, fwMinor;
        const char* text;
    } cases[] = {
        {0, 0, 1, 26, 4, 6, 10, "Sensor:R/F high;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {0, 2, 0, 26, 4, 6, 10, "Sensor:DENT high AMX4+;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {1, 3, 0, 26, 2, 6, 10, "Sensor:RAD AMX4+;Trig level:50%;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {1, 0, 1, 26, 3, 1, 22, "Sensor:R/F low;Trig level:75%;Trig delay:1.5;kVp delay:2"},
        {2, 0, 1, 17, 0, 6, 10,
         "Sensor:Mammography UnknownFilter;Trig level:low;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {2, 0, 1, 40, 4, 6, 10, "Sensor:Mammography UnknownFilter;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {2, 0, 1, 12, 4, 6, 10, "Sensor:Mammography W/Al Sectra;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {2, 0, 1, 18, 4, 6, 10, "Sensor:Mammography W/Al Sectra;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {2, 0, 1, 25, 4, 6, 10, "Sensor:Mammography W/Al Combo;Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
        {3, 0, 1, 26, 4, 6, 10, "Sensor:mAs;Trig delay:1.5;Calc delay:0.5"},
        {5, 0, 1, 26, 1, 4, 0, "Sensor:CT;Trig level:25%;Calc delay:0.5"},
        {9, 0, 1, 26, 4, 6, 10, "Sensor:CT20;Calc delay:0.5"},
        {10, 0, 1, 26, 4, 6, 10, "Sensor:TD;Calc delay:0.5"},
        {6, 0, 1, 26, 2, 6, 10, "Sensor:Survey R/F"},
        {7, 0, 1, 26, 2, 6, 10, "Sensor:Survey Mammography"},
        {8, 0, 1, 26, 2, 6, 10, "Sensor:Survey Nuclear Medicine"},
        {4, 0, 1, 26, 2, 6, 10, "Sensor:Light"},
        {-1, 0, 1, 26, 4, 6, 10, ";Trig delay:1.5;kVp delay:2;Calc delay:0.5"},
    };
    // The same exposure is reused, so every field that differs between rows is set on each pass.
    for (const auto& c : cases) {
        e.ExpSensor = c.sensor;
        e.ExpEdVariant = c.variant;
        e.ExpGenerator = c.generator;
        e.ExpAnodeFilter = c.filter;
        e.ExpTrigLevel = c.trigLevel;
        e.ExpTavoFirmwareMajor = c.fwMajor;
        e.ExpTavoFirmwareMinor = c.fwMinor;
        e.ExpTrigDelay = 1.5;
        e.ExpkVpDelay = 2;
        e.ExpCalcDelay = 0.5;
        EXPECT_EQ(e.SettingsStr(false, ";"), c.text) << c.sensor;
    }
}

// With the debug flag on, a light exposure appends the name of its first value.
TEST_F(Exposure, lightSettingsTextNamesTheFirstValue) {
    e.ExpSensor = sensor::Light;
    auto v = std::make_shared<clsValue>();
    v->Name = "Illuminance";
    e.Values().Add(v);
    EXPECT_EQ(e.SettingsStr(true, ";"), "Sensor:Light Illuminance");
}

// Debug text adds the channel pair in brackets and the first five gain ratios with two decimals,
// so 2.125 shows as 2.13. Firmware and format are shown as major.minor.
TEST_F(Exposure, debugSettingsText) {
    e.ExpSensor = sensor::RfHigh;
    e.ExpTavoFirmwareMajor = 5;
    e.ExpTavoFirmwareMinor = 50;
    e.ExpTavoFormatMajor = -1;
    e.ExpTavoFormatMinor = -1;
    e.GainRatios = {1, 2.125, 4.5, 8, 1, 0, 0, 0};
    addVector(channel::S1);
    addVector(channel::S2);
    EXPECT_EQ(e.SettingsStr(true, "|"), "Sensor:R/F high (s1s2)|Trig delay:0|kVp delay:0|Calc delay:0"
                                        "|Gain:1.00 2.13 4.50 8.00 1.00|Firmware:5.50|Format:-1.-1");
}

// A tiny delay comes out in exponent form, and the current decimal separator is used. SetUp
// restores the point for the next test.
TEST_F(Exposure, delaysUseTheGeneralNumberText) {
    e.ExpSensor = sensor::mAs;
    e.ExpTrigDelay = 0.00001;
    EXPECT_EQ(e.SettingsStr(false, ";"), "Sensor:mAs;Trig delay:1E-05");
    vb::setDecimalSeparator(',');
    e.ExpTrigDelay = 2.5;
    EXPECT_EQ(e.SettingsStr(false, ";"), "Sensor:mAs;Trig delay:2,5");
}

TEST_F(Exposure, firmwareTestTakesEachPartByItself) {
    const struct {
        int32_t major, minor;
        bool v123;
    } cases[] = {{1, 22, false}, {0, 5, false}, {1, 23, true}, {0, 30, true}, {2, 0, true}, {-1, -1, false}};
    for (const auto& c : cases) {
        e.ExpTavoFirmwareMajor = c.major;
        e.ExpTavoFirmwareMinor = c.minor;
        EXPECT_EQ(e.IsV123(), c.v123) << c.major << "." << c.minor;
    }
}

// Each pair test needs both channels present. With S1, S2 and S3 all present, S1S2 reads true and
// S2S3 false. Vector numbers run from 1 in the order the vectors were added.
TEST_F(Exposure, channelPairs) {
    EXPECT_FALSE(e.S1S2());
    EXPECT_FALSE(e.S2S3());
    addVector(channel::mAs);
    EXPECT_FALSE(e.S1S2());
    EXPECT_FALSE(e.S2S3());
    addVector(channel::S2);
    addVector(channel::S3);
    EXPECT_FALSE(e.S1S2());
    EXPECT_TRUE(e.S2S3());
    addVector(channel::S1);
    EXPECT_TRUE(e.S1S2());
    EXPECT_FALSE(e.S2S3());
    EXPECT_EQ(e.VectorCount(), 4);
    EXPECT_EQ(e.Vector(4).DataType, channel::S1);
    EXPECT_THROW(e.Vector(0), std::out_of_range);
    EXPECT_THROW(e.Vector(5), std::out_of_range);
}

// mmS answers 0 outside its range, while the gain ratio getters throw at index 8. The mm, rf and
// mas factor accessors share Factors: rfFactors throws while it is empty, and 2.5 set through
// mmFactors at 17 reads back through the other two.
TEST_F(Exposure, accessorsCheckTheirBounds) {
    EXPECT_EQ(e.mmS(4), 0);
    EXPECT_EQ(e.mmS(-1), 0);
    EXPECT_THROW(e.ExpGainRatio(8), std::out_of_range);
    EXPECT_THROW(e.ExpGainRatio_mAs(-1), std::out_of_range);
    EXPECT_THROW(e.rfFactors(0), std::out_of_range); // no bounds yet
    e.Factors.assign(18, 0.0);
    e.mmFactors(17, 2.5);
    EXPECT_EQ(e.rfFactors(17), 2.5);
    EXPECT_EQ(e.masFactors(17), 2.5);
    EXPECT_THROW(e.mmFactors(18, 1), std::out_of_range);
}

// SetError stores only the type; the error flag and the earlier string stay as they were.
TEST_F(Exposure, errorFieldsAreIndependent) {
    e.ErrorString("a");
    e.SetError(3);
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.ErrorType(), 3);
    EXPECT_EQ(e.ErrorString(), "a");
    EXPECT_EQ(e.ErrorComment(), "");
}

// Parse must reset each field a record fills to its default, while crcCalcSkipCR and the variant
// keep their values.
TEST_F(Exposure, parseResetsEveryDecodingField) {
    e.ExpTavoSerial = 5;
    e.ErrorComment("old");
    e.crcCalcSkipCR = 9;
    e.ExpEdVariant = 3;
    e.Parse("<Tavo ></Tavo>", ctx);
    EXPECT_EQ(e.ExpTavoSerial, 0);
    EXPECT_EQ(e.ErrorComment(),
              "The exposure has errors an can not be viewed"); // no Settings element: damaged
    EXPECT_EQ(e.xlRowStart, -1);
    EXPECT_EQ(e.xlColEnd, -1);
    EXPECT_EQ(e.crcCalc, -1);
    EXPECT_EQ(e.crcCalcSkipCR, 9); // left alone
    EXPECT_EQ(e.ExpEdVariant, 3);  // left alone
    EXPECT_EQ(e.ExpAnodeFilter, 26);
    EXPECT_EQ(e.ExpTrigLevel, 4);
    EXPECT_EQ(e.ExpGenerator, 1);
    EXPECT_TRUE(e.kvInRange);
    EXPECT_EQ(e.context, &ctx);
}
