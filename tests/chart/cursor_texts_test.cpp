// The cursor texts: times of rows, read-outs by sensor and curves, the mean line, the difference.
#include "chart/cursor_texts.h"

#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DecimalPoint : ::testing::Test {
    void SetUp() override { vb::setDecimalSeparator('.'); }
    void TearDown() override { vb::setDecimalSeparator('.'); }
};

TEST_F(DecimalPoint, timeOfARowFollowsTheViewsRowMapping) {
    struct Case {
        int32_t row;
        bool zoomed;
        int32_t start, lead;
        double trig, kvp;
        const char* shown;
    } cases[] = {
        {99, false, 0, 90, 0, 0, "1"},     // the ninth sample: 1 ms
        {90, false, 0, 90, 0, 0, "0"},     // the row before the first sample
        {45, false, 0, 90, 0, 0, "-5"},    // a leading row
        {1, true, 90, 90, 0, 0, "10"},     // (90 + 1) / 9 = 10.1
        {99, false, 0, 90, 5, 10, "16"},   // the record's delays are added
        {460, false, 0, 450, 0, 0, "1"},   // the mAs probe's 450 leading rows
        {9, true, 180, 450, 2.5, 0, "24"}, // (180 + 9) / 9 + 2.5 = 23.5, halves away from zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::Format(cursorTime(c.row, c.zoomed, c.start, c.lead, c.trig, c.kvp), "0"), c.shown)
            << c.row << (c.zoomed ? " zoomed" : "");
}

TEST_F(DecimalPoint, readoutBySensorAndCurves) {
    const CurveChoice kvRad{true, true, false}, radmA{true, false, true}, kvmA{false, true, true};
    struct Case {
        char letter;
        int32_t sensor;
        CurveChoice curves;
        double s1, s2, t;
        const char* text; // nullptr: nothing drawn
    } cases[] = {
        {'A', 0, kvRad, 62.84, 81.04, 12.6, "A: 81.0kV  62.8%  13ms"},
        {'B', 1, kvRad, 0, 0, -5, "B: 0.0kV  0.0%  -5ms"},
        {'A', 2, radmA, 62.84, 248.55, 0.4, "A: 248.6mA  62.8%  0ms"},
        {'B', 0, kvmA, 248.55, 81.04, 1, "B: 81.0kV  248.6mA  1ms"},
        {'A', 0, {true, true, true}, 1, 2, 3, "A: 2.0kV  1.0%  3ms"}, // kV and radiation whatever mA says
        {'A', 3, kvRad, 199.5, 0, 10, "A: 200mA  10ms"},              // mAs probe: whole milliamperes
        {'B', 3, kvmA, 0.4, 0, 10.1, "B: 0mA  10ms"},
        {'A', 11, kvRad, 1, 2, 3, nullptr},
        // No row of its own: the sensors only the diagnostic view shows, and radiation sensors
        // with no pair of curves chosen.
        {'A', 4, kvRad, 1, 2, 3, nullptr},
        {'B', 7, kvmA, 1, 2, 3, nullptr},
        {'A', 10, radmA, 1, 2, 3, nullptr},
        {'A', 0, {false, false, false}, 1, 2, 3, nullptr},
        {'B', 1, {true, false, false}, 1, 2, 3, nullptr},
        {'A', 2, {false, false, true}, 1, 2, 3, nullptr},
        {'A', 0, kvRad, 1, 2, HUGE_VAL, "A: 2.0kV  1.0%  0ms"}, // delays summed past any number
    };
    for (const Case& c : cases) {
        const auto t = cursorReadout(c.letter, c.sensor, c.curves, c.s1, c.s2, c.t);
        if (c.text == nullptr)
            EXPECT_FALSE(t.has_value()) << c.sensor;
        else
            EXPECT_EQ(t.value_or("(none)"), c.text) << c.sensor;
    }
    vb::setDecimalSeparator(',');
    EXPECT_EQ(cursorReadout('A', 0, kvRad, 62.84, 81.04, 12.6), "A: 81,0kV  62,8%  13ms");
}

TEST_F(DecimalPoint, meanLineOverTheRowsBetweenTheCursors) {
    WaveMatrix three(200, 3), two(200, 2), probe(600, 1);
    for (int32_t r = 1; r <= 200; ++r) {
        three.cell(r, 1) = r;          // radiation
        three.cell(r, 2) = 80 + r % 2; // kV
        three.cell(r, 3) = 250.04;     // mA
        two.cell(r, 1) = three.cell(r, 1);
        two.cell(r, 2) = three.cell(r, 2);
    }
    for (int32_t r = 1; r <= 600; ++r)
        probe.cell(r, 1) = r < 460 ? 0 : 199.96;

    // One row: the means are that row's values.
    EXPECT_EQ(meanLine(0, three, 100, 100, false, 0, 90), " 80.0kV  100.0%   250.0mA  ");
    // Rows 100 to 103: radiation 101.5, kV half 80 half 81.
    EXPECT_EQ(meanLine(1, three, 100, 103, false, 0, 90), " 80.5kV  101.5%   250.0mA  ");
    // Zoomed: chart rows 1 and 2 are matrix rows ZoomStart + LeadRows + 1 and + 2.
    EXPECT_EQ(meanLine(2, three, 1, 2, true, 10, 90), " 80.5kV  101.5%   250.0mA  ");
    // The relative curves have no mA column: the line ends after the radiation.
    EXPECT_EQ(meanLine(0, two, 100, 100, false, 0, 90), " 80.0kV  100.0%   ");
    // The mAs probe: one decimal and "mA" at the very end.
    EXPECT_EQ(meanLine(3, probe, 470, 480, false, 0, 450), " 200.0mA");
    EXPECT_EQ(meanLine(3, probe, 450, 469, false, 0, 450), " 100.0mA"); // 99.98
    EXPECT_EQ(meanLine(11, three, 1, 2, false, 0, 90), "");
    EXPECT_EQ(meanLine(5, three, 1, 2, false, 0, 90), "");
}

TEST_F(DecimalPoint, timeDifferenceWithoutDecimals) {
    EXPECT_EQ(timeDifference(10, 12.6), "dt 3ms");
    EXPECT_EQ(timeDifference(12.6, 10), "dt 3ms");
    EXPECT_EQ(timeDifference(-5, -5), "dt 0ms");
}

} // namespace
