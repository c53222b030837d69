/*
 * Pins small helpers: SafeDivide's zero and overflow rules, the hex conversions between text and
 * bytes, decimal-separator rewriting, the IsNothing and ArrayCount checks, and the micro-sign
 * byte.
 */
#include "model/utils.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Utils, safeDivide) {
    // A zero divisor, even -0.0, gives 0 instead of infinity; a result or input that is not finite
    // throws vb::Overflow, as 1e308 / 1e-308 does.
    EXPECT_EQ(SafeDivide(5, 0), 0.0);
    EXPECT_EQ(SafeDivide(-6, 4), -1.5);
    EXPECT_EQ(SafeDivide(0, -0.0), 0.0);
    EXPECT_THROW(SafeDivide(1e308, 1e-308), vb::Overflow);
    EXPECT_THROW(SafeDivide(std::numeric_limits<double>::infinity(), 2), vb::Overflow);
    EXPECT_THROW(SafeDivide(std::numeric_limits<double>::quiet_NaN(), 2), vb::Overflow);
}

TEST(Utils, hexToBytes) {
    // Odd lengths and non-hex digits are pinned as they stand: the lone last digit of "ABCDE"
    // becomes 0x0E, while "ABC" and "7" drop theirs.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"0aFF", {10, 255}},
        {"7", {}},
        {"", {}},
        {"G1", {0}},
        {"1G", {1}},
        {"ABC", {0xAB}},
        {"ABCDE", {0xAB, 0xCD, 0x0E}},
        {"ABCDEFG", {0xAB, 0xCD, 0xEF}},
        {"ABCDEF012", {0xAB, 0xCD, 0xEF, 0x01, 0x02}},
        {"00ff10", {0, 255, 16}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HexToBytes(text), expected);
    }
}

TEST(Utils, bytesToHex_roundTrips) {
    EXPECT_EQ(BytesToHex({10, 255, 0}), "0AFF00");
    EXPECT_EQ(BytesToHex({}), "");
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

TEST(Utils, fixDecimalSeparator_followsTheUser) {
    // Both ',' and '.' become the current separator; it is set back to '.' at the end because the
    // setting outlasts this test.
    vb::setDecimalSeparator('.');
    EXPECT_EQ(FixDecimalSeparator("1,5;2.5"), "1.5;2.5");
    vb::setDecimalSeparator(',');
    EXPECT_EQ(FixDecimalSeparator("1,5;2.5"), "1,5;2,5");
    vb::setDecimalSeparator('.');
}

TEST(Utils, nothingAndArrayCount) {
    int x = 0;
    int* none = nullptr;
    std::shared_ptr<int> empty;
    EXPECT_TRUE(IsNothing(none));
    EXPECT_TRUE(IsNothing(empty));
    EXPECT_TRUE(IsNothing(nullptr));
    EXPECT_FALSE(IsNothing(&x));
    EXPECT_FALSE(IsNothing(std::make_shared<int>(1)));
    EXPECT_FALSE(IsNothing(5));
    EXPECT_FALSE(IsNothing(std::string("a")));

    EXPECT_EQ(ArrayCount(std::vector<double>{}), 0);
    EXPECT_EQ(ArrayCount(std::vector<double>(10)), 10);
    // A value that is not a vector counts as 0 items.
    EXPECT_EQ(ArrayCount(3.5), 0);
}

TEST(Utils, microSignIsTheWindows1252Byte) {
    EXPECT_EQ(MicroSignCode(), 181);
    EXPECT_EQ(MicroSign(), std::string("\xB5"));
}

} // namespace
