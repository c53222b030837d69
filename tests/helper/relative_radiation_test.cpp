/*
 * Tests auxGetRelativeRadiation on record texts built with analysis_records::Record. The traced
 * results show how it works. It converts the samples of the first channel present with their gain
 * and finds the largest converted sample among the first n. For each window of w samples that
 * fits, it writes the mean as a percent of that largest sample, and a negative mean as 0; the last
 * w slots keep the converted samples. n is the sample count limited by the output capacity, and w
 * depends on sensor, generator and firmware.
 */
#include "analysis_records.h"
#include "helper/quillon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using analysis_records::kUntouched;
using analysis_records::Record;
using analysis_records::repeat;
using analysis_records::word;

namespace {

// Prefills the output with kUntouched, so every slot the function writes, and any it must not, can
// be seen.
std::vector<double> untouched(int n) {
    return std::vector<double>(n, kUntouched);
}

// Gain index 1 doubles, so word(5, 1) reads 10. The largest of the five samples is 40, and each of
// the four windows of one gives its sample over 40 times 100: 10 gives 25 and 20 gives 50.
TEST(RelativeRadiation, windowOfOneGivesPercentOfLargestSample) {
    Record r;
    // 10, 20, 10 (5 at gain 2), 40, -5
    r.channels = {{1, {word(10, 0), word(20, 0), word(5, 1), word(40, 0), word(5, 0, true)}}};
    auto out = untouched(100);
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 100, r.text().c_str()), 5);
    EXPECT_DOUBLE_EQ(out[0], 25);
    EXPECT_DOUBLE_EQ(out[1], 50);
    EXPECT_DOUBLE_EQ(out[2], 25);
    EXPECT_DOUBLE_EQ(out[3], 100);
    EXPECT_DOUBLE_EQ(out[4], -5); // beyond the last window: the converted sample stays
    EXPECT_EQ(out[5], kUntouched);

    // The output capacity limits n: only 0 and 1 are averaged, of the largest of three.
    out = untouched(4);
    // With n = 3 the largest is 20 rather than 40, so 10 becomes 50 and 20 becomes 100. Slot 2
    // keeps 10, and slot 3 lies past n.
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 3, r.text().c_str()), 3);
    EXPECT_DOUBLE_EQ(out[0], 50);
    EXPECT_DOUBLE_EQ(out[1], 100);
    EXPECT_DOUBLE_EQ(out[2], 10);
    EXPECT_EQ(out[3], kUntouched);
}

TEST(RelativeRadiation, averagesOverTheWindowAndDropsNegativeMeans) {
    Record r;
    r.generator = "Other";
    r.firmware = "3.18"; // R/F high, not AMX4P: window 8
    // Ten samples with a window of 8 give two windows. Eight 8s average 8, and 8 x 7 + 16 = 72
    // over 8 gives 9. The largest sample is 24, so 8 / 24 x 100 equals 8 / 0.24.
    std::vector<uint16_t> s = repeat(word(8, 0), 8);
    s.push_back(word(16, 0));
    s.push_back(word(24, 0));
    r.channels = {{1, s}};
    auto out = untouched(10);
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 10, r.text().c_str()), 10);
    EXPECT_NEAR(out[0], 8 / 0.24, 1e-9);
    EXPECT_NEAR(out[1], 9 / 0.24, 1e-9);
    EXPECT_DOUBLE_EQ(out[2], 8);
    EXPECT_DOUBLE_EQ(out[9], 24);

    // Windows whose mean is negative give 0.
    r.channels = {{1, {word(30, 0, true), word(10, 0), word(10, 0, true), word(20, 0)}}};
    r.generator = "AMX4P";
    out = untouched(4);
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 4, r.text().c_str()), 4);
    EXPECT_DOUBLE_EQ(out[0], 0);
    EXPECT_DOUBLE_EQ(out[1], 50);
    EXPECT_DOUBLE_EQ(out[2], 0);
    EXPECT_DOUBLE_EQ(out[3], 20);
}

