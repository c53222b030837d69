// Records of firmware 1.23 to 4.30 (written by tests/data/record_fixtures_old.py, or built here)
// decode into the exposures they describe; damaged ones end in an error state, never a crash.
#include "kept_text.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"
#include "support/same_exposure.h"

#include <gtest/gtest.h>

using recordbuilder::decode;
using recordbuilder::readFixture;

namespace {

// SetUp fixes the decimal separator to '.' before every test, so the numbers expected below (a
// trigger delay of "2.5", gain ratios in either notation) do not depend on the machine's setting;
// each test also gets a fresh ProgramContext for its decode calls and logs.
class RecordV123 : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    ProgramContext ctx;
};

// Turns a braced list into a std::vector<double>, so it can be compared with Factors inside
// EXPECT_EQ, where a bare braced list would split at its commas.
std::vector<double> factors(std::initializer_list<double> v) {
    return v;
}

// Factor i of the fixtures is i + 0.25; missing ones are 0.
std::vector<double> fixtureFactors(size_t count, size_t missingFrom = SIZE_MAX) {
    // Example: fixtureFactors(22, 21) gives 0.25, 1.25, …, 20.25 and a 0 in slot 21; with the
    // default missingFrom of SIZE_MAX no index reaches it, so every slot is filled.
    std::vector<double> f(count);
    for (size_t i = 0; i < count; ++i)
        f[i] = i < missingFrom ? static_cast<double>(i) + 0.25 : 0.0;
    return f;
}

// A firmware 2.20 record (no checksum check) with the given root attributes and elements.
std::string v123Record(std::initializer_list<std::pair<std::string, std::string>> attrs,
                       std::initializer_list<std::string> elements, const std::string& firmware = "2.20") {
    // The firmware and a sensor of "R/F high" always come first, and attributes passed in are
    // added after them; the vocabulary test expects a passed "Sensor" to decide the decoded
    // sensor. Checksum::None suits firmware 2.20, for which crcCalc and crcExp stay -1.
    recordbuilder::Record r;
    r.attr("TavoFirmwareVersion", firmware).attr("Sensor", "R/F high");
    for (const auto& a : attrs)
        r.attr(a.first, a.second);
    for (const auto& e : elements)
        r.add(e);
    return r.build(recordbuilder::Checksum::None);
}

// attrs is inserted as written, so callers supply their own quoting.
std::string settingsWith(const std::string& attrs) {
    return "<Settings " + attrs + "/>";
}

} // namespace

