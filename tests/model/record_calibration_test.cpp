// The calibration blocks WfsInfo and WfsInfo_mAs of the v450 and v600 layouts.
#include "model/context.h"
#include "model/exposure.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

#include <limits>

using recordbuilder::decode;
using recordbuilder::floatBytes;
using recordbuilder::modern;
using recordbuilder::valueElement;
using recordbuilder::wfsInfo;
using recordbuilder::wfsInfoMas;

namespace {

// Eight floats make 32 bytes. The first four fill S and the next four fill GainRatios[0..3]. The
// tests then expect GainRatios[4] to read 1 while entries 5 to 7 stay 0.
const std::string kCommon = floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, 2, 4, 8}); // S, gain ratios 0..3
// Four floats placed at bytes 32 to 47 of a WfsInfo payload. They come back in C. Bytes 48 to 51
// then hold the block's kV float.
const std::string kC = floatBytes({10, 20, 30, 40});

// R/F v450 tail from byte 52: kV limits 80, 120, 40, 150 (limits 1, 2, 0, 3), then three rows
// written coefficient 2, 1, 0.
std::string v450Rows() {
    // The limit bytes come back sorted as kVLimits {40, 80, 120, 150}. Each row of three floats is
    // stored highest coefficient first, and K receives it lowest first with K[3] left 0. The
    // middle row 1.32, 1.31, 1.30 therefore gives K {1.30, 1.31, 1.32, 0}.
    return std::string("\x50\x78\x28\x96", 4) +
           floatBytes({0.32f, 0.31f, 0.30f, 1.32f, 1.31f, 1.30f, 2.32f, 2.31f, 2.30f});
}

// Each test builds one record around a single WfsInfo block and checks which calibration fields
// the decoder fills from it.
class RecordCalibration : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    // The firmware string picks the layout: 5.x reads as v450 and 6.x as v600. The kV value
    // element gives the measured kV, which stays in place unless the block carries a positive kV
    // of its own.
    std::shared_ptr<clsExposure> rf(const std::string& firmware, const std::string& payload,
                                    const std::string& kv = "100") {
        return decode(
            modern(firmware, "R/F high").add(valueElement("kV", "kV", kv)).add(wfsInfo(payload)).build(),
            ctx);
    }
    ProgramContext ctx;
};

} // namespace