TEST(RelativeRadiation, gainTableAndChannelChoice) {
    Record r;
    r.gainRatio = "0.5;2;4;8;99"; // only four are used; index 4 is 1, 5..15 are 0
    // The first channel present is used: channel 2 here, channel 3 is ignored.
    r.channels = {{3, {word(1, 0), word(1, 0)}},
                  {2, {word(100, 0), word(100, 4), word(100, 9), word(100, 2), word(5, 0, true)}}};
    auto out = untouched(5);
    // The window is 1 again, so the first four slots are percentages of 400 and the last keeps
    // -2.5.
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 5, r.text().c_str()), 5);
    // Converted: 50, 100, 0, 400, -2.5; largest 400.
    EXPECT_DOUBLE_EQ(out[0], 12.5);
    EXPECT_DOUBLE_EQ(out[1], 25);
    EXPECT_DOUBLE_EQ(out[2], 0);
    EXPECT_DOUBLE_EQ(out[3], 100);
    EXPECT_DOUBLE_EQ(out[4], -2.5);
}

// Averaging window by sensor, generator and firmware: 40 equal samples, each averaged one
// reads 100 and the last w stay raw.
TEST(RelativeRadiation, averagingWindowTable) {
    // On an R/F high sensor, AMX4P gives a window of 1 whatever the firmware, while another
    // generator gives 4 at 3.17 and 8 at 3.18 and 4.00. R/F low gives 36 with AMX4P and 10 with
    // another generator at 3.10. Mammography gives 36 at 3.18 and 8 at 2.99.
    struct Case {
        const char* sensor;
        const char* generator;
        const char* firmware;
        int window;
    } cases[] = {
        {"R/F high", "AMX4P", "4.10", 1}, {"R/F high", "AMX4P", "2.00", 1}, {"R/F high", "X", "3.18", 8},
        {"R/F high", "X", "3.17", 4},     {"R/F high", "X", "4.00", 8},     {"R/F low", "AMX4P", "3.18", 36},
        {"R/F low", "X", "3.10", 10},     {"Mammography", "X", "3.18", 36}, {"Mammography", "X", "2.99", 8}};
    // Mo/Mo is set for every case so the mammography rows pass the anode filter check. With all
    // samples equal, each window mean equals the largest sample and reads exactly 100.
    for (const Case& c : cases) {
        Record r;
        r.sensor = c.sensor;
        r.generator = c.generator;
        r.firmware = c.firmware;
        r.anodeFilter = "Mo/Mo";
        r.channels = {{1, repeat(word(50, 0), 40)}};
        auto out = untouched(40);
        ASSERT_EQ(auxGetRelativeRadiation(out.data(), 40, r.text().c_str()), 40) << c.sensor << c.firmware;
        int averaged = 0;
        for (double v : out)
            averaged += v == 100;
        EXPECT_EQ(40 - averaged, c.window) << c.sensor << " " << c.generator << " " << c.firmware;
    }
}