TEST_F(RecordV123, rfAsciiRecordDecodesHeaderSettingsFactorsValuesAndWaveforms) {
    const auto e = decode(readFixture("record_v123_rf_ascii.txt"), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ErrorType(), 0);
    // The firmware version splits at its point: "2.20" gives major 2 and minor 20.
    EXPECT_EQ(e->ExpTavoFirmwareMajor, 2);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, 20);
    EXPECT_EQ(e->ExpTavoSerial, 2001);
    EXPECT_EQ(e->ExpEdSerial, 3002);
    EXPECT_EQ(e->ExpNumber, 42);
    EXPECT_EQ(e->ExpEdCalibrated, vb::DateSerial(2021, 11, 30));
    EXPECT_EQ(e->ExpSensor, sensor::RfHigh);
    EXPECT_EQ(e->ExpEdVariant, 0);
    EXPECT_EQ(e->ExpAnodeFilter, 26);
    EXPECT_EQ(e->ExpTrigDelay, 5);
    EXPECT_EQ(e->ExpTrigLevel, 1);
    EXPECT_EQ(e->ExpCalcDelay, 0.5);
    EXPECT_EQ(e->ExpkVpDelay, 10);
    EXPECT_EQ(e->ExpGenerator, 0);
    // The four gain ratios fill slots 0 to 3 and slot 4 is set to 1; slots 5 to 7 stay 0, as the
    // gain ratio table test shows for every accepted text.
    EXPECT_EQ(e->GainRatios, (std::array<double, 8>{1, 2, 4, 8, 1, 0, 0, 0}));
    EXPECT_EQ(e->Factors, fixtureFactors(22, 21)); // "z" is missing
    // Firmware 2.20 is not checked.
    EXPECT_EQ(e->crcCalc, -1);
    EXPECT_EQ(e->crcExp, -1);
    EXPECT_EQ(e->crcCalcSkipCR, 0);

    // Values and vectors are counted from 1: Item(1) to Item(3) here, Vector(1) to Vector(3)
    // below.
    ASSERT_EQ(e->Values().Count(), 3);
    EXPECT_EQ(e->Values().Item(1)->ValueType, valuetype::kV);
    EXPECT_EQ(e->Values().Item(1)->value, 81.5);
    EXPECT_TRUE(e->Values().Item(1)->Measured);
    EXPECT_EQ(e->Values().Item(3)->value, 0.2);
    // v123 leaves the v450 kV fields alone.
    EXPECT_EQ(e->wfKV, 0);

    ASSERT_EQ(e->VectorCount(), 3);
    const clsVector& s1 = e->Vector(1);
    EXPECT_EQ(s1.DataType, channel::S1);
    EXPECT_EQ(s1.DataFormat, waveformat::SampleAndGainAscii);
    EXPECT_EQ(s1.Values(), (std::vector<double>{1568, 1023, 0, 2100, 0}));
    // The gain index is held per sample: it is 1 at sample 0 and 2 at sample 3 of the same
    // waveform.
    EXPECT_EQ(s1.GainIndex(0), 1);
    EXPECT_EQ(s1.GainIndex(3), 2);
    EXPECT_EQ(e->Vector(2).Values(), (std::vector<double>{32, 2560, 480, 62, 0}));
    EXPECT_EQ(e->Vector(3).DataType, channel::SData);
    // S takes its samples from the "S" data vector (channel::SData); the S waveform test shows a
    // later one writing over an earlier one.
    EXPECT_EQ(e->S, (std::array<double, 4>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_TRUE(e->S1S2());
    // ValueIndexSelect stays 0 here; in light records it picks one of several readings, starting
    // at 1.
    EXPECT_EQ(e->ValueIndexSelect, 0);
    expectKeptText(*e);
}

TEST_F(RecordV123, binaryWaveformsDecodeLikeAsciiAndAreKeptAsReceived) {
    const auto ascii = decode(readFixture("record_v123_rf_ascii.txt"), ctx);
    const auto binary = decode(readFixture("record_v123_rf_binary.txt"), ctx);
    EXPECT_FALSE(binary->error());
    ASSERT_EQ(binary->VectorCount(), 3);
    // Every sample value and gain index of the binary fixture must match the ASCII fixture's, so
    // both encodings of the same waveform decode alike.
    for (int32_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(binary->Vector(n).Values(), ascii->Vector(n).Values()) << n;
        for (int32_t i = 0; i < binary->Vector(n).Size(); ++i)
            EXPECT_EQ(binary->Vector(n).GainIndex(i), ascii->Vector(n).GainIndex(i)) << n << "/" << i;
    }
    // The vector keeps the binary format name, although Parse returns the element rewritten as
    // ASCII hex, as the vector tests show.
    EXPECT_EQ(binary->Vector(1).DataFormat, waveformat::SampleAndGainBinary);
    // The raw bytes (a carriage return and "<" among them) are kept as they came, so the kept
    // text decodes to the same waveforms again.
    EXPECT_NE(binary->ExposureData().find(std::string(">\x10\x0B\xFF\x03<\x04\r\x12</DataArray>")),
              std::string::npos);
    // Decoding the kept text anew must give an exposure for which sameexposure::difference returns
    // an empty string, meaning no difference was found.
    const auto again = decode(binary->ExposureData(), ctx);
    EXPECT_EQ(sameexposure::difference(*again, *binary, false), "");
}

TEST_F(RecordV123, hexWaveformsUnderAChecksumWithUnknownSettingTexts) {
    const std::string b = readFixture("record_v123_rf_hex.txt");
    const auto e = decode(b, ctx);
    EXPECT_FALSE(e->error()) << e->ErrorString();
    // Equal, non-negative crcCalc and crcExp show the checksum was computed and matched; an
    // unchecked record keeps both at -1.
    EXPECT_EQ(e->crcCalc, e->crcExp);
    EXPECT_GE(e->crcExp, 0);
    EXPECT_EQ(e->ExpSensor, sensor::RfLow);
    EXPECT_EQ(e->ExpNumber, 43);
    EXPECT_EQ(e->ExpTrigLevel, 4); // "50%" is no v123 trigger text
    EXPECT_EQ(e->ExpCalcDelay, 0); // nor "2 s" a v123 delay
    // Any generator text other than exactly "AMX4P" gives 1, as the vocabulary test shows.
    EXPECT_EQ(e->ExpGenerator, 1);
    EXPECT_EQ(e->Factors, fixtureFactors(22));
    ASSERT_EQ(e->VectorCount(), 2);
    // Tavo_SampleAndGain is the sample word layout with the high byte first.
    EXPECT_EQ(e->Vector(1).DataFormat, waveformat::SampleAndGain);
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{5184, 0, 1536, 2047, 0}));
    EXPECT_EQ(e->Vector(1).GainIndex(0), 2);
    EXPECT_EQ(e->Vector(2).DataType, channel::S3);
    EXPECT_FALSE(e->S1S2());
    EXPECT_FALSE(e->S2S3());
    // There is no "S" data vector in this record, so all four S slots stay 0.
    EXPECT_EQ(e->S, (std::array<double, 4>{}));
    expectKeptText(*e);
}

