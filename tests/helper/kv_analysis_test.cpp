#include "analysis_records.h"
#include "helper/quillon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using analysis_records::kUntouched;
using analysis_records::Record;
using analysis_records::repeat;
using analysis_records::word;

namespace {

// R/F high on an AMX4P generator: window 1. Gains 0.1, 1, 2, 8.
Record rfRecord() {
    Record r;
    r.gainRatio = "0.1;1;2;8";
    r.hvl = "2.5";
    r.factors = R"(n="1" u="1")"; // kV = b / a
    return r;
}

TEST(KvAnalysis, rfRatioWithCutOffsClampAndThreshold) {
    Record r = rfRecord();
    //            a                       b
    // 0:  100                    8000       -> 80
    // 1:  24.9 (249 x 0.1)       8000       -> 0, a below 25
    // 2:  200                    16000      -> 80, and MAX = 200
    // 3:  25                     8000       -> 320 clamps to 200, but T = 10: 0
    // 4:  26                     8000       -> 200, T = 10.4
    // 5:  50                     24         -> 0, b below 25
    // 6:  40                     8000       -> exactly 200 stays
    // 7:  1000                   100        -> last w outputs are not written, nor count in MAX
    r.channels = {{1,
                   {word(100, 1), word(249, 0), word(200, 1), word(25, 1), word(26, 1), word(50, 1),
                    word(40, 1), word(1000, 1)}},
                  {2,
                   {word(1000, 3), word(1000, 3), word(2000, 3), word(1000, 3), word(1000, 3), word(24, 1),
                    word(1000, 3), word(100, 1)}}};
    std::vector<double> out(10, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 10, r.text().c_str()), 8);
    const double expected[] = {80, 0, 80, 0, 200, 0, 200, kUntouched, kUntouched, kUntouched};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(out[i], expected[i]) << i;
}

TEST(KvAnalysis, rfQuadraticChainOfChannelsOneAndTwo) {
    Record r = rfRecord();
    r.hvl = "5";
    r.factors =
        R"(m="0.01" n="1" o="2" v="0.01" w="0.1" x="0.2" s="0.1" t="1" u="2" l="9" p="9" y="9" z="9")";
    r.channels = {{1, {word(100, 1), word(100, 1)}}, {2, {word(1000, 1), word(1000, 1)}}};
    std::vector<double> out(2, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 2, r.text().c_str()), 2);
    // X = 10; Q = 1 + 10 + 2 = 13; D = 5 - (1.69 + 1.3 + 0.2) = 1.81;
    // kV = 13 * (0.1 * 1.81^2 + 1.81 + 2) = 13 * 4.13761
    EXPECT_NEAR(out[0], 53.78893, 1e-4);
    EXPECT_EQ(out[1], kUntouched);
}

TEST(KvAnalysis, rfCubicChainOfChannelsTwoAndThree) {
    Record r = rfRecord();
    r.factors = R"(q="1" z="0.001" m="9" n="9" s="9")";
    r.channels = {{2, {word(100, 1), word(100, 1)}}, {3, {word(1000, 3), word(1000, 3)}}};
    std::vector<double> out(2, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 2, r.text().c_str()), 2);
    // X = 80 = Q; D = 2.5; kV = 80 * (1 - 2.5 * 80 * 0.001) = 64
    EXPECT_NEAR(out[0], 64, 1e-4);
}

TEST(KvAnalysis, rfWithoutFactorsGivesZeros) {
    Record r = rfRecord();
    r.factors.clear();
    r.channels = {{1, repeat(word(100, 1), 4)}, {2, repeat(word(1000, 1), 4)}};
    std::vector<double> out(4, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 4, r.text().c_str()), 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], kUntouched);
}

TEST(KvAnalysis, countBelowTheChannelsLimitsTheSamples) {
    Record r = rfRecord();
    r.channels = {{1, repeat(word(100, 1), 8)}, {2, repeat(word(1000, 3), 6)}};
    std::vector<double> out(8, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 5, r.text().c_str()), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(out[i], 80) << i;
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(out[i], kUntouched) << i;
}

