/*
 * Pins the behaviour of clsStrings, a list of string items that each carry a value and a format.
 * CSV joins the values, while Item, ItemString and Remove count from one and throw
 * std::out_of_range outside 1..Count. Iteration yields item pointers, and the two merges differ in
 * sharing or copying the other list's items.
 */
#include "model/strings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

clsStrings listOf(std::initializer_list<const char*> texts) {
    clsStrings l;
    for (const char* t : texts)
        l.AddStr(t);
    return l;
}

TEST(Strings, csv_joinsWithTheDelimiterOnlyBetweenItems) {
    const struct {
        clsStrings list;
        const char* delimiter;
        const char* expected;
    } cases[] = {
        {listOf({"12.5", "kV"}), ";", "12.5;kV"},
        {listOf({"12.5", "kV"}), " ", "12.5 kV"},
        {listOf({"abc"}), ";", "abc"},
        {listOf({}), ";", ""},
        {listOf({"a", "", "c"}), ";", "a;;c"},
        {listOf({"a", "b"}), ", ", "a, b"},
        {listOf({"a;b", "c"}), ";", "a;b;c"}, // nothing quoted
    };
    // The delimiter goes only between items: no items give "", and an empty item still takes its
    // place, as in "a;;c".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.list.CSV(c.delimiter), c.expected);
    }
}

TEST(Strings, itemsCountFromOne) {
    clsStrings l = listOf({"x", "y", "z"});
    l.AddStr("w", "0.00");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.ItemString(1), "x");
    EXPECT_EQ(l.Item(4)->Format, "0.00");
    EXPECT_EQ(l.Item(1)->Format, ""); // AddStr without a format
    EXPECT_EQ(l.Strings(), (std::vector<std::string>{"x", "y", "z", "w"}));
    l.Remove(2);
    EXPECT_EQ(l.CSV(","), "x,z,w");
    // Index 4 fails because Remove(2) left three items.
    for (int32_t bad : {0, -1, 4})
        EXPECT_THROW(l.Item(bad), std::out_of_range) << bad;
    EXPECT_THROW(l.ItemString(4), std::out_of_range);
    EXPECT_THROW(l.Remove(0), std::out_of_range);
    EXPECT_THROW(l.Add(nullptr), std::invalid_argument);

    std::string joined;
    for (const auto& s : l)
        joined += s->StringValue;
    EXPECT_EQ(joined, "xzw");
}

TEST(Strings, mergeByRefSharesItems_mergeByValCopiesThem) {
    clsStrings other;
    other.AddStr("80", "0.0");
    clsStrings byRef = listOf({"a"});
    clsStrings byVal = listOf({"a"});
    byRef.MergeByRef(other);
    byVal.MergeByVal(other);

    // The source changes after the merges: the by-reference list sees the new value and format,
    // while the by-value list keeps "80" and "0.0".
    other.Item(1)->StringValue = "81";
    other.Item(1)->Format = "0";
    EXPECT_EQ(byRef.ItemString(2), "81");
    EXPECT_EQ(byRef.Item(2)->Format, "0");
    EXPECT_EQ(byVal.ItemString(2), "80");
    EXPECT_EQ(byVal.Item(2)->Format, "0.0");
}

TEST(Strings, mergingAListIntoItself_doublesItOnce) {
    clsStrings l = listOf({"a", "b"});
    // Each merge doubles the list once: two items become four ("abab"), then eight.
    l.MergeByRef(l);
    EXPECT_EQ(l.CSV(""), "abab");
    l.MergeByVal(l);
    EXPECT_EQ(l.Count(), 8);
}

} // namespace
