// Decoding one Value element of an exposure record, and what a value keeps of its exposure.
#include "model/context.h"
#include "model/value.h"
#include "platform/numbers.h"
#include "value_test_owner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test starts and ends with '.' as decimal separator, so a test that switches it to ','
// leaves '.' for the next one.
class ValueParse : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    void TearDown() override { vb::setDecimalSeparator('.'); }
    // Passed to every ParseTo; the parsed value then reports it from Owner().
    TestOwner owner;
};

TEST_F(ValueParse, readsAttributesAndContent) {
    clsValue v;
    // Type fills two fields, the text Name and the code ValueType (2 for DoseRate); Unit, Format
    // and Index fill Unit, DataFormat and ValueIndex, and the element text gives the number.
    v.ParseTo("<Value Type=\"DoseRate\" Unit=\"Gy/s\" Format=\"%.3f\" Index=\"2\">0.0125</Value>", owner);
    EXPECT_EQ(v.Name, "DoseRate");
    EXPECT_EQ(v.ValueType, 2);
    EXPECT_EQ(v.Unit, "Gy/s");
    EXPECT_EQ(v.DataFormat, "%.3f");
    EXPECT_EQ(v.ValueIndex, 2);
    EXPECT_DOUBLE_EQ(v.value, 0.0125);
    EXPECT_EQ(v.Owner(), &owner);
    // The decoder, not ParseTo, marks a value measured.
    EXPECT_FALSE(v.Measured);
    // ParseTo leaves prefix and Timebase empty even when attributes with those names are present.
    EXPECT_EQ(v.prefix, "");
    EXPECT_EQ(v.Timebase, "");
}

TEST_F(ValueParse, typeNamesAreExactAndCaseSensitive) {
    const char* names[] = {"kV",
                           "Dose",
                           "DoseRate",
                           "DoseRatePeak",
                           "DosePerPulse",
                           "HVL",
                           "TotalFiltration",
                           "mAs",
                           "mA",
                           "mAsPerPulse",
                           "Illuminance",
                           "LuminanceCRT",
                           "LuminanceLCD",
                           "LuminanceBarco5MPA",
                           "Luminance",
                           "Gx",
                           "ExposureTime",
                           "Pulse",
                           "FramesPerSecond",
                           "FrameRate",
                           "Temperature",
                           "Pressure"};
    // Codes 0 to 21 follow the order of names: each exact name parses to its code, and TypeString
    // gives the name back.
    for (int32_t code = 0; code < 22; ++code) {
        clsValue v;
        v.ParseTo(std::string("<Value Type=\"") + names[code] + "\">1</Value>", owner);
        EXPECT_EQ(v.ValueType, code) << names[code];
        EXPECT_EQ(clsValue::TypeString(code), names[code]);
    }
    // Any other text, even one differing only by case or a trailing space, gives code 22;
    // TypeString answers Unknown for 22 as well as for 23 and -1.
    for (const char* other : {"kv", "KV", "Unknown", "", "Dose ", "mas"}) {
        clsValue v;
        v.ParseTo(std::string("<Value Type=\"") + other + "\">1</Value>", owner);
        EXPECT_EQ(v.ValueType, 22) << other;
    }
    EXPECT_EQ(clsValue::TypeString(22), "Unknown");
    EXPECT_EQ(clsValue::TypeString(23), "Unknown");
    EXPECT_EQ(clsValue::TypeString(-1), "Unknown");
}

TEST_F(ValueParse, indexRoundsHalvesToEvenAndIgnoresText) {
    struct {
        const char* index;
        int32_t expected;
    } cases[] = {{"2", 2}, {"2.5", 2}, {"3.5", 4}, {"x", 0}, {"", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        clsValue v;
        v.ParseTo(std::string("<Value Type=\"Illuminance\" Index=\"") + c.index + "\">1</Value>", owner);
        EXPECT_EQ(v.ValueIndex, c.expected) << c.index;
    }
    clsValue absent;
    absent.ValueIndex = 7;
    // Unlike Unit and DataFormat, a missing Index does not keep the earlier 7 but sets ValueIndex
    // to 0.
    absent.ParseTo("<Value Type=\"Illuminance\">1</Value>", owner);
    EXPECT_EQ(absent.ValueIndex, 0);
}

TEST_F(ValueParse, indexBeyond32BitsIsAnOverflowForTheRecordDecoder) {
    clsValue v;
    // 1e20 does not fit in 32 bits, so ParseTo throws vb::Overflow rather than clamping, and the
    // exception goes up to the caller.
    EXPECT_THROW(v.ParseTo("<Value Type=\"Dose\" Index=\"1e20\">1</Value>", owner), vb::Overflow);
}

TEST_F(ValueParse, contentTakesEitherDecimalSeparator) {
    // Both separators are read as a decimal point whichever one is set: all four pairs give 1.5.
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        for (const char* content : {"1.5", "1,5"}) {
            clsValue v;
            v.ParseTo(std::string("<Value Type=\"Dose\" Unit=\"Gy\">") + content + "</Value>", owner);
            EXPECT_DOUBLE_EQ(v.value, 1.5) << sep << " " << content;
        }
    }
}

