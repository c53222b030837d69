// Frame check, version dispatch, format refusal, the CRC-16 check and the kept text of a record;
// damaged data that no step checks ends in the damaged state instead of escaping.
#include "model/context.h"
#include "model/exposure.h"
#include "model/record.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"
#include "support/same_exposure.h"

#include <gtest/gtest.h>

using recordbuilder::Checksum;
using recordbuilder::decode;
using recordbuilder::modern;
using recordbuilder::valueElement;

namespace {

// Fixture for every test in this file. Each test gets a fresh ProgramContext, and every decode
// call receives it.
class RecordFrame : public ::testing::Test {
  protected:
    // Resets the global decimal separator to '.' before each test. The layout tests switch it to
    // ',' and do not restore it, and the version and value texts here are read under it.
    void SetUp() override { vb::setDecimalSeparator('.'); }
    ProgramContext ctx;
};

// Checks the whole generic damaged state: the error flag, type 6 and both fixed texts. It is used
// wherever decoding met data that no step validates, or a frame it could not find.
void expectDamaged(const clsExposure& e) {
    EXPECT_TRUE(e.error());
    EXPECT_EQ(e.ErrorType(), 6);
    EXPECT_EQ(e.ErrorString(), "Error in exposure data");
    EXPECT_EQ(e.ErrorComment(), "The exposure has errors an can not be viewed");
}

// A checksum failure shares type 6 with the damaged state and differs only in its error string.
// The comment is left unchecked here.
void expectChecksumError(const clsExposure& e) {
    EXPECT_TRUE(e.error());
    EXPECT_EQ(e.ErrorType(), 6);
    EXPECT_EQ(e.ErrorString(), "CRC Error in exposure data");
}

// Builds a modern "R/F high" record with one kV value and one WfsS1 data stream of size 2. A clean
// decode of it therefore yields exactly one value and one vector, which later tests count on.
recordbuilder::Record rfRecord(const std::string& firmware) {
    auto r = modern(firmware, "R/F high");
    r.add(valueElement("kV", "kV", "80")).add(recordbuilder::dataStream("WfsS1", 2, "\x01\x02"));
    return r;
}

} // namespace

TEST_F(RecordFrame, recordStartingWithTheRootTagPassesTheFrameCheck) {
    auto r = rfRecord("6.10");
    // With the declaration cleared, the built text begins directly with "<Tavo ".
    r.declaration.clear();
    const auto e = decode(r.build(), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->Values().Count(), 1);
}

TEST_F(RecordFrame, missingOrMisplacedEndTagIsAFrameErrorKeepingEveryByte) {
    // This is the well-formed text that the two broken variants below are cut from.
    const std::string good = rfRecord("6.10").build();
    // Puts "</Tavo>" ahead of everything that preceded it and drops whatever followed it, so the
    // end tag comes before the root start tag.
    const std::string endFirst = "</Tavo>" + good.substr(0, good.find("</Tavo>"));
    // Replaces the "<Tavo " prefix with "<Tav ", so no root start tag is left anywhere in the
    // text.
    const std::string noRoot = "<Tav " + good.substr(good.find("<Tavo ") + 6);
    // The empty string is the third frame failure: a record with no root at all.
    for (const std::string& b : {endFirst, noRoot, std::string()}) {
        const auto e = decode(b, ctx);
        expectDamaged(*e);
        // On a frame failure the kept text is the input byte for byte, not a cut-down copy.
        EXPECT_EQ(e->ExposureData(), b);
        // The version is never read here, so the firmware major stays at -1, its unread value.
        EXPECT_EQ(e->ExpTavoFirmwareMajor, -1);
        EXPECT_EQ(e->ExpTavoFormatMajor, 0); // not reset when the frame fails
        EXPECT_EQ(e->ExpSensor, sensor::None);
    }
}

// The boundaries differ per major, so each one is checked on both sides: 1.22/1.23, 4.30/4.31 and
// 5.93/5.94. The layout is not a single threshold on major.minor read as a decimal: 2.10 is v123
// while 1.35 is v450. 7.99 shows that majors above 6 stay v600.
TEST_F(RecordFrame, layoutIsChosenByMajorAndMinorOneByOne) {
    const struct {
        int32_t major, minor;
        RecordLayout layout;
    } cases[] = {{-1, -1, RecordLayout::OLD}, {1, 22, RecordLayout::OLD},  {0, 5, RecordLayout::OLD},
                 {1, 23, RecordLayout::v123}, {2, 10, RecordLayout::v123}, {4, 30, RecordLayout::v123},
                 {1, 35, RecordLayout::v450}, {2, 42, RecordLayout::v450}, {3, 35, RecordLayout::v450},
                 {4, 31, RecordLayout::v450}, {5, 93, RecordLayout::v450}, {5, 94, RecordLayout::v600},
                 {6, 0, RecordLayout::v600},  {5, 10, RecordLayout::v450}, {7, 99, RecordLayout::v600}};
    // Streaming the pair into the message names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(layoutForFirmware(c.major, c.minor), c.layout) << c.major << "." << c.minor;
}