// One byte short of the common part leaves S and GainRatios all zero and KRow at 0. At exactly 32
// bytes KRow becomes -1, meaning the block was read but no row was chosen.
TEST_F(RecordCalibration, commonPartNeedsThirtyTwoBytes) {
    const auto short31 = rf("6.10", kCommon.substr(0, 31));
    EXPECT_EQ(short31->S, (std::array<double, 4>{}));
    EXPECT_EQ(short31->GainRatios, (std::array<double, 8>{}));
    EXPECT_EQ(short31->KRow, 0);

    const auto exact32 = rf("6.10", kCommon);
    EXPECT_EQ(exact32->S, (std::array<double, 4>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(exact32->GainRatios, (std::array<double, 8>{1, 2, 4, 8, 1, 0, 0, 0}));
    EXPECT_EQ(exact32->C, (std::array<double, 4>{})); // too short for C
    EXPECT_EQ(exact32->KRow, -1);
    EXPECT_EQ(exact32->S0(), 0.5);
    EXPECT_EQ(exact32->S3(), 3.5);
    EXPECT_EQ(exact32->mmS(2), 2.5);
}

// Zero and negative block kV both leave the measured 100 in kV and wfKV. C is still read from the
// same payload, so only the kV replacement depends on the sign.
TEST_F(RecordCalibration, rfKvFromTheBlockOnlyWhenPositive) {
    for (float kv : {0.0f, -5.0f}) {
        const auto e = rf("6.10", kCommon + kC + floatBytes({kv}));
        EXPECT_EQ(e->kV, 100);
        EXPECT_EQ(e->wfKV, 100);
        EXPECT_EQ(e->C, (std::array<double, 4>{10, 20, 30, 40}));
    }
    const auto e = rf("6.10", kCommon + kC + floatBytes({77}));
    EXPECT_EQ(e->kV, 77);
    EXPECT_EQ(e->wfKV, 77);
}

// The row is the interval of the sorted limits that holds the kV. 50 lies between 40 and 80 and
// gives row 0, 100 gives row 1, and 150 sits on the top limit and still gives row 2. Below 40 or
// above 150 gives KRow -1 and an all-zero K.
TEST_F(RecordCalibration, v450RowChoiceByKv) {
    const struct {
        const char* kv;
        int32_t row;
        std::array<double, 4> k;
    } cases[] = {
        {"100", 1, {1.30f, 1.31f, 1.32f, 0}},
        {"150", 2, {2.30f, 2.31f, 2.32f, 0}},
        {"50", 0, {0.30f, 0.31f, 0.32f, 0}},
        {"30", -1, {0, 0, 0, 0}},
        {"160", -1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kv);
        // The payload is 32 + 16 + 4 + 4 + 36 = 92 bytes, which is enough for the limits and all
        // three rows.
        const auto e = rf("5.50", kCommon + kC + floatBytes({0}) + v450Rows(), c.kv);
        EXPECT_EQ(e->kVLimits, (std::array<double, 4>{40, 80, 120, 150}));
        EXPECT_EQ(e->KRow, c.row);
        EXPECT_EQ(e->K, c.k);
    }
}

TEST_F(RecordCalibration, v450ShortRfPayloadCarriesOneCoefficientSet) {
    // The payload is 91 bytes, one short of the rows. Only bytes 52 to 63 are used, as a single
    // set read in reverse: 3, 2, 1 becomes K {1, 2, 3, 0}. No limits are read and no row is
    // chosen.
    const std::string full = kCommon + kC + floatBytes({0, 3, 2, 1}) + std::string(91 - 64, '\0');
    const auto e = rf("5.50", full);
    EXPECT_EQ(e->K, (std::array<double, 4>{1, 2, 3, 0}));
    EXPECT_EQ(e->kVLimits, (std::array<double, 4>{}));
    EXPECT_EQ(e->KRow, -1);
}

TEST_F(RecordCalibration, v600RfPayloadFillsTwoRowsWithoutChoice) {
    // The layout is 52 bytes, 8 skipped bytes, three floats, 8 skipped bytes, and three more
    // floats. Each group of three goes down one column of KRows (1.1, 1.2, 1.3 into
    // KRows[0..2][0]), and column 2 stays zero.
    const std::string payload = kCommon + kC + floatBytes({0}) + std::string(8, '\x11') +
                                floatBytes({1.1f, 1.2f, 1.3f}) + std::string(8, '\x22') +
                                floatBytes({2.1f, 2.2f, 2.3f});
    ASSERT_EQ(payload.size(), 92u);
    const auto e = rf("6.10", payload);
    EXPECT_EQ(e->KRows[0][0], 1.1f);
    EXPECT_EQ(e->KRows[2][0], 1.3f);
    EXPECT_EQ(e->KRows[1][1], 2.2f);
    EXPECT_EQ(e->KRows[0][2], 0.0f);
    EXPECT_EQ(e->kVLimits, (std::array<double, 4>{}));
    EXPECT_EQ(e->KRow, -1);
    EXPECT_EQ(e->K, (std::array<double, 4>{}));
    // The v450 tail read by v600 gives neither rows nor a choice.
    const auto v450Tail = rf("6.10", kCommon + kC + floatBytes({0}) + v450Rows());
    EXPECT_EQ(v450Tail->kVLimits, (std::array<double, 4>{}));
}

TEST_F(RecordCalibration, earlyMammographyCoefficientsByAnodeFilter) {
    const std::string payload = kCommon + kC + floatBytes({0.75f, 3, 2, 1, 0.5f});
    auto mammo = [&](const std::string& firmware, const std::string& filter, const std::string& p) {
        return decode(modern(firmware, "Mammography").attr("AnodeFilter", filter).add(wfsInfo(p)).build(),
                      ctx);
    };
    const auto paddle = mammo("5.10", "Mo/Rh Paddle", payload);
    EXPECT_EQ(paddle->mmCoef[1], 0.75);
    EXPECT_EQ(paddle->K, (std::array<double, 4>{0.5, 1, 2, 3}));

    const auto wal = mammo("5.10", "W/Al", payload);
    EXPECT_EQ(wal->mmCoef[1], 0);
    EXPECT_EQ(wal->K, (std::array<double, 4>{1, 2, 3, 0.75}));

    const auto other = mammo("5.10", "Mo/Mo", payload);
    EXPECT_EQ(other->K, (std::array<double, 4>{}));

    // At firmware 5.18 the early set is no longer read, though C from the common part still is.
    const auto later = mammo("5.18", "Mo/Rh Paddle", payload);
    EXPECT_EQ(later->C, (std::array<double, 4>{10, 20, 30, 40}));
    EXPECT_EQ(later->K, (std::array<double, 4>{}));
    EXPECT_EQ(later->mmCoef[1], 0);

    // A payload too short for the whole set leaves it alone.
    const auto cut = mammo("5.10", "Mo/Rh Paddle", payload.substr(0, 60));
    EXPECT_EQ(cut->K, (std::array<double, 4>{}));
    EXPECT_EQ(cut->mmCoef[1], 0);
    EXPECT_EQ(cut->C, (std::array<double, 4>{10, 20, 30, 40}));
}

// WfsInfo gives pK_mas from bytes 32 to 35. WfsInfo_mAs holds gain ratios at bytes 16 to 31 and
// pK_mas at 32 to 35, so its 36 bytes are the minimum. When both blocks are present, the
// WfsInfo_mAs value replaces WfsInfo's.
TEST_F(RecordCalibration, masBlocks) {
    const std::string info = kCommon + floatBytes({0.5f});
    const std::string masInfo = std::string(16, '\0') + floatBytes({1, 3, 9, 27, 0.25f});
    auto mas = [&](std::vector<std::string> elements) {
        auto r = modern("6.10", "mAs/mA");
        for (auto& el : elements)
            r.add(el);
        return decode(r.build(), ctx);
    };
    EXPECT_EQ(mas({wfsInfo(info)})->pK_mas, 0.5);
    const auto both = mas({wfsInfo(info), wfsInfoMas(masInfo)});
    EXPECT_EQ(both->pK_mas, 0.25);
    EXPECT_EQ(both->GainRatios_mAs, (std::array<double, 8>{1, 3, 9, 27, 1, 0, 0, 0}));
    EXPECT_EQ(both->ExpGainRatio_mAs(3), 27);

    // Only the first DataStruct is looked at for WfsInfo; WfsInfo_mAs is found anywhere.
    const auto masFirst = mas({wfsInfoMas(masInfo), wfsInfo(info)});
    EXPECT_EQ(masFirst->GainRatios, (std::array<double, 8>{}));
    EXPECT_EQ(masFirst->pK_mas, 0.25);

    // Too short, or written differently: ignored.
    EXPECT_EQ(mas({wfsInfoMas(masInfo.substr(0, 35))})->pK_mas, 0);
    // Here the V attribute comes before Type, and that ordering alone makes the block ignored.
    EXPECT_EQ(
        mas({"<DataStruct V=\"1.0\" Type=\"WfsInfo_mAs\">" + recordbuilder::hexOf(masInfo) + "</DataStruct>"})
            ->pK_mas,
        0);
    // Without its end tag the block counts as absent and decoding goes on.
    const auto open = mas({"<DataStruct Type=\"WfsInfo_mAs\" V=\"1.0\">" + recordbuilder::hexOf(masInfo),
                           recordbuilder::dataStream("WfsS1_mAs", 1, "\x01")});
    EXPECT_FALSE(open->error());
    EXPECT_EQ(open->pK_mas, 0);
    EXPECT_EQ(open->VectorCount(), 1);
}

// A non-finite float among the gain ratios turns the exposure into error type 6 rather than
// storing the value. Building the settings text afterwards must still not throw.
TEST_F(RecordCalibration, infiniteOrNanFloatIsDamagedData) {
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        const std::string payload = floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, bad, 4, 8});
        const auto e = rf("6.10", payload);
        EXPECT_EQ(e->ErrorType(), 6);
        EXPECT_EQ(e->ErrorString(), "Error in exposure data");
        EXPECT_NO_THROW((void)e->SettingsStr(true, ";"));
    }
}
