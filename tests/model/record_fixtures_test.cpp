// Fixture records of the current layouts (written by tests/data/record_fixtures.py) decode into
// the exposures they describe; their damaged copies get the error state that makes them NAKed.
#include "kept_text.h"
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

using recordbuilder::decode;
using recordbuilder::readFixture;

namespace {

// Every fixture decodes through a fresh ProgramContext. A point decimal separator is set so that
// numeric attributes in the fixtures parse the same on any machine setting.
class RecordFixture : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    ProgramContext ctx;
};

// In the records shown, the list returned by Values() ends in an extra 0. A vector of Size() 0
// still yields {0}.
std::vector<double> samples(const clsVector& v) {
    return v.Values();
}

// The three fixture streams decode into vectors 1 to 3 in stream order. The gain index 9 is held
// at 7, the last of GainRatios' eight entries.
void expectWaveforms(const clsExposure& e) {
    // S1 plain, S2 switching to gain 2 (ratio 4), S3 with a 255 sample and gain 9 read as 7.
    ASSERT_EQ(e.VectorCount(), 3);
    EXPECT_EQ(e.Vector(1).DataType, channel::S1);
    EXPECT_EQ(e.Vector(1).DataFormat, waveformat::Stream);
    EXPECT_EQ(e.Vector(1).Name, "WfsS1");
    EXPECT_EQ(samples(e.Vector(1)), (std::vector<double>{40, 80, 120, 160, 200, 240, 0}));
    EXPECT_EQ(samples(e.Vector(2)), (std::vector<double>{4, 8, 48, 64, 80, 96, 0}));
    EXPECT_EQ(e.Vector(2).GainIndex(2), 2);
    EXPECT_EQ(e.Vector(3).Size(), 5);
    EXPECT_EQ(e.Vector(3).value(0), 1020);
    EXPECT_EQ(e.Vector(3).value(1), 28);
    EXPECT_EQ(e.Vector(3).GainIndex(2), 7);
    EXPECT_TRUE(e.S1S2());
    EXPECT_FALSE(e.S2S3());
}