// Mammography at firmware 3.2x (window 36): 40 equal samples a = 100, b = 200, so every mean is
// the sample and T = 80. S = 2;4;1;2, C2 = C3 = 1, Q = R (m10 = 1), and with HVL 0.5 the
// linear form gives kV = Q * (0.5 * 0 + 100) = 100 R.
Record mammographyRecord(const char* filter, const char* firmware) {
    Record r;
    r.sensor = "Mammography";
    r.generator.reset();
    r.anodeFilter = filter;
    r.firmware = firmware;
    r.hvl = "0.5";
    r.s = "2;4;1;2";
    r.factors = R"(C2="1" C3="1" m10="1" m22="100" m1="7")";
    r.channels = {{1, repeat(word(100, 1), 40)}, {2, repeat(word(200, 1), 40)}};
    return r;
}

double firstMammographyOutput(const Record& r, int expectedCount = 40) {
    std::vector<double> out(40, kUntouched);
    EXPECT_EQ(auxGetKV(out.data(), 40, r.text().c_str()), expectedCount);
    for (double v : out)
        EXPECT_TRUE(std::isfinite(v));
    return out[0];
}

TEST(KvAnalysis, mammographyRatioByFilterAndFirmware) {
    struct Case {
        const char* filter;
        const char* firmware;
        double kv;
    } cases[] = {
        {"W/Al", "3.21", 25},          // (S0/S1) / (b/a) = 0.5 / 2
        {"W/Al Sectra", "3.20", 25},   //
        {"W/Al Fischer", "3.22", 200}, // b S1 b / (a S0 a) = 8 -> 800, clamped
        {"W/Al", "3.19", 100},         // (S1/S0) / (b/a) = 1
        {"Mo/Mo", "3.21", 66.2089375}, // 1 - (1/2) (1/8) 5.40657
        {"Rh/Al", "2.50", 100},        // firmware below 3: no correction
    };
    for (const Case& c : cases)
        EXPECT_NEAR(firstMammographyOutput(mammographyRecord(c.filter, c.firmware)), c.kv, 1e-6)
            << c.filter << " " << c.firmware;
}

TEST(KvAnalysis, mammographyHvlForms) {
    // Q = 50 (m10 = 50, W/Al at 3.19 gives R = 1). Below 0.4: Q (1 - HVL Q 0.02); from 0.4: Q HVL 2.
    struct Case {
        const char* hvl;
        double kv;
    } cases[] = {{"0.3", 35}, {"0.4", 40}, {"0.5", 50}};
    for (const Case& c : cases) {
        Record r = mammographyRecord("W/Al", "3.19");
        r.hvl = c.hvl;
        r.factors = R"(C2="1" C3="1" m10="50" m16="0.02" m21="2")";
        EXPECT_NEAR(firstMammographyOutput(r), c.kv, 1e-4) << c.hvl;
    }
}

TEST(KvAnalysis, mammographyThresholdAndGuards) {
    // Window 8 (firmware 2.50). MAX is the largest first-channel mean (400); a mean at 25 % of it
    // gives T = 20 and 0. kV = 10 R with R = 2 / (b / a).
    Record r = mammographyRecord("Rh/Al", "2.50");
    r.factors = R"(C2="1" C3="1" m10="1" m22="10")";
    r.channels = {{1, repeat(word(100, 1), 40)}, {2, repeat(word(100, 1), 40)}};
    for (int i = 0; i < 8; ++i)
        r.channels[0].second[i] = word(400, 1);
    std::vector<double> out(40, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 40, r.text().c_str()), 40);
    EXPECT_NEAR(out[0], 80, 1e-9);
    EXPECT_NEAR(out[7], 27.5, 1e-9); // mean (400 + 7 x 100) / 8
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[31], 0);
    EXPECT_EQ(out[32], kUntouched);

    // S0, S1 or C2 of 0 or less: 0 for every sample.
    for (const char* s : {"0;4;1;2", "2;-1;1;2"}) {
        Record z = mammographyRecord("Mo/Mo", "3.21");
        z.s = s;
        EXPECT_EQ(firstMammographyOutput(z), 0) << s;
    }
    Record c2 = mammographyRecord("Mo/Mo", "3.21");
    c2.factors = R"(C3="1" m10="1" m22="100")";
    EXPECT_EQ(firstMammographyOutput(c2), 0);
}

