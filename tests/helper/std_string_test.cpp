/*
 * Checks the behaviour StdString shows to its callers: emptiness with and without a buffer, deep
 * copies, assignment from a source inside the string itself, range copies, searches, byte
 * comparison, clipping in Mid, scanf-like number parsing that saturates, four-digit hex reads and
 * printf-style Format. Each test builds its strings through text() and compares the results with
 * literals. The larger tests keep their inputs in case tables run in a loop, and they stream each
 * input into the failure message.
 */
#include "helper/std_string.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

using quillon_impl::StdString;

namespace {

// Lets the case tables and the expressions build a StdString straight from a literal.
StdString text(const char* s) {
    return StdString(s);
}

TEST(StdString, emptyWithAndWithoutBuffer) {
    StdString none;
    EXPECT_FALSE(none.HasBuffer());
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_EQ(none.Compare(""), 0);
    EXPECT_EQ(none.FindChar('a'), -1);
    // Even without a buffer, an empty pattern is found at start 0.
    EXPECT_EQ(none.Find("", 0), 0);
    // A copy owns a buffer even of an empty source.
    StdString copy(none);
    EXPECT_TRUE(copy.HasBuffer());
    EXPECT_EQ(copy.GetLength(), 0);
    // Parsing: 0 without a buffer, the default with an empty buffer.
    EXPECT_EQ(none.ToInt(7), 0);
    // The two strings both have length 0; only HasBuffer separates the result 0 from the default
    // 7.
    EXPECT_EQ(copy.ToInt(7), 7);
    EXPECT_EQ(none.ToDouble(7.5), 0.0);
    EXPECT_EQ(copy.ToDouble(7.5), 7.5);
}

TEST(StdString, copiesAreDeep) {
    StdString a = text("abc");
    StdString b(a);
    b.ReplaceChar('a', 'x');
    EXPECT_STREQ(a.c_str(), "abc");
    EXPECT_STREQ(b.c_str(), "xbc");
}

TEST(StdString, assignResizeAndOverlappingSources) {
    StdString s = text("abcdef");
    // The source overlaps the destination: 3 characters from offset 2 of "abcdef" give "cde".
    s.AssignChars(3, s.c_str() + 2); // source inside its own buffer
    EXPECT_STREQ(s.c_str(), "cde");
    s.Assign("hello");
    ASSERT_TRUE(s.Resize(2));
    EXPECT_STREQ(s.c_str(), "he");
    ASSERT_TRUE(s.Resize(4)); // new bytes read as the end of the text until written
    EXPECT_EQ(s.GetLength(), 2);
    // A zero byte ends the text.
    s.AssignChars(3, "a\0b");
    EXPECT_EQ(s.GetLength(), 1);
    s.Assign(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(StdString, copyRangeTo) {
    const StdString s = text("abcdef");
    StdString d = text("keep");
    // The arguments are the destination, the count, then the start. A count of 0 leaves the
    // destination as it was, here "keep".
    s.CopyRangeTo(d, 0, 2);
    EXPECT_STREQ(d.c_str(), "keep");
    s.CopyRangeTo(d, 3, 2);
    EXPECT_STREQ(d.c_str(), "cde");
    // Start 4 with count 10 on "abcdef" keeps only the 2 characters left, "ef".
    s.CopyRangeTo(d, 10, 4); // clipped to the source
    EXPECT_STREQ(d.c_str(), "ef");
}

TEST(StdString, searches) {
    const StdString s = text("a<b>c<d");
    EXPECT_EQ(s.FindChar('<'), 1);
    EXPECT_EQ(s.FindChar('<', 2), 5);
    EXPECT_EQ(s.FindChar('d', 7), -1); // start = length
    EXPECT_EQ(s.FindChar('x'), -1);
    EXPECT_EQ(s.ReverseFindChar('<'), 5);
    EXPECT_EQ(s.ReverseFindChar('x'), -1);
    EXPECT_EQ(s.Find("c<", 0), 4);
    EXPECT_EQ(s.Find("d", 7), -1); // start = length, non-empty pattern
    EXPECT_EQ(s.Find("", 7), 7);   // start = length is allowed
    EXPECT_EQ(s.Find("a", 8), -1); // start beyond the length
    // The search runs forward from the start and does not wrap, so the 'a' at 0 is not found from
    // 1.
    EXPECT_EQ(s.Find("a", 1), -1);
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(7), '\0');
    EXPECT_EQ(s.GetAt(99), '\0'); // outside the text reads nothing
    EXPECT_EQ(s.GetAt(-1), '\0');
}

TEST(StdString, compareAsUnsignedBytes) {
    const StdString s = text("b");
    EXPECT_EQ(s.Compare("b"), 0);
    // The result is exactly -1, 0 or 1. "ba" shares the prefix "b" and is longer, so "b" sorts
    // before it.
    EXPECT_EQ(s.Compare("a"), 1);
    EXPECT_EQ(s.Compare("ba"), -1);
    EXPECT_EQ(s.Compare("\xE9"), -1); // 0xE9 sorts after 'b'
    EXPECT_EQ(s.Compare(nullptr), 1);
}

TEST(StdString, replaceChar) {
    StdString s = text("3.22");
    EXPECT_EQ(s.ReplaceChar('.', ' '), 1);
    EXPECT_STREQ(s.c_str(), "3 22");
    StdString t = text("a;b;c");
    // Replacing a character by itself reports 0, although two ';' are present.
    EXPECT_EQ(t.ReplaceChar(';', ';'), 0);
    EXPECT_EQ(t.ReplaceChar(';', ' '), 2);
    EXPECT_STREQ(t.c_str(), "a b c");
}

TEST(StdString, mid) {
    const StdString s = text("abc");
    // A negative start reads from 0 with the full count, so {-2, 2} gives "ab". The INT_MAX pairs
    // check that start plus count near the int limit still clips to the text.
    struct Case {
        int start, count;
        const char* expected;
    } cases[] = {{1, 10, "bc"}, {5, 1, ""}, {-2, 2, "ab"},          {0, 3, "abc"},
                 {1, -4, ""},   {3, 1, ""}, {INT_MAX, INT_MAX, ""}, {1, INT_MAX, "bc"}};
    for (const Case& c : cases)
        EXPECT_STREQ(s.Mid(c.start, c.count).c_str(), c.expected) << c.start << "," << c.count;
}

TEST(StdString, toIntReadsLikeScanfAndSaturates) {
    // Reads that find no number ("x12", "-", "+-3") return the default 99. Values out of range
    // saturate to INT_MIN or INT_MAX, and "3.9" stops at the point, giving 3.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12x", 12},
                 {"  -42", -42},
                 {"+7", 7},
                 {"\t\n 5 6", 5},
                 {"x12", 99},
                 {"-", 99},
                 {"+-3", 99},
                 {"2147483647", INT_MAX},
                 {"2147483648", INT_MAX},
                 {"99999999999999999999999", INT_MAX},
                 {"-2147483648", INT_MIN},
                 {"-99999999999999999999999", INT_MIN},
                 {"3.9", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(text(c.text).ToInt(99), c.expected) << c.text;
}

TEST(StdString, toDoubleReadsLikeScanfInTheCLocale) {
    // "1e" reads as 1 because the exponent has no digits. In the C locale "3,25" stops at the
    // comma, giving 3. Overflow and "inf" give ±DBL_MAX, underflow gives 0, and "nan" or text that
    // is no number gives the default -1.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"0.5", 0.5},          {"  -2.5e1x", -25.0}, {"+.5", 0.5},    {"5.", 5.0},
                 {"1e", 1.0},           {"3,25", 3.0},        {"0x10", 16.0},  {"0x", 0.0},
                 {"1e999", DBL_MAX},    {"-1e999", -DBL_MAX}, {"1e-999", 0.0}, {"inf", DBL_MAX},
                 {"nan", -1.0},         {"abc", -1.0},        {"+-1", -1.0},   {"", -1.0},
                 {"0.000001e-400", 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(text(c.text).ToDouble(-1.0), c.expected) << c.text;
    // Hundreds of digits before the point overflow, hundreds of zeros after it underflow.
    EXPECT_EQ(text((std::string("1") + std::string(400, '0')).c_str()).ToDouble(-1), DBL_MAX);
    EXPECT_EQ(text(("0." + std::string(400, '0') + "1").c_str()).ToDouble(-1), 0.0);
}

TEST(StdString, hexWordAt) {
    // Four hex digits are read from the given position; "00FF" gives 255.
    EXPECT_EQ(text("00FF").HexWordAt(0, 0), 255);
    const StdString s = text("0001ABCD");
    EXPECT_EQ(s.HexWordAt(4, 0), 0xABCD);
    // Position 8 equals the length, so no digits remain and the default 9 comes back.
    EXPECT_EQ(s.HexWordAt(8, 9), 9);
    EXPECT_EQ(s.HexWordAt(5, 9), 9); // fewer than four digits left
    EXPECT_EQ(s.HexWordAt(-1, 9), 9);
    EXPECT_EQ(text("abcd").HexWordAt(0, 0), 0xABCD);
    // A character that is not a hex digit counts as 0, so "1G2H" gives 0x1020, as
    // HexDigitValue('g') == 0 shows.
    EXPECT_EQ(text("1G2H").HexWordAt(0, 0), 0x1020);
    EXPECT_EQ(StdString::HexDigitValue('0'), 0);
    EXPECT_EQ(StdString::HexDigitValue('f'), 15);
    EXPECT_EQ(StdString::HexDigitValue('g'), 0);
}

TEST(StdString, formatKeepsLongTextsAndCNumbers) {
    StdString s;
    const std::string longText(250, 'q');
    // The 252-byte result must come back whole.
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(std::string(s.c_str()), "<" + longText + ">");
    s.Format("m%d", 31);
    EXPECT_STREQ(s.c_str(), "m31");
    s.Format(" %s=\"", "Size");
    EXPECT_STREQ(s.c_str(), " Size=\"");
    s.Format("%5.2f|%-4d|%03d|%x|%X|%c|%%|%.1e|%g|%+d|%.2s|%u", 3.14159, 7, 5, 255, 255, 'z', 12345.0, 0.5, 4,
             "abc", 42u);
    EXPECT_STREQ(s.c_str(), " 3.14|7   |005|ff|FF|z|%|1.2e+04|0.5|+4|ab|42");
    // Length modifiers are honoured: 1LL << 40 prints as 1099511627776.
    s.Format("%ld %lld %hd %zu", -5L, 1LL << 40, static_cast<short>(-2), static_cast<size_t>(9));
    EXPECT_STREQ(s.c_str(), "-5 1099511627776 -2 9");
}

} // namespace