// These are the calibration values of the WfsInfo block carried by each fixture that calls this
// check. GainRatios[4] reads 1 here as well.
void expectCommonCalibration(const clsExposure& e) {
    EXPECT_EQ(e.S, (std::array<double, 4>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(e.GainRatios, (std::array<double, 8>{1, 2, 4, 8, 1, 0, 0, 0}));
    EXPECT_EQ(e.C, (std::array<double, 4>{10, 20, 30, 40}));
}

} // namespace

// With crcCalc equal to crcExp the record is accepted and fully decoded. LoadedFromFile stays
// false because decode was not told the record came from a file. ValueIndexSelect is 0 for any
// record that is not a light record.
TEST_F(RecordFixture, v600RfRecordDecodesHeaderSettingsValuesCalibrationAndWaveforms) {
    const auto e = decode(readFixture("record_v600_rf.txt"), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ErrorType(), 0);
    EXPECT_EQ(e->ExpTavoFirmwareMajor, 6);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, 10);
    EXPECT_EQ(e->ExpTavoFormatMajor, 2);
    EXPECT_EQ(e->ExpTavoFormatMinor, 0);
    EXPECT_EQ(e->ExpTavoSerial, 12345);
    EXPECT_EQ(e->ExpEdSerial, 67890);
    EXPECT_EQ(e->ExpNumber, 17);
    EXPECT_EQ(e->ExpEdCalibrated, vb::DateSerial(2024, 3, 5));
    EXPECT_EQ(e->ExpSensor, sensor::RfHigh);
    EXPECT_EQ(e->ExpEdVariant, 0);
    EXPECT_EQ(e->Factors.size(), 22u);
    EXPECT_EQ(e->ExpAnodeFilter, 26);
    EXPECT_EQ(e->ExpTrigDelay, 5);
    EXPECT_EQ(e->ExpTrigLevel, 2);
    EXPECT_EQ(e->ExpCalcDelay, 4);
    EXPECT_EQ(e->ExpkVpDelay, 10);
    EXPECT_EQ(e->ExpGenerator, 0);
    EXPECT_EQ(e->crcExp, 0x94AB);
    EXPECT_EQ(e->crcCalc, e->crcExp);
    EXPECT_TRUE(e->kvInRange);
    EXPECT_FALSE(e->LoadedFromFile);
    EXPECT_EQ(e->ValueIndexSelect, 0);

    ASSERT_EQ(e->Values().Count(), 3);
    EXPECT_EQ(e->Values().Item(1)->Name, "kV");
    EXPECT_EQ(e->Values().Item(1)->value, 80.5);
    EXPECT_TRUE(e->Values().Item(1)->Measured);
    EXPECT_DOUBLE_EQ(e->Values().Item(2)->value, 1.234e-3);
    EXPECT_EQ(e->Values().Item(3)->ValueType, valuetype::ExposureTime);

    // The calibration block's positive kV replaces the measured one.
    EXPECT_EQ(e->kV, 81);
    EXPECT_EQ(e->wfKV, 81);
    expectCommonCalibration(*e);
    EXPECT_EQ(e->KRows[0][0], 1.1f);
    EXPECT_EQ(e->KRows[1][0], 1.2f);
    EXPECT_EQ(e->KRows[2][0], 1.3f);
    EXPECT_EQ(e->KRows[0][1], 2.1f);
    EXPECT_EQ(e->KRows[2][1], 2.3f);
    EXPECT_EQ(e->KRows[0][2], 0.0f);
    EXPECT_EQ(e->KRow, -1);
    EXPECT_EQ(e->K, (std::array<double, 4>{}));
    EXPECT_EQ(e->kVLimits, (std::array<double, 4>{}));
    expectWaveforms(*e);
    expectKeptText(*e);
    // The separator is inserted exactly as given between settings, even when it is several
    // characters long.
    EXPECT_EQ(e->SettingsStr(false, ";;;;"),
              "Sensor:R/F high AMX4+;;;;Trig level:50%;;;;Trig delay:5;;;;kVp delay:10;;;;Calc delay:4");
}

TEST_F(RecordFixture, v600MammographyRecord) {
    // The last decode argument marks the exposure as loaded from a file, which LoadedFromFile then
    // reports.
    const auto e = decode(readFixture("record_v600_mammography.txt"), ctx, true, 0, true);
    EXPECT_FALSE(e->error());
    EXPECT_TRUE(e->LoadedFromFile);
    EXPECT_EQ(e->ExpSensor, sensor::Mammography);
    EXPECT_EQ(e->ExpAnodeFilter, 15);
    EXPECT_EQ(e->Factors.size(), 18u);
    EXPECT_EQ(e->ExpNumber, 18);
    EXPECT_EQ(e->ExpTrigDelay, 2.5);
    EXPECT_EQ(e->ExpTrigLevel, 0);
    EXPECT_EQ(e->ExpCalcDelay, 0.5); // "0,5": the calculation delay takes either separator
    EXPECT_EQ(e->ExpGenerator, 1);
    EXPECT_EQ(e->Values().Count(), 3);
    EXPECT_EQ(e->kV, 28.1);
    EXPECT_EQ(e->wfKV, 28.1);
    expectCommonCalibration(*e);
    EXPECT_EQ(e->K, (std::array<double, 4>{}));
    EXPECT_EQ(e->mmCoef, (std::array<double, 4>{}));
    EXPECT_EQ(e->KRow, 0); // R/F only
    expectWaveforms(*e);
    EXPECT_EQ(e->SettingsStr(false, ";"),
              "Sensor:Mammography W/Rh Paddle;Trig level:low;Trig delay:2.5;kVp delay:0;Calc delay:0.5");
}