TEST_F(RecordV123, changedByteUnderTheChecksumIsRejectedOrDecodedWithTheErrorState) {
    std::string b = readFixture("record_v123_rf_hex.txt");
    // In the seven characters "kV">70 the 7 sits at offset 5. Writing '9' there turns the kV value
    // 70 into 90 and breaks the checksum, as the unchecked decode below confirms.
    b[b.find("\"kV\">70") + 5] = '9';
    // Decoded with the check, the damaged record yields no values, no vectors and no sensor, yet
    // its text is still kept.
    const auto rejected = decode(b, ctx);
    EXPECT_EQ(rejected->ErrorType(), errortype::DamagedRecord);
    EXPECT_EQ(rejected->ErrorString(), "CRC Error in exposure data");
    EXPECT_EQ(rejected->Values().Count(), 0);
    EXPECT_EQ(rejected->VectorCount(), 0);
    EXPECT_EQ(rejected->ExpSensor, sensor::None);
    expectKeptText(*rejected);

    // With false as the third argument, the content is decoded despite the failed check, while the
    // error state stays the same.
    const auto unchecked = decode(b, ctx, false);
    EXPECT_EQ(unchecked->ErrorType(), errortype::DamagedRecord);
    EXPECT_EQ(unchecked->ErrorString(), "CRC Error in exposure data");
    EXPECT_EQ(unchecked->ExpSensor, sensor::RfLow);
    ASSERT_EQ(unchecked->Values().Count(), 1);
    EXPECT_EQ(unchecked->Values().Item(1)->value, 90);
    EXPECT_EQ(unchecked->VectorCount(), 2);
}

