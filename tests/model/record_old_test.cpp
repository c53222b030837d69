// Records of firmware up to 1.22 and records without a version (written by
// tests/data/record_fixtures_old.py, or built here).
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

using recordbuilder::decode;
using recordbuilder::readFixture;

namespace {

// Same separator reset and fresh context as the other fixtures.
class RecordOld : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    ProgramContext ctx;
};

// A firmware 1.10 record with the given root attributes and elements.
std::string oldRecord(std::initializer_list<std::pair<std::string, std::string>> attrs,
                      std::initializer_list<std::string> elements) {
    // Only the attributes given are set on the record, the version always being 1.10.
    recordbuilder::Record r;
    r.attr("TavoFirmwareVersion", "1.10");
    for (const auto& a : attrs)
        r.attr(a.first, a.second);
    for (const auto& e : elements)
        r.add(e);
    // Built without a Checksum element, which the old layout never carries.
    return r.build(recordbuilder::Checksum::None);
}

// Uses the old spelling TriggDelay and four GainRatio values separated by ';'.
const std::string kSettings = "<Settings kVpDelay=\"1\" TriggDelay=\"2\" GainRatio=\"1;2;4;8\"/>";

} // namespace

TEST_F(RecordOld, rfRecordDecodesNumbersSettingsValuesAndWaveforms) {
    const vb::Date before = vb::Now();
    const std::string b = readFixture("record_old_rf.txt");
    // The fifth argument true marks the exposure as loaded from a file.
    const auto e = decode(b, ctx, true, 0, true);
    EXPECT_FALSE(e->error()) << e->ErrorString();
    EXPECT_TRUE(e->LoadedFromFile);
    EXPECT_EQ(e->ExpTavoFirmwareMajor, 1);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, 10);
    EXPECT_EQ(e->ExpTavoSerial, 501);
    EXPECT_EQ(e->ExpEdSerial, 602);
    EXPECT_EQ(e->ExpNumber, 7);
    EXPECT_EQ(e->ExpkVpDelay, 12);
    EXPECT_EQ(e->ExpTrigDelay, 3);
    // The array has eight slots; those the record does not fill stay 0.
    EXPECT_EQ(e->GainRatios, (std::array<double, 8>{1, 2.5, 4, 8, 1, 0, 0, 0}));
    // No sensor, filter, trigger, generator, checksum or calibration date in these records.
    EXPECT_EQ(e->ExpSensor, sensor::None);
    EXPECT_EQ(e->ExpAnodeFilter, 26);
    EXPECT_EQ(e->ExpTrigLevel, 4);
    EXPECT_EQ(e->ExpGenerator, 1);
    EXPECT_EQ(e->ExpCalcDelay, 0);
    EXPECT_TRUE(e->Factors.empty());
    EXPECT_EQ(e->crcCalc, -1);
    EXPECT_EQ(e->crcExp, -1);
    // No calibration date is stored, so it falls back to the time of decoding, bracketed by the
    // two Now() calls.
    EXPECT_GE(e->ExpEdCalibrated, before);
    EXPECT_LE(e->ExpEdCalibrated, vb::Now());
    EXPECT_FALSE(e->IsV123());

    ASSERT_EQ(e->Values().Count(), 2);
    EXPECT_EQ(e->Values().Item(1)->value, 66);
    EXPECT_TRUE(e->Values().Item(2)->Measured);
    ASSERT_EQ(e->VectorCount(), 2);
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{1960, 1023, 0, 2100, 0}));
    // The second waveform is binary, stored as sample and gain.
    EXPECT_EQ(e->Vector(2).DataFormat, waveformat::SampleAndGainBinary);
    EXPECT_EQ(e->Vector(2).Values(), (std::vector<double>{32, 2560, 480, 62, 0}));
    EXPECT_TRUE(e->S1S2());

    // The kept text: no line ends around it, the declaration stays, the binary waveform is kept
    // as its bytes were received.
    const std::string kept = e->ExposureData();
    // The kept text drops the fixture's first three and last two bytes and keeps everything
    // between them.
    EXPECT_EQ(kept, b.substr(3, b.size() - 5));
    EXPECT_EQ(kept.rfind("<?xml version=\"1.0\"?>\n<Tavo ", 0), 0u) << kept.substr(0, 30);
    EXPECT_TRUE(kept.ends_with("</Tavo>"));
}

TEST_F(RecordOld, recordWithoutVersionAndWithKvpInvalid) {
    const std::string b = readFixture("record_old_noversion_error.txt");
    const auto e = decode(b, ctx);
    EXPECT_EQ(e->ExpTavoFirmwareMajor, -1);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, -1);
    EXPECT_TRUE(e->error());
    EXPECT_EQ(e->ErrorString(), "kVp invalid");
    // A record with no version still reads its Error element.
    EXPECT_EQ(e->ErrorType(), errortype::KvpInvalid);
    EXPECT_EQ(e->ErrorComment(), "");
    EXPECT_EQ(e->Values().Count(), 1);
    // A record that ends right at "</Tavo>" keeps its last ">".
    EXPECT_EQ(e->ExposureData(), b);
    EXPECT_TRUE(b.ends_with("</Tavo>"));
}

