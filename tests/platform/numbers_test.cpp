/*
 * Tests the number and date helpers against fixed cases. Text-to-number conversion and the numeric
 * test follow a process-wide decimal separator. Whole-number conversions round halves to even and
 * throw Overflow outside their type. Format rounds halves away from zero, and GeneralNumber prints
 * 15 significant digits. Dates are day counts from 1899-12-30 with the time of day as the
 * fraction, and the clock behind Now() can be swapped.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Every test states the separator it runs under; this restores the point afterwards.
class Numbers : public ::testing::Test {
  protected:
    void TearDown() override { vb::setDecimalSeparator('.'); }
};

// value is checked only when numeric is true; otherwise CDbl must throw TypeMismatch.
struct NumericCase {
    char sep;
    const char* text;
    bool numeric;
    double value;
};

TEST_F(Numbers, numericTestAndConversion_followTheUsersSeparator) {
    // The character that is not the separator is read as grouping only between digits. So '1,5' is
    // 15 under '.', while ',5', '5,' and a second point are refused.
    const NumericCase cases[] = {
        {'.', "1.5", true, 1.5},        {'.', "  -2.25 ", true, -2.25},
        {'.', "+3", true, 3},           {'.', ".5", true, 0.5},
        {'.', "5.", true, 5},           {'.', "1e3", true, 1000},
        {'.', "1.5E-2", true, 0.015},   {'.', "1,234.5", true, 1234.5}, // grouping between digits
        {'.', "1,5", true, 15}, // the comma groups under a point separator
        {'.', "1.2.3", false, 0},       {'.', ",5", false, 0},
        {'.', "5,", false, 0},          {'.', "", false, 0},
        {'.', "   ", false, 0},         {'.', "abc", false, 0},
        {'.', "12abc", false, 0},       {'.', "-", false, 0},
        {'.', ".", false, 0},           {'.', "1e", false, 0},
        {'.', "1e+", false, 0},         {'.', "\t7\r\n", true, 7},
        {',', "1,5", true, 1.5},        {',', "-0,125", true, -0.125},
        {',', "1.5", true, 15}, // the point groups under a comma separator
        {',', "1.234,5", true, 1234.5}, {',', "2,5e1", true, 25},
        {',', "1,2,3", false, 0},       {',', "x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sep ") + c.sep + " text '" + c.text + "'");
        vb::setDecimalSeparator(c.sep);
        EXPECT_EQ(vb::IsNumeric(c.text), c.numeric);
        if (c.numeric)
            EXPECT_DOUBLE_EQ(vb::CDbl(c.text), c.value);
        else
            EXPECT_THROW(vb::CDbl(c.text), vb::TypeMismatch);
    }
}

TEST_F(Numbers, beyondADouble_isNotNumericAndUnderflowIsZero) {
    vb::setDecimalSeparator('.');
    // 1e400 lies past the largest double, so it is not numeric and CDbl throws Overflow, while
    // 1e-400 underflows quietly to 0.
    EXPECT_FALSE(vb::IsNumeric("1e400"));
    EXPECT_THROW(vb::CDbl("1e400"), vb::Overflow);
    EXPECT_THROW(vb::CDbl("-1e400"), vb::Overflow);
    EXPECT_EQ(vb::CDbl("1e-400"), 0.0);
}

TEST_F(Numbers, wholeNumbers_roundHalvesToEven) {
    // Halves go to the even neighbour: 2.5 gives 2 and -1.5 gives -2. -2147483648.5 rounds to the
    // even -2147483648 and so stays in range.
    const std::pair<double, int32_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {-2.6, -3},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {-2147483648.5, -2147483648LL},
        {-2147483648.0, -2147483648LL},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(vb::CLng(v), expected);
    }
    // 32766.5 rounds to the even 32766, and -32768.5 to -32768, the lowest CInt; CByte(-0.5) is 0,
    // not an overflow.
    EXPECT_EQ(vb::CInt(32766.5), 32766);
    EXPECT_EQ(vb::CInt(-32768.5), -32768);
    EXPECT_EQ(vb::CByte(254.5), 254);
    EXPECT_EQ(vb::CByte(-0.5), 0);
}

TEST_F(Numbers, wholeNumbers_outOfRangeOrNotFinite_overflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483647.5 rounds to the even 2147483648, one past the top, so it overflows. So does
    // -2147483648.6, which rounds to -2147483649; NaN and the infinities overflow rather than
    // convert.
    for (double v : {2147483647.5, 2147483648.0, -2147483649.0, -2147483648.6, 1e300, nan, inf, -inf}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(vb::CLng(v), vb::Overflow);
    }
    for (double v : {32767.5, -32769.0, nan})
        EXPECT_THROW(vb::CInt(v), vb::Overflow);
    // 255.5 rounds to 256 and -0.6 to -1, both outside 0 to 255.
    for (double v : {255.5, 256.0, -0.6, -1.0, inf})
        EXPECT_THROW(vb::CByte(v), vb::Overflow);
}

TEST_F(Numbers, clngOfText_convertsUnderTheLocaleThenRounds) {
    vb::setDecimalSeparator(',');
    // Under ',' the text 2,5 is 2.5, which rounds to the even 2, while 3,5 rounds up to 4.
    EXPECT_EQ(vb::CLng("2,5"), 2);
    EXPECT_EQ(vb::CLng("3,5"), 4);
    EXPECT_THROW(vb::CLng("abc"), vb::TypeMismatch);
    // 3000000000 parses as a double but exceeds the 32-bit range, so it is an Overflow, not a
    // TypeMismatch.
    EXPECT_THROW(vb::CLng("3000000000"), vb::Overflow);
}

TEST_F(Numbers, val_readsTheLeadingNumberWithAPoint) {
    // Val ignores the separator set here: it reads a point only, skips blanks between digits and
    // stops at the first other character, so '1,5' is 1 and '1e' is 1.
    vb::setDecimalSeparator(',');
    const std::pair<const char*, double> cases[] = {
        {"12abc", 12}, {" 1 2 3", 123}, {"1.5", 1.5}, {"1,5", 1}, {"-2.5e2x", -250},
        {"abc", 0},    {"", 0},         {"-", 0},     {"1e", 1},  {".25", 0.25},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(vb::Val(text), expected);
    }
}

struct FormatCase {
    double value;
    const char* pattern;
    const char* point; // with '.' as separator; the ',' run swaps the separator
};

TEST_F(Numbers, format_everyPatternRoundsHalvesAwayFromZero) {
    // A '0' place always prints, while a '#' place prints only when needed, so 0.5 under '##.00'
    // loses its leading zero. A space between '#' groups prints as a group separator.
    const FormatCase cases[] = {
        {0, "0", "0"},
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {-2.5, "0", "-3"},
        {-0.4, "0", "0"}, // no minus on a zero result
        {1234567, "0", "1234567"},
        {0.05, "0.0", "0.1"},
        {0.25, "0.0", "0.3"},
        {-0.25, "0.0", "-0.3"},
        {12.34, "0.0", "12.3"},
        {2.675, "0.00", "2.68"}, // decimal text 2.675, not the binary 2.67499999...
        {1.005, "0.00", "1.01"},
        {0.125, "0.00", "0.13"},
        {9.995, "0.00", "10.00"},
        {-0.001, "0.00", "0.00"},
        {1e-7, "0.000", "0.000"},
        {0.0005, "0.000", "0.001"},
        {1.0005, "0.000", "1.001"},
        {99.9996, "0.000", "100.000"},
        {5, "00", "05"},
        {123, "00", "123"},
        {12.345, "##.00", "12.35"},
        {99.995, "##.00", "100.00"},
        {0.5, "##.00", ".50"},
        {123.45, "###.0", "123.5"},
        {999.96, "###.0", "1000.0"},
        {0, "### ### ### ##0.000", "0.000"},
        {12.5, "### ### ### ##0.000", "12.500"},
        {1234.5678, "### ### ### ##0.000", "1 234.568"},
        {1234567.0, "### ### ### ##0.000", "1 234 567.000"},
        {-1234567.25, "### ### ### ##0.0", "-1 234 567.3"},
        {123456789012.0, "### ### ### ##0.0", "123 456 789 012.0"},
        {1234567890123456.0, "### ### ### ##0.0", "1234567 890 123 456.0"}, // beyond the pattern: in front
        {36.6, "### ### ### ##0.0", "36.6"},
    };
    // Each case runs twice; in the ',' run the expected text has its points swapped for commas,
    // while the spaces stay as group separators.
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        for (const auto& c : cases) {
            std::string expected = c.point;
            if (sep == ',')
                for (char& ch : expected)
                    if (ch == '.') ch = ',';
            SCOPED_TRACE(std::string("sep ") + sep + " pattern '" + c.pattern + "' value " +
                         std::to_string(c.value));
            EXPECT_EQ(vb::Format(c.value, c.pattern), expected);
        }
    }
}

TEST_F(Numbers, format_nonFiniteIsAnOverflow) {
    EXPECT_THROW(vb::Format(std::numeric_limits<double>::infinity(), "0.0"), vb::Overflow);
    EXPECT_THROW(vb::Format(std::numeric_limits<double>::quiet_NaN(), "0"), vb::Overflow);
}

TEST_F(Numbers, generalNumber_fifteenSignificantDigits) {
    // 1e15 and 1e-5 switch to E notation with a sign and at least two exponent digits, while
    // 0.0001 does not. 0.1 + 0.2 prints 0.3 since only 15 digits are kept, and -0.0 prints without
    // a sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {-0.5, "-0.5"},
        {1, "1"},
        {100, "100"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {0.0001, "0.0001"},
        {1e-5, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {1.7976931348623157e308, "1.79769313486232E+308"},
        {1234.5, "1234.5"},
    };
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        for (const auto& [v, point] : cases) {
            std::string expected = point;
            if (sep == ',')
                for (char& ch : expected)
                    if (ch == '.') ch = ',';
            SCOPED_TRACE(expected);
            EXPECT_EQ(vb::GeneralNumber(v), expected);
        }
    }
    EXPECT_THROW(vb::GeneralNumber(std::numeric_limits<double>::infinity()), vb::Overflow);
    // IntText prints the lowest 32-bit value with its sign.
    EXPECT_EQ(vb::IntText(-2147483648LL), "-2147483648");
}

TEST_F(Numbers, generalNumber_readsBackUnderTheSameSeparator) {
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        for (double v : {0.3, -12.75, 1e-5, 1.23456789012346e17})
            EXPECT_DOUBLE_EQ(vb::CDbl(vb::GeneralNumber(v)), v);
    }
}

TEST(Dates, serialsCountDaysFrom1899_12_30) {
    // 1900-01-01 is 2 days after 1899-12-30. 1900-03-01 is 2 + 31 + 28 = 61, since 1900 had no
    // February 29, and the day before the epoch is -1.
    const struct {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},    {1900, 1, 1, 2},
        {1900, 3, 1, 61},   {2000, 2, 29, 36585}, {2024, 1, 15, 45306},
        {1899, 12, 29, -1}, {100, 1, 1, -657434}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(vb::DateSerial(c.y, c.m, c.d), c.serial);
        EXPECT_EQ(vb::Year(c.serial), c.y);
        EXPECT_EQ(vb::Month(c.serial), c.m);
        EXPECT_EQ(vb::Day(c.serial), c.d);
    }
}

TEST(Dates, dateSerial_normalisesLikeTheOldRuntime) {
    // Out-of-range months carry into the year: month 13 is January of the next year, month 0
    // December of the year before, and -11 is January a year back.
    EXPECT_EQ(vb::DateSerial(2020, 13, 1), vb::DateSerial(2021, 1, 1));
    EXPECT_EQ(vb::DateSerial(2020, 0, 1), vb::DateSerial(2019, 12, 1));
    EXPECT_EQ(vb::DateSerial(2020, -11, 1), vb::DateSerial(2019, 1, 1));
    // Day 0 is the last day of the previous month, the 28th in 2021.
    EXPECT_EQ(vb::DateSerial(2021, 3, 0), vb::DateSerial(2021, 2, 28));
    // Two-digit years map into 1900 or 2000: 24 is 2024, 99 is 1999.
    EXPECT_EQ(vb::DateSerial(24, 1, 1), vb::DateSerial(2024, 1, 1));
    EXPECT_EQ(vb::DateSerial(99, 1, 1), vb::DateSerial(1999, 1, 1));
    EXPECT_THROW(vb::DateSerial(10000, 1, 1), vb::Overflow);
}

TEST(Dates, timeOfDay_isTheFractionRoundedToSeconds) {
    vb::Date d = vb::DateSerial(2024, 1, 15) + vb::TimeSerial(13, 45, 30);
    EXPECT_EQ(vb::Hour(d), 13);
    EXPECT_EQ(vb::Minute(d), 45);
    EXPECT_EQ(vb::Second(d), 30);
    EXPECT_EQ(vb::TimeSerial(6, 0, 0), 0.25);
    // Half a second before midnight rounds into the next day.
    vb::Date late = vb::DateSerial(2024, 1, 15) + (86399.6 / 86400.0);
    // 86399.6 seconds rounds to 86400, a whole day, so the date moves to the 16th at hour 0.
    EXPECT_EQ(vb::Day(late), 16);
    EXPECT_EQ(vb::Hour(late), 0);
    // Before the epoch the time is the fraction's magnitude.
    EXPECT_EQ(vb::Day(-1.25), 29);
    // -1.25 is day -1, 1899-12-29, with a time of 0.25 of a day, which is six hours.
    EXPECT_EQ(vb::Hour(-1.25), 6);
    EXPECT_THROW(vb::Year(std::numeric_limits<double>::quiet_NaN()), vb::Overflow);
    // 1e9 days lies far past 9999-12-31, serial 2958465, so Year throws Overflow.
    EXPECT_THROW(vb::Year(1e9), vb::Overflow);
}

TEST(Dates, formatDate_patternsAndSystemTexts) {
    vb::Date d = vb::DateSerial(2024, 3, 5) + vb::TimeSerial(7, 8, 9);
    // 'mm' is the month except after an hour, where it is minutes, as in hh:mm, and 'nn' is
    // minutes too. 'dddd'/'ddd' and 'mmmm'/'mmm' give English names. The named formats give
    // year-month-day dates and hh:mm:ss times.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"hh:mm", "07:08"},
        {"hh:mm:ss", "07:08:09"},
        {"dd.mm.yyyy", "05.03.2024"},
        {"d/m/yy", "5/3/24"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        {"h:m", "7:8"},
        {"dddd d mmmm", "Tuesday 5 March"},
        {"ddd mmm", "Tue Mar"},
        {"Short Date", "2024-03-05"},
        {"Long Time", "07:08:09"},
        {"General Date", "2024-03-05 07:08:09"},
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(vb::FormatDate(d, pattern), expected);
    }
    EXPECT_EQ(vb::ShortDateText(d), "2024-03-05");
    EXPECT_EQ(vb::LongTimeText(d), "07:08:09");
}

TEST(Dates, dateTexts_acceptedAndRefused) {
    const std::pair<const char*, double> good[] = {
        {"2024-03-05", vb::DateSerial(2024, 3, 5)},
        {" 2024/3/5 ", vb::DateSerial(2024, 3, 5)},
        {"05.03.2024", vb::DateSerial(2024, 3, 5)},
        {"2024-02-29 13:30", vb::DateSerial(2024, 2, 29) + vb::TimeSerial(13, 30, 0)},
        {"2024-02-29 13:30:15", vb::DateSerial(2024, 2, 29) + vb::TimeSerial(13, 30, 15)},
        {"12:00", 0.5},
    };
    for (const auto& [text, expected] : good) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(vb::IsDate(text));
        EXPECT_DOUBLE_EQ(vb::CDate(text), expected);
    }
    // Refused are impossible dates such as 2023-02-29, trailing text, bare numbers, a year and
    // month alone, and day/month/year with slashes.
    for (const char* text : {"", "abc", "2023-02-29", "2024-13-01", "2024-00-10", "2024-01-32",
                             "2024-01-05 25:00", "2024-01-05x", "1.5", "12", "2024-01", "31/12/2024"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vb::IsDate(text));
        EXPECT_THROW(vb::CDate(text), vb::TypeMismatch);
    }
}

TEST(Dates, clock_canBeReplacedAndRestored) {
    // The replacement clock returns a fixed serial; setClock(nullptr) goes back to the real time.
    vb::setClock([]() -> vb::Date { return 45000.5; });
    EXPECT_EQ(vb::Now(), 45000.5);
    vb::setClock(nullptr);
    EXPECT_GT(vb::Now(), vb::DateSerial(2020, 1, 1));
}

} // namespace
