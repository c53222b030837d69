// The exposure navigator's rules: status panels, the number box, arrows and keys.
#include "app/navigation.h"
#include "app/status_panels.h"

#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"

#include <gtest/gtest.h>

namespace {

// The fixture builds exposures straight into log.data. The shared_ptr stored there keeps each one
// alive, so the reference add returns stays valid for the whole test. Every exposure gets the same
// serials and date and time stamp, so only the number and the sensor vary.
struct StatusFixture : ::testing::Test {
    ProgramContext ctx;
    clsData log{ctx};

    clsExposure& add(int32_t number, int32_t sensorCode = sensor::RfHigh) {
        auto e = std::make_shared<clsExposure>();
        e->ExpNumber = number;
        e->ExpSensor = sensorCode;
        e->ExpTavoSerial = 12345;
        e->ExpEdSerial = 67890;
        e->ExpDate = vb::DateSerial(2026, 3, 7);
        e->ExpTime = vb::TimeSerial(9, 5, 3);
        log.data.push_back(e);
        return *e;
    }
};

// With no exposures, each panel keeps only its label, the number box is empty and both arrows are
// inactive.
TEST_F(StatusFixture, emptyLog_showsTheLabelsAloneAndGreyArrows) {
    const ExposureStatus s = exposureStatus(log);
    EXPECT_EQ(s,
              (ExposureStatus{"Exposure number: ", "Serial number: ", "Exposure date: ", "", false, false}));
}

TEST_F(StatusFixture, selectedExposureFillsThePanelsAndArrows) {
    for (int32_t n : {17, 18, 19})
        add(n);
    struct Case {
        int32_t selected;
        std::string number, box;
        bool back, forward;
    };
    // The selection is 1-based. Back is active only above 1, and forward only below the count.
    const Case cases[] = {
        {1, "17", "1 of 3", false, true},
        {2, "18", "2 of 3", true, true},
        {3, "19", "3 of 3", true, false},
    };
    for (const Case& c : cases) {
        log.ExpSelected(c.selected);
        const ExposureStatus s = exposureStatus(log);
        EXPECT_EQ(s.panel2, "Exposure number: " + c.number);
        EXPECT_EQ(s.panel3, "Serial number: 12345 / 67890");
        EXPECT_EQ(s.panel4, "Exposure date: 2026-03-07  09:05:03");
        EXPECT_EQ(s.numberBox, c.box);
        EXPECT_EQ(s.backActive, c.back) << c.selected;
        EXPECT_EQ(s.forwardActive, c.forward) << c.selected;
    }
}

TEST_F(StatusFixture, oneExposure_bothArrowsGrey) {
    add(5);
    log.ExpSelected(1);
    const ExposureStatus s = exposureStatus(log);
    EXPECT_EQ(s.numberBox, "1 of 1");
    EXPECT_FALSE(s.backActive);
    EXPECT_FALSE(s.forwardActive);
}

// For light sensors, panel2 shows a reading number instead of ExpNumber. The first exposure has
// only ValueIndexSelect set to 2. The second has only a parsed value whose Index is 4. The third
// has neither and shows an empty number.
TEST_F(StatusFixture, lightExposure_showsItsReadingNumber) {
    clsExposure& reading = add(48, sensor::Light);
    reading.ValueIndexSelect = 2;
    clsExposure& whole = add(49, sensor::Light);
    auto v = std::make_shared<clsValue>();
    v->ParseTo("<Value Type=\"Illuminance\" Unit=\"lx\" Index=\"4\">1</Value>", whole);
    whole.Values().Add(v);
    add(50, sensor::Light); // no readings at all
    const std::string expected[] = {"2", "4", ""};
    for (int32_t i = 1; i <= 3; ++i) {
        log.ExpSelected(i);
        EXPECT_EQ(exposureStatus(log).panel2, "Exposure number: " + expected[i - 1]) << i;
    }
}

// ExpDate and ExpTime also accept strings. Such text is shown exactly as stored, even when it is
// not a valid stamp, with two spaces between date and time.
TEST_F(StatusFixture, stampsReadFromALogFileShowAsTheirText) {
    clsExposure& e = add(1);
    e.ExpDate = std::string("2025-12-01");
    e.ExpTime = std::string("not a time");
    log.ExpSelected(1);
    EXPECT_EQ(exposureStatus(log).panel4, "Exposure date: 2025-12-01  not a time");
}

// A selection past the end of the log is not clamped. It yields empty panels rather than an error.
TEST_F(StatusFixture, aSelectionBeyondTheLogShowsNoExposure) {
    add(1);
    log.ExpSelected(2); // left behind by a removal
    EXPECT_EQ(exposureStatus(log).panel2, "Exposure number: ");
}

TEST(Navigation, typedNumbers) {
    struct Case {
        std::string text;
        int32_t selected, count, result;
    };
    // Each case lists typed text, the current selection, the exposure count and the expected
    // result. Blanks and an " of N" tail are ignored. Anything outside 1..count, any non-number
    // and any overflowing number keeps the current selection. Decimals round half to even, so 6.5
    // gives 6 and 7.5 gives 8. With an empty log the result is 0.
    const Case cases[] = {
        {"7", 3, 12, 7},   {" 7 of 12", 3, 12, 7},    {"7 of 12 ", 3, 12, 7}, {"  12  ", 3, 12, 12},
        {"13", 3, 12, 3},  {"0", 3, 12, 3},           {"-1", 3, 12, 3},       {"abc", 3, 12, 3},
        {"", 3, 12, 3},    {"6.5", 3, 12, 6}, // halves to even
        {"7.5", 3, 12, 8}, {"99999999999", 3, 12, 3}, {"1", 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedExposure(c.text, c.selected, c.count), c.result) << '"' << c.text << '"';
}

TEST(Navigation, arrowsJumpFromTheOuterHalfAndStepFromTheInner) {
    struct Case {
        bool forward;
        int32_t selected, count;
        double x;
        int32_t result;
    };
    // The last argument, 50, is the arrow width. For back, x of 25 or less jumps to 1, and 26
    // steps from 5 to 4. For forward, x of 25 or more jumps to 9, and 10 steps from 5 to 6. So the
    // midpoint counts as the outer half for both arrows. Steps stop at the ends, and an empty log
    // gives 0.
    const Case cases[] = {
        {false, 5, 9, 10, 1}, {false, 5, 9, 25, 1}, {false, 5, 9, 26, 4}, {false, 1, 9, 40, 1},
        {true, 5, 9, 40, 9},  {true, 5, 9, 25, 9},  {true, 5, 9, 10, 6},  {true, 9, 9, 10, 9},
        {false, 0, 0, 10, 0}, {true, 0, 0, 40, 0},
    };
    for (const Case& c : cases) {
        const int32_t r = c.forward ? forwardArrowTarget(c.selected, c.count, c.x, 50)
                                    : backArrowTarget(c.selected, c.count, c.x, 50);
        EXPECT_EQ(r, c.result) << (c.forward ? "forward " : "back ") << c.selected << " x " << c.x;
    }
}

TEST(Navigation, plusAndMinusKeys) {
    // The first argument is a character code: 43 is '+' and 45 is '-'. They step up or down within
    // 1..count and stay put at the ends. Any other code, such as 65, leaves the selection
    // unchanged.
    EXPECT_EQ(keyTarget(43, 2, 3), 3);
    EXPECT_EQ(keyTarget(43, 3, 3), 3);
    EXPECT_EQ(keyTarget(45, 2, 3), 1);
    EXPECT_EQ(keyTarget(45, 1, 3), 1);
    EXPECT_EQ(keyTarget(45, 0, 0), 0);
    EXPECT_EQ(keyTarget(65, 2, 3), 2);
}

} // namespace