TEST_F(RecordV123, mammographyKeepsKvpInvalidAndItsBinaryWaveformUnderTheChecksum) {
    const auto e = decode(readFixture("record_v123_mammography.txt"), ctx);
    // The checksum covers the raw waveform bytes; the instrument's error stays on mammography.
    EXPECT_EQ(e->crcCalc, e->crcExp);
    // error() is true here because of the instrument's own kVp error, not a decoding fault, and
    // that error comes with an empty comment.
    EXPECT_TRUE(e->error());
    EXPECT_EQ(e->ErrorString(), "kVp invalid");
    EXPECT_EQ(e->ErrorType(), errortype::KvpInvalid);
    EXPECT_EQ(e->ErrorComment(), "");
    EXPECT_EQ(e->ExpSensor, sensor::Mammography);
    EXPECT_EQ(e->ExpAnodeFilter, 11);
    EXPECT_EQ(e->ExpTrigLevel, 0);
    EXPECT_EQ(e->ExpCalcDelay, 1.5);
    EXPECT_EQ(e->GainRatios, (std::array<double, 8>{1, 1.5, 2, 2.5, 1, 0, 0, 0}));
    // A mammography record carries 18 factors: fixtureFactors(18) gives 0.25 to 17.25.
    EXPECT_EQ(e->Factors, fixtureFactors(18));
    ASSERT_EQ(e->VectorCount(), 2);
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{1176, 1023, 0, 1050, 0}));
    // An "S" waveform of two samples sets S(0) and S(1) only.
    EXPECT_EQ(e->S, (std::array<double, 4>{7, 8, 0, 0}));
    // The kept text holds the waveform's bytes as received: read back, the checksum still holds.
    const std::string kept = e->ExposureData();
    EXPECT_NE(kept.find("Format=\"Tavo_SampleAndGain_Binary\" Size=\"4\">\x10\x0B"), std::string::npos);
    const auto again = decode(kept, ctx);
    EXPECT_EQ(sameexposure::difference(*again, *e, false), "");
    // SettingsStr joins name:value pairs with the given "|". Trigger code 0 is written as "low",
    // and the CT record below lists fewer settings than this one.
    EXPECT_EQ(e->SettingsStr(false, "|"), "Sensor:Mammography W/Al Fischer|Trig level:low|Trig delay:5|kVp "
                                          "delay:0|Calc delay:1.5");
}

TEST_F(RecordV123, masProbeRecordHasOneFactorAndAnInt16Waveform) {
    const auto e = decode(readFixture("record_v123_mas.txt"), ctx);
    EXPECT_FALSE(e->error()) << e->ErrorString();
    EXPECT_EQ(e->ExpSensor, sensor::mAs);
    // An mAs record has one factor, read back both through Factors and through masFactors(0).
    EXPECT_EQ(e->Factors, factors({0.125}));
    EXPECT_EQ(e->masFactors(0), 0.125);
    ASSERT_EQ(e->Values().Count(), 2);
    EXPECT_EQ(e->Values().Item(1)->ValueType, valuetype::mAs);
    EXPECT_EQ(e->Values().Item(2)->value, 250);
    ASSERT_EQ(e->VectorCount(), 1);
    EXPECT_EQ(e->Vector(1).DataFormat, waveformat::Int16);
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{512, 0, 200, 0}));
    EXPECT_EQ(e->Vector(1).GainIndex(2), 1);
}

TEST_F(RecordV123, ctTemperatureInFahrenheitIsCorrectedOnlyForFirmware400To405) {
    const auto fixed = decode(readFixture("record_v123_ct_temperature.txt"), ctx);
    EXPECT_FALSE(fixed->error()) << fixed->ErrorString();
    EXPECT_EQ(fixed->ExpSensor, sensor::CTDose);
    EXPECT_TRUE(fixed->Factors.empty());
    ASSERT_EQ(fixed->Values().Count(), 5);
    // The expected readings are 218.52 below the 100 and 50 that the 4.06 record keeps: 100 -
    // 218.52 = -118.52. Readings in "°C" are not changed.
    EXPECT_DOUBLE_EQ(fixed->Values().Item(2)->value, -118.52);     // "°F"
    EXPECT_DOUBLE_EQ(fixed->Values().Item(3)->value, 50 - 218.52); // "F"
    EXPECT_EQ(fixed->Values().Item(4)->value, 20);                 // "°C"
    EXPECT_EQ(fixed->Values().Item(5)->value, 101.3);
    // A CT record lists only the sensor, trigger level and calculation delay in its settings text.
    EXPECT_EQ(fixed->SettingsStr(false, "|"), "Sensor:CT|Trig level:25%|Calc delay:7");

    const auto later = decode(readFixture("record_v123_ct_temperature_406.txt"), ctx);
    EXPECT_FALSE(later->error());
    EXPECT_EQ(later->Values().Item(2)->value, 100);
    EXPECT_EQ(later->Values().Item(3)->value, 50);
}