// Firmware 5.20 selects the v450 tail. All 22 factors read as zero in this fixture.
TEST_F(RecordFixture, v450RfRecordChoosesTheCoefficientRowByKv) {
    const auto e = decode(readFixture("record_v450_rf.txt"), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ExpTavoFirmwareMajor, 5);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, 20);
    EXPECT_EQ(e->ExpSensor, sensor::RfLow);
    EXPECT_EQ(e->ExpEdVariant, 2);
    EXPECT_EQ(e->Factors, std::vector<double>(22, 0.0));
    // The block's kV float is 0: the measured kV stays.
    EXPECT_EQ(e->kV, 100);
    EXPECT_EQ(e->wfKV, 100);
    expectCommonCalibration(*e);
    // The measured kV of 100 lies between 80 and 120, so KRow is 1. K then copies column 1 of
    // KRows: K[i] equals KRows[i][1] and K[3] stays 0.
    EXPECT_EQ(e->kVLimits, (std::array<double, 4>{40, 80, 120, 150}));
    EXPECT_EQ(e->KRows[2][0], 0.32f);
    EXPECT_EQ(e->KRows[0][0], 0.30f);
    EXPECT_EQ(e->KRows[1][2], 2.31f);
    EXPECT_EQ(e->KRow, 1);
    EXPECT_EQ(e->K[0], 1.30f);
    EXPECT_EQ(e->K[1], 1.31f);
    EXPECT_EQ(e->K[2], 1.32f);
    EXPECT_EQ(e->K[3], 0);
    expectWaveforms(*e);
    expectKeptText(*e);
    EXPECT_EQ(e->SettingsStr(false, " "),
              "Sensor:DENT low AMX4+ Trig level:50% Trig delay:5 kVp delay:10 Calc delay:4");
}

TEST_F(RecordFixture, v450MammographyOfFirmware510ReadsItsEarlyCoefficients) {
    const auto e = decode(readFixture("record_v450_mammography.txt"), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ExpSensor, sensor::Mammography);
    EXPECT_EQ(e->ExpAnodeFilter, 2);
    EXPECT_EQ(e->ExpTrigLevel, 1);
    EXPECT_EQ(e->ExpCalcDelay, 2);
    EXPECT_EQ(e->ExpkVpDelay, 3);
    EXPECT_EQ(e->kV, 27);
    expectCommonCalibration(*e);
    EXPECT_EQ(e->mmCoef[1], 0.75);
    EXPECT_EQ(e->K, (std::array<double, 4>{0.5, 1, 2, 3}));
    expectWaveforms(*e);
}

// The mAs probe keeps two separate gain tables. The waveform is scaled with GainRatios_mAs, while
// GainRatios still holds the common WfsInfo values.
TEST_F(RecordFixture, masProbeRecordTakesItsScaleAndGainsFromWfsInfoMas) {
    const auto e = decode(readFixture("record_v600_mas.txt"), ctx);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(e->ExpSensor, sensor::mAs);
    EXPECT_EQ(e->Factors.size(), 1u);
    EXPECT_EQ(e->pK_mas, 0.25); // WfsInfo_mAs wins over WfsInfo's 0.5
    EXPECT_EQ(e->GainRatios_mAs, (std::array<double, 8>{1, 3, 9, 27, 1, 0, 0, 0}));
    EXPECT_EQ(e->GainRatios, (std::array<double, 8>{1, 2, 4, 8, 1, 0, 0, 0}));
    ASSERT_EQ(e->VectorCount(), 1);
    EXPECT_EQ(e->Vector(1).DataType, channel::mAs);
    // Scaled with the mA/mAs gain ratios: 5*4*1, 5*4*3, 5*4*27, 6*4*27.
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{20, 60, 540, 648, 0}));
    EXPECT_EQ(e->Values().Count(), 2);
    EXPECT_EQ(e->SettingsStr(false, ";"), "Sensor:mAs;Trig level:75%;Trig delay:7;Calc delay:6");
}