// Only a text with exactly two numeric parts sets both fields; "6.0" gives minor 0. A lone "4", an
// empty text, three parts or a non-numeric part leave both fields at -1.
TEST_F(RecordFrame, firmwareVersionTexts) {
    const struct {
        const char* text;
        int32_t major, minor;
    } cases[] = {{"6.10", 6, 10},   {"6.0", 6, 0},     {"4", -1, -1},  {"", -1, -1},
                 {"1.2.3", -1, -1}, {"abc.1", -1, -1}, {"5.94", 5, 94}};
    for (const auto& c : cases) {
        const auto e = decode(rfRecord(c.text).build(), ctx);
        EXPECT_EQ(e->ExpTavoFirmwareMajor, c.major) << c.text;
        EXPECT_EQ(e->ExpTavoFirmwareMinor, c.minor) << c.text;
    }
    auto noVersion = rfRecord("");
    // Removing the attribute altogether gives the same -1 as an unreadable text.
    noVersion.drop("TavoFirmwareVersion");
    EXPECT_EQ(decode(noVersion.build(), ctx)->ExpTavoFirmwareMajor, -1);
}

// Format 2.0 is the accepted current format.
TEST_F(RecordFrame, formatVersions) {
    const auto current = decode(rfRecord("6.10").attr("TavoFormat", "2.0").build(), ctx);
    EXPECT_FALSE(current->error());

    // A higher minor under the same major raises error type 2, yet the value and the vector are
    // still decoded.
    const auto newer = decode(rfRecord("6.10").attr("TavoFormat", "2.1").build(), ctx);
    EXPECT_TRUE(newer->error());
    EXPECT_EQ(newer->ErrorType(), 2);
    EXPECT_EQ(newer->ErrorString(), "Incompatible Tavo version");
    EXPECT_EQ(newer->ErrorComment(), "Please contact Ostrana to update Mirelon");
    EXPECT_EQ(newer->Values().Count(), 1);
    EXPECT_EQ(newer->VectorCount(), 1);

    // A higher major raises type 3 and decodes nothing: no sensor and no values. The kept text is
    // still cut to run from "<Tavo " to "</Tavo>".
    const auto tooNew = decode(rfRecord("6.10").attr("TavoFormat", "3.0").build(), ctx);
    EXPECT_EQ(tooNew->ErrorType(), 3);
    EXPECT_EQ(tooNew->ExpSensor, sensor::None);
    EXPECT_EQ(tooNew->Values().Count(), 0);
    EXPECT_EQ(tooNew->ExposureData().rfind("<Tavo ", 0), 0u);
    EXPECT_TRUE(tooNew->ExposureData().ends_with("</Tavo>"));

    // A missing TavoFormat is accepted and sets the format major to -1. In the frame-failure test
    // it kept its initial 0 instead.
    const auto none = decode(rfRecord("6.10").drop("TavoFormat").build(), ctx);
    EXPECT_FALSE(none->error());
    EXPECT_EQ(none->ExpTavoFormatMajor, -1);
}

// Firmware 3.35 lies above the unchecked range tested further down, so its checksum is verified.
TEST_F(RecordFrame, checksumRules) {
    const auto r = rfRecord("3.35");
    // Four zeros declare "no checksum" and are accepted whatever the bytes.
    EXPECT_FALSE(decode(r.buildWithChecksumText("0000"), ctx)->error());
    // Lower-case digits are read as well.
    std::string good = r.build();
    // The four checksum digits start right after the "\">" that closes the Checksum start tag.
    const size_t at = good.find("\">", good.find("<Checksum ")) + 2;
    for (size_t i = at; i < at + 4; ++i)
        good[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(good[i])));
    EXPECT_FALSE(decode(good, ctx)->error());
    // Fewer than four digits never match; reading stops at the first non-hex character.
    for (const char* text : {"ABC", "", "12G4"})
        expectChecksumError(*decode(r.buildWithChecksumText(text), ctx));
    // Both expected values are negative: 1 − 65536 here, and 0x112 − 65536 below, where the "1"
    // and "2" before G were still taken in. A short or broken text therefore can never equal a
    // computed 16-bit CRC.
    EXPECT_EQ(decode(r.buildWithChecksumText(""), ctx)->crcExp, -65535);
    EXPECT_EQ(decode(r.buildWithChecksumText("12G4"), ctx)->crcExp, 0x112 - 65536);
    // Only the type "CRC16" is read.
    std::string otherType = r.build();
    // Renaming the type means the digits are not read at all. crcExp stays at 1, which the
    // computed CRC does not match.
    otherType.replace(otherType.find("CRC16"), 5, "CRC32");
    const auto e = decode(otherType, ctx);
    expectChecksumError(*e);
    EXPECT_EQ(e->crcExp, 1);
}