// Old records need a Settings element. Without it the result is the damaged state, both from
// decode and from a log parse.
TEST_F(RecordOld, recordWithoutSettingsIsDamagedNotACrash) {
    const std::string b = readFixture("record_old_no_settings.txt");
    const auto e = decode(b, ctx);
    EXPECT_TRUE(e->error());
    EXPECT_EQ(e->ErrorType(), errortype::DamagedRecord);
    EXPECT_EQ(e->ErrorString(), "Error in exposure data");
    EXPECT_EQ(e->ExposureData(), b);

    // Settings opened but never closed by ">" before the end of the record.
    const std::string open = "<Tavo TavoSerialNumber=\"1\"></Tavo><Settings kVpDelay=\"1\"";
    // A Settings tag never closed by ">" is also damaged data.
    EXPECT_EQ(decode(open, ctx)->ErrorType(), errortype::DamagedRecord);

    clsData log{ctx};
    // Parsing the same text as a log still yields one exposure, in the damaged state.
    EXPECT_NO_THROW(log.ParseData(b));
    ASSERT_EQ(log.ExpCount(), 1);
    EXPECT_EQ(log.Exposure(1)->ErrorType(), errortype::DamagedRecord);
}

TEST_F(RecordOld, numbersAndDelaysAreZeroWhenNotNumeric) {
    const auto e = decode(oldRecord({{"TavoSerialNumber", "abc"}, {"ExposureNumber", "2.5"}},
                                    {"<Settings kVpDelay=\"x\" TriggDelay=\"\" TrigDelay=\"9\"/>"}),
                          ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ExpTavoSerial, 0);
    EXPECT_EQ(e->ExpNumber, 2); // halves to even
    EXPECT_EQ(e->ExpkVpDelay, 0);
    EXPECT_EQ(e->ExpTrigDelay, 0); // only the old spelling "TriggDelay" counts
    // No GainRatio attribute leaves all eight slots at zero.
    EXPECT_EQ(e->GainRatios, (std::array<double, 8>{}));
    // DetectorSerialNumber is not read by this layout.
    EXPECT_EQ(decode(oldRecord({{"DetectorSerialNumber", "5"}}, {kSettings}), ctx)->ExpEdSerial, 0);
}

// An exposure number beyond 32 bits gives the damaged state with the input kept whole.
TEST_F(RecordOld, numberBeyond32BitsMarksTheRecordDamaged) {
    const std::string b = oldRecord({{"ExposureNumber", "99999999999"}}, {kSettings});
    const auto e = decode(b, ctx);
    EXPECT_EQ(e->ErrorType(), errortype::DamagedRecord);
    EXPECT_EQ(e->ExposureData(), b);
}

TEST_F(RecordOld, errorElement) {
    struct Case {
        std::string element;
        bool error;
        std::string text;
        int32_t type;
    };
    // Any element whose name begins with "Error" is read; without Type, Code supplies the text. A
    // bare "<Error/>" gives "Unknown Error".
    const Case cases[] = {
        {"<Error Type=\"kVp invalid\"/>", true, "kVp invalid", 1},
        {"<Error Type=\"Overload\" />", true, "Overload", 4},
        {"<Error/>", true, "Unknown Error", 4},
        {"<ErrorX Code=\"7\"/>", true, "7", 4}, // no blank needed after the name
        // Without "/>" after it only the type is set again: error and text keep their values.
        {"<Error Type=\"kVp invalid\"></Error>", false, "", 4},
    };
    for (const Case& c : cases) {
        const auto e = decode(oldRecord({}, {kSettings, c.element}), ctx);
        EXPECT_EQ(e->error(), c.error) << c.element;
        EXPECT_EQ(e->ErrorString(), c.text) << c.element;
        EXPECT_EQ(e->ErrorType(), c.type) << c.element;
    }
}

// The old layout does not read Sensor, so two readings stay in one exposure with index 0. A log
// parse of the record also counts a single exposure.
TEST_F(RecordOld, lightReadingsStayOneExposure) {
    const std::string b =
        oldRecord({{"Sensor", "Light"}}, {kSettings, recordbuilder::valueElement("Illuminance", "lx", "1"),
                                          recordbuilder::valueElement("Illuminance", "lx", "2")});
    const auto e = decode(b, ctx);
    EXPECT_EQ(e->ExpSensor, sensor::None);
    EXPECT_EQ(e->Values().Count(), 2);
    EXPECT_EQ(e->ValueIndexSelect, 0);
    clsData log{ctx};
    log.ParseData(b);
    EXPECT_EQ(log.ExpCount(), 1);
}