// A light record decodes into one exposure per reading, and the value index argument picks which
// reading. Index 0 selects reading 1.
TEST_F(RecordFixture, lightRecordWithThreeReadingsBecomesOneExposurePerReading) {
    const std::string b = readFixture("record_v600_light.txt");
    const auto first = decode(b, ctx);
    EXPECT_FALSE(first->error());
    EXPECT_EQ(first->ExpSensor, sensor::Light);
    EXPECT_EQ(first->Values().Count(), 3);
    EXPECT_EQ(first->ValueIndexSelect, 1);
    EXPECT_EQ(first->Values().Item(3)->ValueIndex, 3);
    EXPECT_EQ(first->SettingsStr(false, ";"), "Sensor:Light Illuminance");

    // The log's loop: vi = ValueIndexSelect + 1 while it is below the number of values.
    std::vector<int32_t> selected;
    int32_t vi = 0;
    for (;;) {
        const auto e = decode(b, ctx, true, vi);
        selected.push_back(e->ValueIndexSelect);
        vi = e->ValueIndexSelect + 1;
        // Trace: vi 0 selects 1, then vi 2 selects 2, then vi 3 selects 3. The loop stops because
        // 3 is not below the three values.
        if (!(e->ValueIndexSelect >= 1 && e->ValueIndexSelect < e->Values().Count())) break;
    }
    EXPECT_EQ(selected, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(RecordFixture, crLfBetweenElementsIsCheckedWithAndWithoutCarriageReturns) {
    const auto withCr = decode(readFixture("record_v600_crlf.txt"), ctx);
    EXPECT_FALSE(withCr->error());
    // The sum taken over the bytes including the carriage returns is the one that matches.
    // Dropping the CRs gives a different sum, and the CRs stay in ExposureData.
    EXPECT_EQ(withCr->crcCalc, withCr->crcExp);
    EXPECT_NE(withCr->crcCalcSkipCR, withCr->crcExp);
    EXPECT_EQ(withCr->ExpSensor, sensor::RfLow);
    expectWaveforms(*withCr);
    expectKeptText(*withCr);
    EXPECT_NE(withCr->ExposureData().find("\r\n<Settings "), std::string::npos);

    const auto withoutCr = decode(readFixture("record_v600_crlf_skipcr.txt"), ctx);
    EXPECT_FALSE(withoutCr->error());
    // This record matches whichever way it is summed, so either reading of the line ends lets it
    // pass.
    EXPECT_EQ(withoutCr->crcCalc, withoutCr->crcExp);
    EXPECT_EQ(withoutCr->crcCalc, withoutCr->crcCalcSkipCR);
    EXPECT_EQ(withoutCr->Values().Count(), 1);

    const auto v450 = decode(readFixture("record_v450_crlf.txt"), ctx);
    EXPECT_FALSE(v450->error());
    EXPECT_EQ(v450->ExpTavoFirmwareMinor, 31);
    EXPECT_EQ(v450->ExpSensor, sensor::RfHigh);
    EXPECT_EQ(v450->ExpEdVariant, 3);
    EXPECT_EQ(v450->KRow, 1); // kV 90 lies between the limits 80 and 120
    expectWaveforms(*v450);
}

// When the checksum is enforced, any mismatch discards the values, the waveforms and the sensor.
// Only the Tavo element text survives, which expectKeptText checks.
TEST_F(RecordFixture, damagedCopiesGetTheChecksumStateAndKeepOnlyTheTavoElement) {
    for (const char* name : {"record_v600_changed_byte.txt", "record_v600_missing_checksum.txt",
                             "record_v600_wrong_checksum.txt", "record_noversion_wrong_checksum.txt"}) {
        SCOPED_TRACE(name);
        const auto e = decode(readFixture(name), ctx);
        EXPECT_TRUE(e->error());
        EXPECT_EQ(e->ErrorType(), 6);
        EXPECT_EQ(e->ErrorString(), "CRC Error in exposure data");
        EXPECT_EQ(e->ErrorComment(), "The exposure has errors an can not be viewed");
        EXPECT_NE(e->crcCalc, e->crcExp);
        EXPECT_EQ(e->Values().Count(), 0);
        EXPECT_EQ(e->VectorCount(), 0);
        EXPECT_EQ(e->ExpSensor, sensor::None);
        expectKeptText(*e);
    }
    // The expected checksum stored for each damaged copy differs: 1 where the checksum is missing
    // and 0x1234 where it is wrong.
    EXPECT_EQ(decode(readFixture("record_v600_missing_checksum.txt"), ctx)->crcExp, 1);
    EXPECT_EQ(decode(readFixture("record_v600_wrong_checksum.txt"), ctx)->crcExp, 0x1234);
}

TEST_F(RecordFixture, damagedCopyIsDecodedWithItsErrorWhenTheChecksumIsNotEnforced) {
    // With the checksum not enforced, the same damaged record keeps its CRC error state but is
    // decoded in full.
    const auto e = decode(readFixture("record_v600_changed_byte.txt"), ctx, false);
    EXPECT_EQ(e->ErrorType(), 6);
    EXPECT_EQ(e->ErrorString(), "CRC Error in exposure data");
    EXPECT_EQ(e->Values().Count(), 3);
    EXPECT_EQ(e->Values().Item(1)->value, 90.5);
    expectWaveforms(*e);
}

// Without the end tag the header is never read, so the firmware fields keep -1. The error is the
// plain data error rather than the CRC one, and the whole received text is kept as ExposureData.
TEST_F(RecordFixture, recordWithoutEndTagIsAFrameError) {
    const std::string b = readFixture("record_v600_missing_end_tag.txt");
    const auto e = decode(b, ctx);
    EXPECT_EQ(e->ErrorType(), 6);
    EXPECT_EQ(e->ErrorString(), "Error in exposure data");
    EXPECT_EQ(e->ErrorComment(), "The exposure has errors an can not be viewed");
    EXPECT_EQ(e->ExposureData(), b);
    EXPECT_EQ(e->ExpTavoFirmwareMajor, -1);
    EXPECT_EQ(e->ExpTavoFirmwareMinor, -1);
}

// A 40-byte WfsInfo holds S and the gain ratios but stops before C at byte 48 and the kV float at
// byte 48. The measured kV of 80.5 therefore stays.
TEST_F(RecordFixture, shortPayloadsAreSkippedOrReportedNeverReadPastTheirBytes) {
    const auto e = decode(readFixture("record_v600_short_payloads.txt"), ctx);
    // WfsInfo of 40 bytes: S and gains, but no C and no kV.
    EXPECT_EQ(e->S, (std::array<double, 4>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(e->GainRatios[3], 8);
    EXPECT_EQ(e->C, (std::array<double, 4>{}));
    EXPECT_EQ(e->kV, 80.5);
    // WfsInfo_mAs without its end tag counts as absent.
    EXPECT_EQ(e->GainRatios_mAs, (std::array<double, 8>{}));
    EXPECT_EQ(e->pK_mas, 0);
    ASSERT_EQ(e->VectorCount(), 2);
    // Fewer samples than declared are fine...
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{4, 8, 12, 0, 0}));
    // ...a gain marker cut off at the end is damaged data.
    EXPECT_EQ(e->Vector(2).Size(), 0);
    EXPECT_EQ(e->Vector(2).Values(), (std::vector<double>{0}));
    // Error type 5 carries a different comment from type 6, the one reported for a damaged or
    // unchecked frame.
    EXPECT_EQ(e->ErrorType(), 5);
    EXPECT_EQ(e->ErrorString(), "Error in exposure data");
    EXPECT_EQ(e->ErrorComment(), "There was an error in the exposure data received.");
    expectKeptText(*e);
}

// The oversized stream is emptied to Size 0 and the exposure gets error type 5. Decoding still
// goes on, so the second stream keeps its six samples.
TEST_F(RecordFixture, streamWithMoreSamplesThanItsSizeIsASampleCountError) {
    const auto e = decode(readFixture("record_v600_wrong_size.txt"), ctx);
    EXPECT_TRUE(e->error());
    EXPECT_EQ(e->ErrorType(), 5);
    ASSERT_EQ(e->VectorCount(), 2);
    EXPECT_EQ(e->Vector(1).Size(), 0);
    EXPECT_EQ(e->Vector(1).Values(), (std::vector<double>{0}));
    EXPECT_EQ(e->Vector(2).Size(), 6);
    EXPECT_EQ(e->Vector(2).value(1), 8);
    EXPECT_EQ(e->Values().Count(), 1);
}