// Every code, with the output left untouched.
TEST(RelativeRadiation, resultCodes) {
    // Every case starts from two samples on channel 1, so success returns 2.
    auto with = [](auto change) {
        Record r;
        r.channels = {{1, {word(1, 0), word(2, 0)}}};
        change(r);
        return r.text();
    };
    // Format 2.0 gives -5 while 1.9 passes. Firmware 1.23 or lower gives -2 even with no format,
    // and 1.24 passes. A missing or one-number format, unreadable firmware, or a missing root
    // element or end tag gives -100. An mAs or missing sensor, or a rejected mammography anode
    // filter (matching is case-sensitive), gives -4. Fewer than four gain ratios, or none, gives
    // -1, and no channel gives -101.
    struct Case {
        const char* what;
        std::string record;
        int expected;
    } cases[] = {
        {"format 2.0", with([](Record& r) { r.format = "2.0"; }), -5},
        {"format 1.9", with([](Record& r) { r.format = "1.9"; }), 2},
        {"firmware 1.23", with([](Record& r) { r.firmware = "1.23"; }), -2},
        {"firmware 0.99", with([](Record& r) { r.firmware = "0.99"; }), -2},
        {"firmware 1.23, no format", with([](Record& r) { r.firmware = "1.23", r.format.reset(); }), -2},
        {"firmware 1.24", with([](Record& r) { r.firmware = "1.24"; }), 2},
        {"no format", with([](Record& r) { r.format.reset(); }), -100},
        {"format of one number", with([](Record& r) { r.format = "1"; }), -100},
        {"firmware unreadable", with([](Record& r) { r.firmware = "v4.1"; }), -100},
        {"no firmware, format 2.0", with([](Record& r) { r.firmware.reset(), r.format = "2.0"; }), -5},
        {"no root element", "<Tavox TavoFormat=\"1.0\"/>", -100},
        {"root without end tag", with([](Record&) {}).substr(0, with([](Record&) {}).find("</Tavo>")), -100},
        {"mAs sensor", with([](Record& r) { r.sensor = "mAs/mA"; }), -4},
        {"no sensor", with([](Record& r) { r.sensor.reset(); }), -4},
        {"unknown anode filter", with([](Record& r) { r.sensor = "Mammography", r.anodeFilter = "W/Mo"; }),
         -4},
        {"anode filter case", with([](Record& r) { r.sensor = "Mammography", r.anodeFilter = "mo/mo"; }), -4},
        {"accepted anode filter",
         with([](Record& r) { r.sensor = "Mammography", r.anodeFilter = "Mo/Mo No Pad"; }), 2},
        {"three gain ratios", with([](Record& r) { r.gainRatio = "1;2;4"; }), -1},
        {"no gain ratio", with([](Record& r) { r.gainRatio.reset(); }), -1},
        {"no channel", with([](Record& r) { r.channels.clear(); }), -101},
    };
    for (const Case& c : cases) {
        auto out = untouched(8);
        const int result = auxGetRelativeRadiation(out.data(), 8, c.record.c_str());
        EXPECT_EQ(result, c.expected) << c.what;
        // A negative code must leave all eight slots untouched.
        if (result < 0) {
            EXPECT_EQ(out, untouched(8)) << c.what;
        }
    }
    const std::string good = with([](Record&) {});
    auto out = untouched(2);
    // A null output gives -100 even with capacity 0. A zero or negative capacity with a real
    // output returns 0 before the text is looked at, even when the text is null.
    EXPECT_EQ(auxGetRelativeRadiation(nullptr, 2, good.c_str()), -100);
    EXPECT_EQ(auxGetRelativeRadiation(nullptr, 0, good.c_str()), -100);
    EXPECT_EQ(auxGetRelativeRadiation(out.data(), 0, good.c_str()), 0);
    EXPECT_EQ(auxGetRelativeRadiation(out.data(), -3, nullptr), 0);
    EXPECT_EQ(auxGetRelativeRadiation(out.data(), 2, nullptr), -100);
    EXPECT_EQ(out, untouched(2));
}

TEST(RelativeRadiation, hostileSizesStayWithinTheOutput) {
    Record r;
    std::string text = r.text();
    // A Size far beyond the payload: n is the output capacity, the missing samples read 0.
    text.insert(text.find("</Tavo>"),
                R"(<DataArray Type="Tavo_WaveformData_Channel1" Size="99999999999">0064</DataArray>)");
    auto out = untouched(5);
    // The one payload sample 0064 reads 100 and is the largest, so slot 0 is 100 and the
    // zero-filled rest give 0. A capacity of 4 on a five-slot vector shows that nothing is written
    // past n.
    ASSERT_EQ(auxGetRelativeRadiation(out.data(), 4, text.c_str()), 4);
    EXPECT_DOUBLE_EQ(out[0], 100);
    EXPECT_DOUBLE_EQ(out[3], 0);
    EXPECT_EQ(out[4], kUntouched);
    // A negative Size counts as no channel.
    Record neg;
    std::string t2 = neg.text();
    t2.insert(t2.find("</Tavo>"),
              R"(<DataArray Type="Tavo_WaveformData_Channel1" Size="-4">0064</DataArray>)");
    EXPECT_EQ(auxGetRelativeRadiation(out.data(), 4, t2.c_str()), -101);
}

} // namespace