TEST_F(ValueParse, contentThatIsNoNumberGivesZero) {
    for (const char* content : {"abc", "", "1.2.3", "--1"}) {
        clsValue v;
        // The 9 set beforehand is replaced by 0, so text that is no number never keeps an older
        // value.
        v.value = 9;
        v.ParseTo(std::string("<Value Type=\"Dose\">") + content + "</Value>", owner);
        EXPECT_EQ(v.value, 0) << content;
    }
}

TEST_F(ValueParse, emptyQuotedValueSwallowsTheNextAttribute) {
    clsValue v;
    // An empty Type value makes the reader take the text up to the next quote as the name, here
    // Unit=, which is no known type (22), while Unit stays empty.
    v.ParseTo("<Value Type=\"\" Unit=\"Gy\">1</Value>", owner);
    EXPECT_EQ(v.Name, "Unit=");
    EXPECT_EQ(v.Unit, "");
    EXPECT_EQ(v.ValueType, 22);
}

TEST_F(ValueParse, absentAttributesLeaveTheirFieldsAndOthersAreIgnored) {
    clsValue v;
    v.Unit = "Gy";
    v.DataFormat = "f";
    // Unit and DataFormat keep what they held because their attributes are absent.
    v.ParseTo("<Value Type=\"Dose\" Timebase=\"ms\" prefix=\"m\">2</Value>", owner);
    EXPECT_EQ(v.Unit, "Gy");
    EXPECT_EQ(v.DataFormat, "f");
    EXPECT_EQ(v.Timebase, "");
    EXPECT_EQ(v.prefix, "");
    EXPECT_EQ(v.ValueType, 1);
}

TEST_F(ValueParse, damagedElementsDecodeWithoutFailing) {
    struct {
        const char* text;
        const char* name;
        double value;
    } cases[] = {
        {"", "", 0},
        {"<Va", "", 0},
        {"<Value", "", 0},
        {"<Value Type=\"kV\"", "kV", 0},         // no ">" at all
        {"<Value Type=\"kV\">80", "kV", 80},     // no end tag
        {"<Value Type=\"kV>80</Value>", "", 80}, // quote never closed
        {"<Value Type=\"kV\" Unit=\"kV>81</Value>", "kV", 81},
        {"<Value>5</Value>", "", 5},
        {"<Value =\"x\">5</Value>", "", 5},
        {"<Value Type=\"kV\"\"\">5</Value>", "kV", 5},
    };
    // None of these inputs throws; whatever name and content can be found are kept: without an end
    // tag the 80 after '>' is still read, and with an unclosed quote the name is empty but the
    // content counts.
    for (const auto& c : cases) {
        clsValue v;
        EXPECT_NO_THROW(v.ParseTo(c.text, owner)) << c.text;
        EXPECT_EQ(v.Name, c.name) << c.text;
        EXPECT_EQ(v.value, c.value) << c.text;
    }
}