// Divisions by zero that the chains allow end as 0 for the sample, never infinity or NaN.
TEST(KvAnalysis, zeroDivisorsGiveZeroNotInfinity) {
    Record c3 = mammographyRecord("W/Al", "3.21"); // C3 = 0: (C3 b) / (C2 a) is 0
    c3.factors = R"(C2="1" m10="1" m22="100")";
    EXPECT_EQ(firstMammographyOutput(c3), 0);
    Record s3 = mammographyRecord("Mo/Mo", "3.21"); // S3 = 0 in the correction
    s3.s = "2;4;1;0";
    EXPECT_EQ(firstMammographyOutput(s3), 0);
    // Factors at the edge of the float range overflow the chain: 0, not 200 of infinity.
    Record big = rfRecord();
    big.factors = R"(n="3e38" v="3e38" s="3e38" u="1")";
    big.channels = {{1, repeat(word(100, 1), 3)}, {2, repeat(word(1000, 3), 3)}};
    std::vector<double> out(3, kUntouched);
    ASSERT_EQ(auxGetKV(out.data(), 3, big.text().c_str()), 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(KvAnalysis, resultCodes) {
    struct Case {
        const char* what;
        Record record;
        int expected;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, Record r, int expected) {
        cases.push_back({what, std::move(r), expected});
    };
    Record base = rfRecord();
    base.channels = {{1, repeat(word(100, 1), 3)}, {2, repeat(word(1000, 3), 3)}};
    add("good", base, 3);
    Record r = base;
    r.format = "2.0";
    add("format 2.0", r, -5);
    r = base;
    r.firmware = "1.23";
    add("firmware 1.23", r, -2);
    r = base;
    r.sensor = "mAs/mA";
    add("mAs sensor", r, -4);
    r = base;
    r.gainRatio = "1;2";
    add("two gain ratios", r, -1);
    r = base;
    r.hvl.reset();
    add("no HVL", r, -100);
    r = base;
    r.hvl = "0";
    add("HVL 0", r, -100);
    r = base;
    r.channels = {{1, repeat(word(100, 1), 3)}, {3, repeat(word(100, 1), 3)}};
    add("channels 1 and 3", r, -100);
    r.channels = {{2, repeat(word(100, 1), 3)}};
    add("channel 2 alone", r, -100);
    r.channels = {{1, repeat(word(100, 1), 3)}};
    add("channel 1 alone", r, -100);
    r = mammographyRecord("Mo/Mo", "3.21");
    r.s = "2;4;1";
    add("three S numbers", r, -100);
    r.s.reset();
    add("no S", r, -100);
    r = mammographyRecord("Mo/W", "3.21");
    add("unknown anode filter", r, -4);

    for (const Case& c : cases) {
        std::vector<double> out(40, kUntouched);
        const int result = auxGetKV(out.data(), 40, c.record.text().c_str());
        EXPECT_EQ(result, c.expected) << c.what;
        if (result < 0) {
            EXPECT_EQ(out, std::vector<double>(40, kUntouched)) << c.what;
        }
    }
    double out[1] = {kUntouched};
    EXPECT_EQ(auxGetKV(nullptr, 1, base.text().c_str()), -100);
    EXPECT_EQ(auxGetKV(out, 0, base.text().c_str()), 0);
    EXPECT_EQ(auxGetKV(out, 1, nullptr), -100);
    EXPECT_EQ(out[0], kUntouched);
}

} // namespace