// The line ends are CRLF, and the checksum is computed over the text with its CRs removed.
TEST_F(RecordFrame, checksumComputedWithoutCarriageReturnsIsAccepted) {
    auto r = rfRecord("3.35");
    r.eol = "\r\n";
    const auto e = decode(r.build(Checksum::CrcWithoutCR), ctx);
    EXPECT_FALSE(e->error());
    // crcCalc is expected to end equal to both the CR-skipping value and the declared one, even
    // though the record holds carriage returns.
    EXPECT_EQ(e->crcCalc, e->crcCalcSkipCR);
    EXPECT_EQ(e->crcCalc, e->crcExp);
}

// For firmware 1.35 no CRC is computed at all. Both CRC fields keep -1, and the CR-skipping one
// keeps 0.
TEST_F(RecordFrame, firmwareBefore242IsNotChecked) {
    const auto e = decode(rfRecord("1.35").build(Checksum::None), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->crcCalc, -1);
    EXPECT_EQ(e->crcExp, -1);
    EXPECT_EQ(e->crcCalcSkipCR, 0);
    EXPECT_EQ(e->Values().Count(), 1);
}

// A 4.31 record must carry a checksum. With checking on (the default), a missing one stops
// decoding, leaving no values and no vectors.
TEST_F(RecordFrame, missingChecksumIsRejectedOrDecodedWithItsErrorByCheckCrc) {
    const std::string b = rfRecord("4.31").build(Checksum::None);
    const auto checked = decode(b, ctx);
    expectChecksumError(*checked);
    EXPECT_EQ(checked->Values().Count(), 0);
    EXPECT_EQ(checked->VectorCount(), 0);

    // Passing false as the third argument keeps the checksum error but decodes the content anyway.
    const auto unchecked = decode(b, ctx, false);
    expectChecksumError(*unchecked);
    EXPECT_EQ(unchecked->Values().Count(), 1);
    EXPECT_EQ(unchecked->VectorCount(), 1);
}

// Without a readable version the layout is unknown, but a Checksum element that is present is
// still verified.
TEST_F(RecordFrame, recordWithoutReadableVersionStillHasItsCrcChecked) {
    auto r = rfRecord("");
    r.drop("TavoFirmwareVersion");
    const auto good = decode(r.build(), ctx);
    EXPECT_EQ(good->crcCalc, good->crcExp);
    EXPECT_NE(good->ErrorString(), "CRC Error in exposure data");

    const auto bad = decode(r.buildWithChecksumText("0BAD"), ctx);
    expectChecksumError(*bad);
    // A record failing the checksum still has its kept text cut to begin at the root tag.
    EXPECT_EQ(bad->ExposureData().rfind("<Tavo ", 0), 0u);

    // Without a Checksum element such a record is not checked.
    const auto none = decode(r.build(Checksum::None), ctx);
    EXPECT_EQ(none->crcCalc, -1);
}

// A declaration ahead of the root is dropped from the kept text, along with any bytes before
// "<Tavo " or after "</Tavo>".
TEST_F(RecordFrame, keptTextDropsTheDeclarationAndWhatSurroundsTheRoot) {
    auto r = rfRecord("6.10");
    r.declaration = "<?xml version='1.0'?>";
    const auto e = decode(r.build(), ctx);
    const std::string kept = e->ExposureData();
    EXPECT_EQ(kept.rfind("<Tavo ", 0), 0u);
    EXPECT_TRUE(kept.ends_with("</Tavo>"));
    EXPECT_EQ(kept.find("?xml"), std::string::npos);

    std::string bare = r.build();
    // The text now ends exactly at the end tag, so trimming must cope with no trailing bytes.
    bare.erase(bare.size() - 2); // nothing after the end tag
    EXPECT_TRUE(decode(bare, ctx)->ExposureData().ends_with("</Tavo>"));
}

