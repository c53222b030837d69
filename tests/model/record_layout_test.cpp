// The header, settings and error elements of the v450 and v600 layouts, and their vocabulary.
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

using recordbuilder::decode;
using recordbuilder::modern;
using recordbuilder::valueElement;

namespace {

// withRoot sets one root attribute on a modern record for the given firmware and sensor.
// withSettings adds one Settings element to a 6.10 record. Both decode with the fixture's context.
class RecordLayout : public ::testing::Test {
  protected:
    // Resets the separator each time, because one test below switches it to ','.
    void SetUp() override { vb::setDecimalSeparator('.'); }
    std::shared_ptr<clsExposure> withRoot(const std::string& firmware, const std::string& name,
                                          const std::string& value,
                                          const std::string& sensorName = "R/F high") {
        return decode(modern(firmware, sensorName).attr(name, value).build(), ctx);
    }
    std::shared_ptr<clsExposure> withSettings(const std::string& settings,
                                              const std::string& sensorName = "R/F high") {
        return decode(modern("6.10", sensorName).add("<Settings " + settings + "/>").build(), ctx);
    }
    ProgramContext ctx;
};

} // namespace

// v450 is tried with firmware 5.50 and v600 with 6.10. Both layouts give the same codes up to 6,
// then diverge. "Survey Mammography", "Survey Nuclear Med." and "Transparent" have codes of their
// own only under v600 and fall to 11 under v450. Matching is case-sensitive ("R/F HIGH" gives 11).
// DENT and RAD share the R/F codes but differ in variant. The factor count depends on the sensor
// family.
TEST_F(RecordLayout, sensorNamesPerLayout) {
    const struct {
        const char* text;
        int32_t v450, v600, variant;
        size_t factors;
    } cases[] = {
        {"R/F high", 0, 0, 0, 22},
        {"DENT high", 0, 0, 2, 22},
        {"RAD", 0, 0, 3, 22},
        {"R/F low", 1, 1, 0, 22},
        {"DENT low", 1, 1, 2, 22},
        {"Mammography", 2, 2, 0, 18},
        {"mAs/mA", 3, 3, 0, 1},
        {"Light", 4, 4, 0, 0},
        {"CT Dose", 5, 5, 0, 0},
        {"CT20", 9, 9, 0, 0},
        {"Survey R/F", 6, 6, 0, 0},
        {"Survey Mammography", 11, 7, 0, 0},
        {"Survey Nuclear Med.", 11, 8, 0, 0},
        {"Transparent", 11, 10, 0, 0},
        {"R/F HIGH", 11, 11, 0, 0},
        {"", 11, 11, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v450 = decode(modern("5.50", c.text).build(), ctx);
        const auto v600 = decode(modern("6.10", c.text).build(), ctx);
        EXPECT_FALSE(v600->error());
        EXPECT_EQ(v450->ExpSensor, c.v450);
        EXPECT_EQ(v600->ExpSensor, c.v600);
        EXPECT_EQ(v600->ExpEdVariant, c.variant);
        EXPECT_EQ(v600->Factors.size(), c.factors);
    }
    // A missing Sensor attribute gives 11, the same as an unknown name.
    EXPECT_EQ(decode(modern("6.10", "R/F high").drop("Sensor").build(), ctx)->ExpSensor, 11);
    // Light has no factors, so rfFactors(0) throws out_of_range.
    EXPECT_THROW(decode(modern("6.10", "Light").build(), ctx)->rfFactors(0), std::out_of_range);
}

// Names match exactly and case-sensitively. "Pro" and plain spellings share codes 2 and 3.
// Unknown, empty and lower-case names fall to 26, the same code as "W/Al Fischer".
TEST_F(RecordLayout, anodeFilterNames) {
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {{"Mo/Mo", 0},
                 {"Mo/Mo No Pad", 14},
                 {"Mo/Mo Paddle", 13},
                 {"Mo/Rh", 1},
                 {"Mo/Rh Pro Paddle", 2},
                 {"Mo/Rh Paddle", 2},
                 {"Mo/Rh Pro No Pad", 3},
                 {"Mo/Rh No Pad", 3},
                 {"Mo/Al", 4},
                 {"Rh/Rh", 5},
                 {"Rh/Al", 6},
                 {"W/Rh", 7},
                 {"W/Rh Pro", 8},
                 {"W/Al", 9},
                 {"W/Ag", 10},
                 {"W/Rh No Pad", 16},
                 {"W/Rh Paddle", 15},
                 {"W/Al S", 18},
                 {"W/Al H", 19},
                 {"W/Mo", 20},
                 {"W/Rh* Paddle", 21},
                 {"W/Rh* No Pad", 22},
                 {"W/Al Paddle", 23},
                 {"W/Al No Pad", 24},
                 {"Combo", 25},
                 {"W/Al Fischer", 26},
                 {"", 26},
                 {"mo/mo", 26}};
    for (const auto& c : cases)
        EXPECT_EQ(withRoot("6.10", "AnodeFilter", c.text, "Mammography")->ExpAnodeFilter, c.code) << c.text;
}

// CalcDelay is read with or without " s" and with '.' or ',', even though the separator is '.'.
// Only the exact "AMX4P" gives generator 0; "amx4p" keeps the default 1. "low" in lower case gives
// 4, the same as an unknown trigger level.
TEST_F(RecordLayout, settingsVocabulary) {
    const struct {
        const char* settings;
        int32_t trigLevel;
        double calcDelay;
        int32_t generator;
    } cases[] = {
        {"TrigLevel=\"Low\"", 0, 0, 1},
        {"TrigLevel=\"25% of peak\" CalcDelay=\"0.5 s\"", 1, 0.5, 1},
        {"TrigLevel=\"50% of peak\" CalcDelay=\"4 s\"", 2, 4, 1},
        {"TrigLevel=\"75%\" CalcDelay=\"7 s\"", 3, 7, 1},
        {"TrigLevel=\"low\" CalcDelay=\"3 s\"", 4, 0, 1},
        {"CalcDelay=\"1.25\" GeneratorType=\"AMX4P\"", 4, 1.25, 0},
        {"CalcDelay=\"1,25\" GeneratorType=\"amx4p\"", 4, 1.25, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto e = withSettings(c.settings);
        EXPECT_EQ(e->ExpTrigLevel, c.trigLevel);
        EXPECT_EQ(e->ExpCalcDelay, c.calcDelay);
        EXPECT_EQ(e->ExpGenerator, c.generator);
    }
    // No Settings element at all: every default.
    const auto none = decode(modern("6.10", "R/F high").build(), ctx);
    // With no Settings element, the trigger level is 4, the generator 1 and the trigger delay 0.
    EXPECT_EQ(none->ExpTrigLevel, 4);
    EXPECT_EQ(none->ExpGenerator, 1);
    EXPECT_EQ(none->ExpTrigDelay, 0);
}

// Under ',' TrigDelay "2,5" reads as 2.5 and a non-numeric kVpDelay reads as 0. CalcDelay "0.5"
// still gives 0.5, as it does under '.'.
TEST_F(RecordLayout, triggerAndKvpDelaysAreReadUnderTheLocaleWithoutAdaptingTheSeparator) {
    vb::setDecimalSeparator(',');
    const auto e = withSettings("TrigDelay=\"2,5\" kVpDelay=\"x\" CalcDelay=\"0.5\"");
    EXPECT_EQ(e->ExpTrigDelay, 2.5);
    EXPECT_EQ(e->ExpkVpDelay, 0);
    EXPECT_EQ(e->ExpCalcDelay, 0.5);
}

// A serial beyond 32 bits reads as 0 without any error, unlike the overflowing firmware text,
// which marks the record damaged. "12.5" gives 12, "abc" gives 0, and a negative exposure number
// is kept.
TEST_F(RecordLayout, headerNumbers) {
    EXPECT_EQ(withRoot("6.10", "TavoSerialNumber", "99999999999")->ExpTavoSerial, 0);
    EXPECT_FALSE(withRoot("6.10", "TavoSerialNumber", "99999999999")->error());
    EXPECT_EQ(withRoot("6.10", "TavoSerialNumber", "12.5")->ExpTavoSerial, 12);
    EXPECT_EQ(withRoot("6.10", "DetectorSerialNumber", "abc")->ExpEdSerial, 0);
    EXPECT_EQ(withRoot("6.10", "ExposureNumber", "-4")->ExpNumber, -4);
}

// The date is read in ISO form, so the separator must not change the result.
TEST_F(RecordLayout, calibrationDateIsReadAsIsoWhateverTheLocale) {
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        EXPECT_EQ(withRoot("6.10", "DetectorCalibrated", "2023-04-05")->ExpEdCalibrated,
                  vb::DateSerial(2023, 4, 5));
    }
    // An unreadable date leaves the time of decoding.
    const vb::Date before = vb::Now();
    const auto e = withRoot("6.10", "DetectorCalibrated", "soon");
    // 1.0 / 86400 allows one second before the start time, the date value counting in days.
    EXPECT_GE(e->ExpEdCalibrated, before - 1.0 / 86400);
}

// "kVp invalid" is type 1 only for the R/F sensor. Mammography ignores it and leaves no error.
// Other texts give type 4, an empty or missing Type gives "Unknown Error", and the comment stays
// empty in every case.
TEST_F(RecordLayout, instrumentErrorElement) {
    const struct {
        const char* sensorName;
        const char* element;
        bool error;
        int32_t type;
        const char* text;
    } cases[] = {
        {"R/F high", "<Error Type=\"kVp invalid\"/>", true, 1, "kVp invalid"},
        {"Mammography", "<Error Type=\"kVp invalid\"/>", false, 0, ""},
        {"Mammography", "<Error Type=\"Overload\"/>", true, 4, "Overload"},
        {"R/F high", "<Error Type=\"\"/>", true, 4, "Unknown Error"},
        {"R/F high", "<Error Code=\"3\"/>", true, 4, "Unknown Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const auto e = decode(modern("6.10", c.sensorName).add(c.element).build(), ctx);
        EXPECT_EQ(e->error(), c.error);
        EXPECT_EQ(e->ErrorType(), c.type);
        EXPECT_EQ(e->ErrorString(), c.text);
        EXPECT_EQ(e->ErrorComment(), "");
    }
}

// With checking off, the checksum error is set first. The later Error element replaces its type
// and string, but the comment set by the checksum step survives.
TEST_F(RecordLayout, instrumentErrorOverwritesAnUncheckedChecksumErrorButKeepsItsComment) {
    const std::string b =
        modern("6.10", "R/F high").add("<Error Type=\"Overload\"/>").buildWithChecksumText("0BAD");
    const auto e = decode(b, ctx, false);
    EXPECT_EQ(e->ErrorType(), 4);
    EXPECT_EQ(e->ErrorString(), "Overload");
    EXPECT_EQ(e->ErrorComment(), "The exposure has errors an can not be viewed");
}

// The open Dose element spans to the next "</Value>", swallowing the second kV element. The Values
// element is not counted as a value.
TEST_F(RecordLayout, valueElements) {
    auto r = modern("6.10", "R/F high");
    r.add(valueElement("kV", "kV", "70"))
        .add("<Value Type=\"Dose\" Unit=\"Gy\">1") // no end tag of its own: takes the next one
        .add(valueElement("kV", "kV", "85"))
        .add("<Values Count=\"2\"/>");
    const auto e = decode(r.build(), ctx);
    ASSERT_EQ(e->Values().Count(), 2);
    EXPECT_EQ(e->Values().Item(2)->Name, "Dose");
    EXPECT_EQ(e->kV, 70); // the swallowed second kV is not a value of its own
    const auto two = decode(modern("6.10", "R/F high")
                                .add(valueElement("kV", "kV", "70"))
                                .add(valueElement("kV", "kV", "85"))
                                .build(),
                            ctx);
    // Of two kV values the later one wins, both for kV and for wfKV.
    EXPECT_EQ(two->kV, 85);
    EXPECT_EQ(two->wfKV, 85);
    // A start tag without any end tag after it is skipped.
    EXPECT_EQ(decode(modern("6.10", "R/F high").add("<Value Type=\"kV\">9").build(), ctx)->Values().Count(),
              0);
}

// Only the closed WfsS1 stream becomes a vector; the unclosed WfsS2 is dropped.
TEST_F(RecordLayout, streamElementsWithoutEndTagsAreSkipped) {
    auto r = modern("6.10", "R/F high");
    r.add(recordbuilder::dataStream("WfsS1", 1, "\x05")).add("<DataStream Type=\"WfsS2\" Size=\"1\">05");
    const auto e = decode(r.build(), ctx);
    EXPECT_EQ(e->VectorCount(), 1);
}

// A single light reading gives index 0, and three readings default to 1. The fourth decode
// argument chooses the index instead, here 2.
TEST_F(RecordLayout, lightValueIndex) {
    const auto one = decode(modern("6.10", "Light").add(valueElement("Illuminance", "lx", "5")).build(), ctx);
    EXPECT_EQ(one->ValueIndexSelect, 0);
    auto three = modern("5.50", "Light");
    for (const char* v : {"1", "2", "3"})
        three.add(valueElement("Luminance", "cd/m2", v));
    EXPECT_EQ(decode(three.build(), ctx)->ValueIndexSelect, 1);
    EXPECT_EQ(decode(three.build(), ctx, true, 2)->ValueIndexSelect, 2);
}