TEST_F(RecordV123, lightRecordWithThreeReadingsBecomesThreeExposures) {
    const std::string b = readFixture("record_v123_light.txt");
    // Without a reading index, decode selects reading 1; the fourth argument picks another one,
    // here 2.
    EXPECT_EQ(decode(b, ctx)->ValueIndexSelect, 1);
    EXPECT_EQ(decode(b, ctx, true, 2)->ValueIndexSelect, 2);
    EXPECT_TRUE(decode(b, ctx)->Factors.empty());

    // clsData::ParseData splits the three readings into three exposures, with exposure n selecting
    // reading n.
    clsData log{ctx};
    log.ParseData(b);
    ASSERT_EQ(log.ExpCount(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(log.Exposure(n)->ExpSensor, sensor::Light);
        EXPECT_EQ(log.Exposure(n)->ValueIndexSelect, n);
        EXPECT_FALSE(log.Exposure(n)->error());
    }
}

TEST_F(RecordV123, vocabularyTablesOfTheLayout) {
    struct Case {
        std::string attr, text;
        int32_t sensor, anode;
    };
    // Each case is a record with one attribute. A sensor text outside the table, including "R/F
    // HIGH" in other case, gives 11. An anode text outside the table, or no AnodeFilter at all,
    // gives 26.
    const Case cases[] = {
        {"Sensor", "R/F high", 0, 26},
        {"Sensor", "R/F low", 1, 26},
        {"Sensor", "Mammography", 2, 26},
        {"Sensor", "mAs/mA", 3, 26},
        {"Sensor", "Light", 4, 26},
        {"Sensor", "CT Dose", 5, 26},
        {"Sensor", "DENT high", 11, 26},
        {"Sensor", "RAD", 11, 26},
        {"Sensor", "CT20", 11, 26},
        {"Sensor", "R/F HIGH", 11, 26},
        {"AnodeFilter", "Mo/Mo", 0, 0},
        {"AnodeFilter", "Mo/Mo No Pad", 0, 14},
        {"AnodeFilter", "Mo/Mo Paddle", 0, 13},
        {"AnodeFilter", "Mo/Rh", 0, 1},
        {"AnodeFilter", "Mo/Al", 0, 4},
        {"AnodeFilter", "Rh/Rh", 0, 5},
        {"AnodeFilter", "Rh/Al", 0, 6},
        {"AnodeFilter", "W/Rh", 0, 7},
        {"AnodeFilter", "W/Al", 0, 9},
        {"AnodeFilter", "W/Al Fischer", 0, 11},
        {"AnodeFilter", "W/Al Sectra", 0, 12},
        {"AnodeFilter", "W/Ag", 0, 26},
        {"AnodeFilter", "Mo/Rh Paddle", 0, 26},
    };
    for (const Case& c : cases) {
        const auto e = decode(v123Record({{c.attr, c.text}}, {}), ctx);
        EXPECT_EQ(e->ExpSensor, c.sensor) << c.text;
        EXPECT_EQ(e->ExpAnodeFilter, c.anode) << c.text;
        EXPECT_EQ(e->ExpEdVariant, 0) << c.text;
    }
    // With no attribute of its own, v123Record's default "R/F high" applies.
    EXPECT_EQ(decode(v123Record({}, {}), ctx)->ExpSensor, sensor::RfHigh);
    // A record with no Sensor attribute at all decodes to sensor::None, unlike an unknown sensor
    // text, which gives 11.
    recordbuilder::Record noSensor;
    noSensor.attr("TavoFirmwareVersion", "1.23");
    EXPECT_EQ(decode(noSensor.build(recordbuilder::Checksum::None), ctx)->ExpSensor, sensor::None);

    // Only "Low" gives trigger code 0. "25%" and "25% of peak" give 1, and the other texts tried,
    // the empty one included, give 4.
    const std::pair<std::string, int32_t> trig[] = {{"Low", 0}, {"25%", 1}, {"25% of peak", 1},
                                                    {"50%", 4}, {"75%", 4}, {"", 4}};
    for (const auto& [text, code] : trig)
        EXPECT_EQ(decode(v123Record({}, {settingsWith("TrigLevel=\"" + text + "\"")}), ctx)->ExpTrigLevel,
                  code)
            << text;
    // Only the exact text "AMX4P" gives generator 0; lower case and empty text give 1.
    const std::pair<std::string, int32_t> generators[] = {{"AMX4P", 0}, {"amx4p", 1}, {"", 1}};
    for (const auto& [text, code] : generators)
        EXPECT_EQ(decode(v123Record({}, {settingsWith("GeneratorType=\"" + text + "\"")}), ctx)->ExpGenerator,
                  code)
            << text;
}

TEST_F(RecordV123, delaysKeepTheirValueWhenNotNumeric) {
    const auto e =
        decode(v123Record({}, {settingsWith("TrigDelay=\"x\" CalcDelay=\"2 s\" kVpDelay=\"\"")}), ctx);
    EXPECT_FALSE(e->error());
    // Texts that are not numbers leave all three delays at 0 and raise no error.
    EXPECT_EQ(e->ExpTrigDelay, 0);
    EXPECT_EQ(e->ExpCalcDelay, 0);
    EXPECT_EQ(e->ExpkVpDelay, 0);
    // Only the calculation delay takes either separator.
    const auto f =
        decode(v123Record({}, {settingsWith("TrigDelay=\"2.5\" CalcDelay=\"0,75\" kVpDelay=\"3\"")}), ctx);
    EXPECT_EQ(f->ExpTrigDelay, 2.5);
    EXPECT_EQ(f->ExpCalcDelay, 0.75);
    EXPECT_EQ(f->ExpkVpDelay, 3);
}

TEST_F(RecordV123, gainRatiosNeedExactlyFourParts) {
    using Ratios = std::array<double, 8>;
    // Four parts fill slots 0 to 3 and set slot 4 to 1; any other count, the empty text included,
    // leaves all eight slots at 0. A part that is not a number becomes 0, and a comma works as the
    // decimal sign: "0,5" gives 0.5.
    const std::pair<std::string, Ratios> cases[] = {
        {"1;2;4;8", {1, 2, 4, 8, 1, 0, 0, 0}},
        {"1;2;4", {}},
        {"1;2;4;8;16", {}},
        {"", {}},
        {"1;x;4;8", {1, 0, 4, 8, 1, 0, 0, 0}},
        {"0,5;1.5;2;3", {0.5, 1.5, 2, 3, 1, 0, 0, 0}},
    };
    for (const auto& [text, ratios] : cases)
        EXPECT_EQ(decode(v123Record({}, {settingsWith("GainRatio=\"" + text + "\"")}), ctx)->GainRatios,
                  ratios)
            << text;
}

TEST_F(RecordV123, factorsWithoutTheirElementAreZerosWithTheSensorsBounds) {
    // With no factor element, the factors are zeros, as many as the sensor takes: 18 for
    // mammography, 22 for either R/F sensor, 1 for mAs, and none for light or CT.
    const std::pair<std::string, size_t> cases[] = {{"Mammography", 18}, {"R/F high", 22}, {"R/F low", 22},
                                                    {"mAs/mA", 1},       {"Light", 0},     {"CT Dose", 0}};
    for (const auto& [name, count] : cases) {
        const auto e = decode(v123Record({{"Sensor", name}}, {}), ctx);
        EXPECT_EQ(e->Factors, std::vector<double>(count, 0.0)) << name;
    }
    // The mAs factor comes from its own element only.
    const auto mas = decode(v123Record({{"Sensor", "mAs/mA"}}, {"<kVpCalibrationFactors a=\"5\"/>"}), ctx);
    // A kVpCalibrationFactors element does not feed the mAs factor, which stays 0.
    EXPECT_EQ(mas->Factors, factors({0}));
}

TEST_F(RecordV123, instrumentErrorElement) {
    struct Case {
        std::string element;
        std::string text;
        int32_t type;
    };
    // Type 1 is given only for "kVp invalid". Any other Type, an empty one, or an Error element
    // with no Type gives 4, and the text is "Unknown Error" when no Type text is given.
    const Case cases[] = {{"<Error Type=\"kVp invalid\"/>", "kVp invalid", 1},
                          {"<Error Type=\"Tube arcing\"/>", "Tube arcing", 4},
                          {"<Error Type=\"\"/>", "Unknown Error", 4},
                          {"<Error Code=\"3\"/>", "Unknown Error", 4}};
    for (const Case& c : cases) {
        const auto e = decode(v123Record({}, {c.element}), ctx);
        EXPECT_TRUE(e->error()) << c.element;
        EXPECT_EQ(e->ErrorString(), c.text) << c.element;
        EXPECT_EQ(e->ErrorType(), c.type) << c.element;
    }
    // An Errors element is not an Error element and leaves the record without an error.
    EXPECT_FALSE(decode(v123Record({}, {"<Errors/>"}), ctx)->error());
}

TEST_F(RecordV123, errorElementOverwritesAChecksumErrorButKeepsItsComment) {
    recordbuilder::Record r;
    r.attr("TavoFirmwareVersion", "4.10").attr("Sensor", "R/F high").add("<Error Type=\"Tube arcing\"/>");
    // The checksum text "1234" fails, and false lets decoding go on to the Error element, whose
    // text and type replace those of the checksum error.
    const auto e = decode(r.buildWithChecksumText("1234"), ctx, false);
    EXPECT_EQ(e->ErrorString(), "Tube arcing");
    EXPECT_EQ(e->ErrorType(), errortype::Instrument);
    EXPECT_EQ(e->ErrorComment(), "The exposure has errors an can not be viewed");
}

TEST_F(RecordV123, laterSWaveformWritesOverTheEarlierOne) {
    const auto e =
        decode(v123Record({}, {"<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"4\">1;2;3;4</DataArray>",
                               "<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"5\">5;6;7;8;9</DataArray>",
                               "<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"1\">10</DataArray>",
                               "<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"3\">1;2</DataArray>"}),
               ctx);
    // The last one has the wrong count and is empty: it changes nothing.
    EXPECT_EQ(e->VectorCount(), 4);
    // Trace: the first S sets 1, 2, 3, 4; the second (Size 5) writes 5, 6, 7, 8 over the four
    // slots; the third (Size 1) sets only slot 0 to 10; the fourth changes nothing.
    EXPECT_EQ(e->S, (std::array<double, 4>{10, 6, 7, 8}));
    EXPECT_FALSE(e->error());
}

TEST_F(RecordV123, elementsWithoutEndTagsAreSkipped) {
    const auto e =
        decode(v123Record({}, {"<Value Type=\"kV\" Unit=\"kV\">80</Value>",
                               "<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"1\">3</DataArray>",
                               "<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"1\">4",
                               "<Value Type=\"kV\" Unit=\"kV\">90"}),
               ctx);
    EXPECT_FALSE(e->error());
    // Only elements with end tags count: one value of 80 and one S waveform whose 3 lands in S[0].
    // The unclosed 4 and 90 are dropped without an error.
    ASSERT_EQ(e->Values().Count(), 1);
    EXPECT_EQ(e->Values().Item(1)->value, 80);
    ASSERT_EQ(e->VectorCount(), 1);
    EXPECT_EQ(e->S[0], 3);
}

TEST_F(RecordV123, damagedDataEndsInAnErrorStateNeverACrash) {
    // Header numbers are guarded: a serial beyond 32 bits is 0 and decoding goes on.
    const auto big =
        decode(v123Record({{"TavoSerialNumber", "99999999999"}, {"DetectorCalibrated", "no date"}},
                          {"<Value Type=\"kV\" Unit=\"kV\">80</Value>"}),
               ctx);
    EXPECT_FALSE(big->error());
    // The serial "99999999999" exceeds 32 bits and becomes 0, and the unreadable calibration date
    // raises no error either.
    EXPECT_EQ(big->ExpTavoSerial, 0);
    EXPECT_EQ(big->Values().Count(), 1);

    // Everything else that cannot be converted marks the record damaged, with every byte kept.
    const std::string damaged[] = {
        v123Record({}, {"<Value Type=\"kV\" Unit=\"kV\" Index=\"99999999999\">80</Value>"}),
        v123Record({}, {"<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"40000\">1</DataArray>"}),
        v123Record({}, {"<DataArray Type=\"S\" Format=\"CSV_Float\" Size=\"-2\">1</DataArray>"}),
        v123Record({}, {"<DataArray Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Ascii\" "
                        "Size=\"9000\">00</DataArray>"}),
        v123Record({}, {"<DataArray Type=\"Tavo_WaveformData_Channel1\" Format=\"Int16\" Size=\"1\" "
                        "GainIndex=\"9\">0001</DataArray>"}),
    };
    // The cases are: an Index beyond 32 bits, a CSV size of 40000, a negative size, an ASCII
    // sample word array of 9000 samples (the vector tests show 8192 already overflowing), and gain
    // index 9 (8 is already out of range there). Through decode, each becomes DamagedRecord rather
    // than escaping.
    for (const std::string& b : damaged) {
        const auto e = decode(b, ctx);
        EXPECT_EQ(e->ErrorType(), errortype::DamagedRecord) << b;
        EXPECT_EQ(e->ErrorString(), "Error in exposure data") << b;
        // The record's text is kept exactly as given.
        EXPECT_EQ(e->ExposureData(), b);
        clsData log{ctx};
        // clsData::ParseData must not throw on these records, and it still counts one exposure for
        // each.
        EXPECT_NO_THROW(log.ParseData(b));
        EXPECT_EQ(log.ExpCount(), 1);
    }
}

TEST_F(RecordV123, shortBinaryPayloadIsASampleCountFault) {
    const auto e = decode(
        v123Record({}, {"<DataArray Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Binary\" "
                        "Size=\"4\">abc</DataArray>"}),
        ctx);
    // Three payload bytes cannot hold four samples. The fault is a SampleCount error, and the
    // vector is still added, with Size 0.
    EXPECT_EQ(e->ErrorType(), errortype::SampleCount);
    ASSERT_EQ(e->VectorCount(), 1);
    EXPECT_EQ(e->Vector(1).Size(), 0);
}

TEST_F(RecordV123, fromFileIsStored) {
    const std::string b = readFixture("record_v123_rf_ascii.txt");
    // The fifth argument marks the exposure as loaded from a file; by default it is not.
    EXPECT_TRUE(decode(b, ctx, true, 0, true)->LoadedFromFile);
    EXPECT_FALSE(decode(b, ctx)->LoadedFromFile);
}