TEST_F(ValueParse, textsFollowSettingsAndExposureAtTheMomentTheyAreMade) {
    ProgramContext context;
    owner.context = &context;
    owner.firmwareMajor = 5;
    owner.kv = 70;
    clsValue kv;
    // The owner has firmware 5 and a waveform kV of 70, so the single-phase correction can apply
    // once it is switched on.
    kv.ParseTo("<Value Type=\"kV\" Unit=\"kV\">80</Value>", owner);
    clsValue dose;
    dose.ParseTo("<Value Type=\"Dose\" Unit=\"mGy\">2</Value>", owner);
    EXPECT_EQ(kv.ValueStr(), "80.00");
    EXPECT_EQ(kv.ValueSource(), 0);

    context.gSinglePhaseCorrection = true;
    // Texts are worked out at each call: switching the correction on after parsing turns 80 into
    // 78.67 and the source into 1.
    EXPECT_EQ(kv.ValueStr(), "78.67");
    EXPECT_EQ(kv.ValueSource(), 1);
    owner.kv = 85;
    // With the owner's kV at 85, the same value shows no correction again.
    EXPECT_EQ(kv.ValueStr(), "80.00");
    EXPECT_EQ(kv.ValueSource(), 0);

    context.gFDDCompensation = true;
    context.gFDDMeasuredDistance = 1000;
    context.gFDDCalculatedDistance = 800;
    // Distances 1000 and 800 scale the dose by (1000/800) squared, 1.5625, so 2 mGy shows as
    // 3.125.
    EXPECT_EQ(dose.ValueStr(), "3.125");
    EXPECT_EQ(dose.ValueSource(), 1);
    context.gFDDCompensation = false;
    EXPECT_EQ(dose.ValueStr(), "2");
    EXPECT_EQ(dose.ValueSource(), 0);
    // The stored number is never corrected.
    EXPECT_EQ(dose.value, 2);
    EXPECT_EQ(kv.value, 80);
}

TEST_F(ValueParse, valueOutlivingItsExposureLosesOnlyTheLink) {
    ProgramContext context;
    context.gFDDCompensation = true;
    context.gFDDMeasuredDistance = 1000;
    context.gFDDCalculatedDistance = 800;
    auto v = std::make_shared<clsValue>();
    {
        TestOwner exposure;
        exposure.context = &context;
        v->ParseTo("<Value Type=\"Dose\" Unit=\"mGy\">2</Value>", exposure);
        EXPECT_EQ(v->ValueSource(), 1);
        // A copy of the exposure is a separate owner; the value stays linked to the original.
        TestOwner copy = exposure; // a copied exposure is another owner
        EXPECT_EQ(v->Owner(), &exposure);
    }
    // When its owner is destroyed, the value drops the link: no owner, no correction and source 0,
    // while the number and unit texts remain.
    EXPECT_EQ(v->Owner(), nullptr);
    EXPECT_EQ(v->ValueSource(), 0);
    EXPECT_EQ(v->ValueStr(), "2");
    EXPECT_EQ(v->UnitStr(), "mGy");
}

TEST_F(ValueParse, decimalCommaLocale) {
    vb::setDecimalSeparator(',');
    clsValue v;
    v.ParseTo("<Value Type=\"Dose\" Unit=\"Gy\">0.5</Value>", owner);
    // 0.5 Gy is shown in milli units with the comma: 500,0 on the screen and 500 in the cell.
    EXPECT_EQ(v.ValueStr(), "500,0");
    EXPECT_EQ(v.ValueStrXl(), "500");
    clsValue kv;
    // The content 80,5 is read as 80.5 and printed back with the comma in all three texts.
    kv.ParseTo("<Value Type=\"kV\" Unit=\"kV\">80,5</Value>", owner);
    EXPECT_EQ(kv.ValueStr(), "80,50");
    EXPECT_EQ(kv.ValueStrXl(), "80,5");
    EXPECT_EQ(kv.ValueStrRaw(), "80,5");
}

TEST_F(ValueParse, rawTextsAndAutoScale) {
    clsValue v;
    v.ParseTo("<Value Type=\"Dose\" Unit=\"Gy\">0.0005</Value>", owner);
    EXPECT_EQ(v.ValueStrRaw(), "0.0005");
    EXPECT_EQ(v.UnitStrRaw(), "Gy");
    // AutoScaleValue picks a prefix by size: 0.0005 gives 500.0 with the micro sign, and 1500
    // gives 1.500 k.
    EXPECT_EQ(v.AutoScaleValue(0.0005), "500.0 \xB5");
    EXPECT_EQ(v.AutoScaleValue(1500), "1.500 k");
    // Zero gets no prefix, and a negative number runs down to the nano prefix, so -2 becomes
    // -2000000000 n.
    EXPECT_EQ(v.AutoScaleValue(0), "0 ");
    EXPECT_EQ(v.AutoScaleValue(-2), "-2000000000 n");
}

} // namespace