// The kept text is what a log file stores and decodes again. Where cutting the record down to it
// could change what the record decodes to, the record is kept as it came; either way the kept
// text decodes to the very same exposure, error state included.
TEST_F(RecordFrame, keptTextDecodesToTheSameExposureAsTheRecord) {
    const std::string rf = rfRecord("6.10").build();
    auto light = modern("6.10", "Light");
    // Two Illuminance readings in one light record.
    light.add(valueElement("Illuminance", "lx", "1")).add(valueElement("Illuminance", "lx", "2"));
    auto wrongChecksum = rfRecord("6.10");
    wrongChecksum.declaration = "<?xml version='1.0'?>";
    auto innerDeclaration = rfRecord("6.10");
    innerDeclaration.declaration.clear();
    // Adds a declaration inside the record body, with no declaration ahead of it.
    innerDeclaration.add("<?xml a?>");
    struct Case {
        const char* what;
        std::string record;
        bool cut; // kept as the Tavo element (or OLD's text without its line ends)
    };
    // Cases marked cut must come back trimmed. The others carry text whose removal could change
    // what the record decodes to, so they must come back whole.
    const std::vector<Case> cases = {
        {"declaration and line ends around the record", rf, true},
        {"a wrong checksum, cut to the Tavo element", wrongChecksum.buildWithChecksumText("0BAD"), true},
        {"noise holding \"<Checksum T\" ahead of the record", "<Checksum T=\"x\"\r\n" + rf, false},
        {"the same ahead of a light record", "<Checksum T\r\n" + light.build(), false},
        {"a tag left open after the record", rf + "<Settings TrigDelay=\"5\"", false},
        {"an element after the record's end tag", rf + "<Value Type=\"kV\" Unit=\"kV\">99</Value>", true},
        {"a declaration holding a tag", "<?xml <Checksum Type=\"x\">?>\r\n" + rf.substr(rf.find("<Tavo ")),
         false},
        {"a declaration inside a record without one ahead", innerDeclaration.build(), false},
        {"layout OLD with line ends around it", recordbuilder::readFixture("record_old_rf.txt"), true},
        {"a binary waveform under a checksum", recordbuilder::readFixture("record_v123_mammography.txt"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = decode(c.record, ctx);
        const std::string kept = e->ExposureData();
        // The kept text differs from the input exactly when the case is a cut one.
        EXPECT_EQ(kept == c.record, !c.cut) << kept;
        EXPECT_TRUE(keptTextDecodesAlike(c.record, kept));
        const auto again = decode(kept, ctx);
        // Decoding the kept text again must give an exposure equal to the first, and the same kept
        // text once more. Trimming is therefore stable on a second pass.
        EXPECT_EQ(sameexposure::difference(*again, *e, false), "");
        EXPECT_EQ(again->ExposureData(), kept);
    }
    // The noise case is a NAKed exposure in the checksum error state, and stays one.
    const auto noisy = decode(cases[2].record, ctx);
    expectChecksumError(*noisy);
    EXPECT_EQ(noisy->Values().Count(), 0);
}

// Each record overflows a number that no step range-checks. The expected outcome is the damaged
// state with the input kept whole, not an exception.
TEST_F(RecordFrame, damagedDataThatNoStepChecksEndsInTheDamagedStateNotAnException) {
    const std::string stream = recordbuilder::dataStream("WfsS1", 2, "\x01\x02");
    std::vector<std::string> records;
    // A firmware part beyond 32 bits.
    records.push_back(rfRecord("99999999999.10").build());
    // A waveform size beyond 16 bits, and a negative one.
    records.push_back(
        modern("6.10", "R/F high").add("<DataStream Type=\"WfsS1\" Size=\"40000\">01</DataStream>").build());
    records.push_back(
        modern("6.10", "R/F high").add("<DataStream Type=\"WfsS1\" Size=\"-3\">01</DataStream>").build());
    // A reading index beyond 32 bits on a light record.
    records.push_back(modern("6.10", "Light")
                          .add("<Value Type=\"Illuminance\" Unit=\"lx\" Index=\"99999999999\">1</Value>")
                          .add(valueElement("Illuminance", "lx", "2"))
                          .build());
    // A checksum text too long for a number.
    records.push_back(rfRecord("6.10").buildWithChecksumText("123456789ABC"));
    for (const std::string& b : records) {
        std::shared_ptr<clsExposure> e;
        // ASSERT stops this test on a throw, because e would then be null and dereferencing it
        // below would crash.
        ASSERT_NO_THROW(e = decode(b, ctx)) << b;
        expectDamaged(*e);
        EXPECT_EQ(e->ExposureData(), b);
        // The light reading index ends at 0 in the damaged state, whatever the record asked for.
        EXPECT_EQ(e->ValueIndexSelect, 0);
    }
}

// 32768 empty streams is one more than the vector count can hold.
TEST_F(RecordFrame, moreWaveformsThanTheCountCanHoldIsDamagedData) {
    auto r = modern("6.10", "R/F high");
    std::string many;
    for (int i = 0; i < 32768; ++i)
        many += "<DataStream Type=\"WfsS1\"></DataStream>";
    r.add(many);
    const auto e = decode(r.build(), ctx);
    expectDamaged(*e);
    // Decoding keeps the first 32767 vectors, the largest signed 16-bit value, and then marks the
    // record damaged.
    EXPECT_EQ(e->VectorCount(), 32767);
}
