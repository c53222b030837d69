// The list of an exposure's measured values.
#include "model/values.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Builds a shared value with the four fields the list tests read; index defaults to 0 and measured
// to true, so most calls pass only a type and a number.
clsValues::Ref makeValue(int32_t type, double value, int32_t index = 0, bool measured = true) {
    auto v = std::make_shared<clsValue>();
    v->ValueType = type;
    v->value = value;
    v->ValueIndex = index;
    v->Measured = measured;
    return v;
}

TEST(ValueList, keepsOrderAndCountsFromOne) {
    clsValues list;
    EXPECT_EQ(list.Count(), 0);
    auto a = makeValue(0, 80), b = makeValue(1, 0.5), c = makeValue(2, 3);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    ASSERT_EQ(list.Count(), 3);
    // Positions count from 1: Item(1) is the first value added and Item(Count()) the last.
    EXPECT_EQ(list.Item(1), a);
    EXPECT_EQ(list.Item(3), c);

    // Removing position 2 moves the later element down, so c is then at position 2.
    list.Remove(2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(2), c);

    std::vector<clsValue*> seen;
    // Iteration yields the elements in the same order as Item does.
    for (const auto& v : list)
        seen.push_back(v.get());
    EXPECT_EQ(seen, (std::vector<clsValue*>{a.get(), c.get()}));
}

TEST(ValueList, indexOutsideTheListIsAnError) {
    clsValues list;
    // An empty list throws for any position, and with one element positions 0, 2 and -1 throw too;
    // the failed Remove leaves the count at 1, and a null element is refused with
    // invalid_argument.
    EXPECT_THROW(list.Item(1), std::out_of_range);
    EXPECT_THROW(list.Remove(1), std::out_of_range);
    list.Add(makeValue(0, 1));
    EXPECT_THROW(list.Item(0), std::out_of_range);
    EXPECT_THROW(list.Item(2), std::out_of_range);
    EXPECT_THROW(list.Remove(-1), std::out_of_range);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.Add(nullptr), std::invalid_argument);
}

TEST(ValueList, holdsTheObjectsThemselves) {
    clsValues list;
    auto v = makeValue(1, 1);
    list.Add(v);
    // Changing v after Add shows in the list, so the list holds the shared object and not a copy
    // of it.
    v->value = 2;
    EXPECT_EQ(list.Item(1)->value, 2);
}

TEST(ValueList, ofTypeTakesTheLastMatchOrAnUnlistedPlaceholder) {
    clsValues list;
    list.Add(makeValue(0, 80));
    list.Add(makeValue(0, 90));
    list.Add(makeValue(1, 0.5));
    // With two values of type 0, OfType gives the later one, 90.
    EXPECT_EQ(list.OfType(0)->value, 90);

    // For a type that is not in the list, OfType gives a new non-null value of that type with
    // number 0, not measured, empty texts and no owner; it is not added, so the count stays 3 and
    // each call gives a new object.
    auto hvl = list.OfType(5);
    ASSERT_NE(hvl, nullptr);
    EXPECT_EQ(hvl->ValueType, 5);
    EXPECT_EQ(hvl->value, 0);
    EXPECT_FALSE(hvl->Measured);
    EXPECT_EQ(hvl->Name, "");
    EXPECT_EQ(hvl->Unit, "");
    EXPECT_EQ(hvl->Owner(), nullptr);
    EXPECT_EQ(hvl->ValueSource(), 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_NE(list.OfType(5), hvl); // a new one each time
}

TEST(ValueList, valueMeasuredLooksAtTheTypeOnly) {
    clsValues list;
    EXPECT_FALSE(list.ValueMeasured(5));
    // The element is not measured, yet ValueMeasured is true: it only asks whether some element
    // has the type.
    list.Add(makeValue(5, 2, 0, false));
    EXPECT_TRUE(list.ValueMeasured(5));
    EXPECT_FALSE(list.ValueMeasured(0));
}

TEST(ValueList, subSetSharesTheObjectsInOrder) {
    clsValues list;
    auto a = makeValue(10, 1, 1), b = makeValue(2, 5), c = makeValue(10, 2, 2);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    // SubSet keeps the type-10 elements in list order and shares the objects themselves.
    clsValues light = list.SubSet(10);
    ASSERT_EQ(light.Count(), 2);
    EXPECT_EQ(light.Item(1), a);
    EXPECT_EQ(light.Item(2), c);
    EXPECT_EQ(list.SubSet(7).Count(), 0);
    // Removing from the subset leaves the original list at 3, so the subset is a separate list.
    light.Remove(1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(ValueList, valuesOfIndex) {
    clsValues list;
    EXPECT_EQ(list.ValuesOfIndex(0), 0);
    list.Add(makeValue(10, 1, 1));
    list.Add(makeValue(10, 2, 2));
    list.Add(makeValue(10, 3, 2));
    list.Add(makeValue(0, 80, 0));
    // Index 0 and a negative index both count all four values; a positive index counts only values
    // with that ValueIndex, 2 for index 2 and 0 for index 3.
    EXPECT_EQ(list.ValuesOfIndex(0), 4);
    EXPECT_EQ(list.ValuesOfIndex(-3), 4);
    EXPECT_EQ(list.ValuesOfIndex(1), 1);
    EXPECT_EQ(list.ValuesOfIndex(2), 2);
    EXPECT_EQ(list.ValuesOfIndex(3), 0);
}

} // namespace
