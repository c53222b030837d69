// Curves of decoded records: the fixture records give sane curves under every operation and the
// callers' arguments, and a built R/F record anchors its kV curve at the instrument's reading.
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "model/waveform_exposure.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include "waveform_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace recordbuilder;
using namespace wfcase;

namespace {

class WaveformRecords : public ::testing::Test {
  protected:
    void SetUp() override { vb::setDecimalSeparator('.'); }
    ProgramContext ctx;
};

// kV within its clamp, current not negative, nothing that is not a number.
void expectSane(const WaveMatrix& m, const std::string& what) {
    ASSERT_GE(m.rows(), 1) << what;
    EXPECT_TRUE(allFinite(m)) << what;
    for (int32_t r = 1; r <= m.rows(); ++r) {
        if (m.cols() >= 2) {
            EXPECT_GE(m.at(r, 2), 0) << what << " row " << r;
            EXPECT_LE(m.at(r, 2), 200) << what << " row " << r;
        }
        if (m.cols() == 3) {
            EXPECT_GE(m.at(r, 3), 0) << what << " row " << r;
        }
    }
}

} // namespace

TEST_F(WaveformRecords, fixtureRecordsGiveSaneCurves) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MIRELON_TEST_DATA)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("record_") || entry.path().extension() != ".txt") continue;
        ++files;
        const auto e = decode(readFixture(name), ctx);
        WaveMatrix m;
        // The chart's and the spreadsheet export's arguments.
        for (int32_t Filter : {0, 1}) {
            const int32_t lead = e->ExpSensor == 3 ? 450 : 90;
            ASSERT_NO_THROW(CalculateVectorsAbs(*e, m, lead, lead, Filter)) << name;
            expectSane(m, name + " abs chart");
            ASSERT_NO_THROW(CalculateVectorsAbs(*e, m, 0, 1, Filter)) << name;
            expectSane(m, name + " abs sheet");
        }
        ASSERT_NO_THROW(CalculateVectors(*e, m, 90, 90)) << name;
        EXPECT_TRUE(allFinite(m)) << name;
        ASSERT_NO_THROW(CalculateVectorsGainS(*e, m, 0, e->ExpSensor == 3 ? 90 : 450)) << name;
        EXPECT_TRUE(allFinite(m)) << name;
    }
    EXPECT_GT(files, 0);
}

// v600 R/F record, reference 80 kV: rows 0 and 1 of the coefficients are 80 - g/4 + g x^2 with
// g = 30 and 60; with equal channel means and S(1) = S(2), C(1) = C(2), every row's weighted
// ratio equals S(2)/S(1), so every gated row reads the reference kV.
TEST_F(WaveformRecords, rfRecordAnchorsKvAtTheReference) {
    std::string info = floatBytes({0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 80});
    info += std::string(8, '\0');
    info += floatBytes({80 - 30 / 4.0f, 0, 30});
    info += std::string(8, '\0');
    info += floatBytes({80 - 60 / 4.0f, 0, 60});
    ASSERT_EQ(info.size(), 92u);
    const std::vector<StreamItem> samples(300, StreamItem{50}); // 50 x 4 x ratio 1 = 200
    const std::string rec = modern("6.10", "R/F high")
                                .add(valueElement("kV", "kV", "80"))
                                .add(wfsInfo(info))
                                .add(dataStream("WfsS1", 300, streamBytes(samples)))
                                .add(dataStream("WfsS2", 300, streamBytes(samples)))
                                .build();
    const auto e = decode(rec, ctx);
    ASSERT_FALSE(e->error()) << e->ErrorString();
    ASSERT_EQ(e->kV, 80);
    WaveMatrix m;
    CalculateVectorsAbs(*e, m, 90, 90, 0);
    // n = 300 (the last sample is the decoder's 0), window 8: rows 91 .. 382.
    ASSERT_EQ(m.rows(), 300 + 90 + 90 - 300 % 90 + 1);
    EXPECT_EQ(m.at(90, 1), 0);
    EXPECT_DOUBLE_EQ(m.at(91, 1), 80);
    EXPECT_NEAR(m.at(91, 2), 80, 1e-3);
    EXPECT_NEAR(m.at(382, 2), 80, 1e-3);
    EXPECT_EQ(m.at(383, 1), 0);
    EXPECT_TRUE(e->kvInRange); // 292 good rows
    EXPECT_EQ(e->S1Index, 1);
    EXPECT_EQ(e->S2Index, 2);
    WaveMatrix viaMember;
    e->CalculateVectorsAbs(viaMember, 90, 90, 0);
    EXPECT_EQ(viaMember, m);

    // A later failure replaces the curves and clears the flag.
    auto empty = decode(modern("6.10", "R/F high").add(wfsInfo(info)).build(), ctx);
    CalculateVectorsAbs(*empty, m, 90, 90, 0);
    EXPECT_TRUE(isFailure(m, 2));
    EXPECT_FALSE(empty->kvInRange);
}

// Samples replaced after decoding (Values keeps the old gain indexes) are still computed; the
// gain indexes the vector does not hold read as 0.
TEST_F(WaveformRecords, vectorWithMoreSamplesThanGainIndexes) {
    clsExposure e;
    e.ExpSensor = 1;
    e.ExpTavoFirmwareMajor = 1;
    for (int32_t type : {0, 1}) {
        auto v = std::make_shared<clsVector>();
        v->DataType = type;
        v->Exposure = &e;
        v->Size(2);
        v->Values(std::vector<double>(41, type == 0 ? 200.0 : 300.0));
        e.AddVector(v);
    }
    WaveMatrix m;
    ASSERT_NO_THROW(CalculateVectorsGainS(e, m));
    EXPECT_EQ(m.rows(), 40 + 40 % 1 + 1);
    EXPECT_EQ(m.at(40, 2), 300);
    EXPECT_EQ(m.at(40, 3), 0);
    CalculateVectors(e, m);
    EXPECT_EQ(m.at(1, 2), 1.5);
}
