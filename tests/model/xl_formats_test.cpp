// Output formats: the cells of an exposure's row by its sensor's format.
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/xl_formats.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Cells = std::vector<std::string>;

// Every test gets a fresh context and format list, so nothing selected or added in one test
// carries over to another.
struct FormatFixture : ::testing::Test {
    ProgramContext ctx;
    clsXlFormats formats;

    // Builds an exposure tied to the fixture's context for the given sensor code, with firmware
    // major 6 set on every one.
    std::unique_ptr<clsExposure> exposure(int32_t sensorCode) {
        auto e = std::make_unique<clsExposure>();
        e->context = &ctx;
        e->ExpSensor = sensorCode;
        e->ExpTavoFirmwareMajor = 6;
        return e;
    }
    // Adds a value as a record's Value element would give it.
    static clsValue& add(clsExposure& e, const std::string& type, const std::string& unit,
                         const std::string& number, int index = 0) {
        // Builds the element text that ParseTo reads. The Index attribute is written only for a
        // nonzero index: add(e, "Whatever", "x", "3", 2) gives <Value Type="Whatever" Unit="x"
        // Index="2">3</Value>.
        std::string el = "<Value Type=\"" + type + "\" Unit=\"" + unit + "\"";
        if (index) el += " Index=\"" + std::to_string(index) + "\"";
        el += ">" + number + "</Value>";
        auto v = std::make_shared<clsValue>();
        v->ParseTo(el, e);
        v->Measured = true;
        e.Values().Add(v);
        return *v;
    }
    static Cells texts(const clsStrings& s) { return s.Strings(); }
    // Gives each cell's Format in row order, so the format copied onto a cell can be checked by
    // position.
    static Cells formatsOf(const clsStrings& s) {
        Cells out;
        for (const auto& c : s)
            out.push_back(c->Format);
        return out;
    }
    // The value and unit cells of a value.
    static Cells pair(const clsValue& v) { return {v.ValueStrXl(), v.UnitStrXl()}; }
    static Cells join(std::initializer_list<Cells> parts) {
        Cells out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Gives blank cells for the given number of value/unit pairs: empty(6) is 12 cells.
    static Cells empty(int pairs) { return Cells(static_cast<size_t>(2 * pairs), ""); }
};

// For an RfHigh exposure, the expected row is kV, dose, one blank pair, exposure time, then six
// blank pairs. That is 2+2+2+2+12 = 20 cells, which the count below checks.
TEST_F(FormatFixture, rfExampleRow) {
    auto e = exposure(sensor::RfHigh);
    auto& kv = add(*e, "kV", "kV", "80");
    auto& dose = add(*e, "Dose", "Gy", "0.0012");
    auto& time = add(*e, "ExposureTime", "s", "0.1");
    const clsStrings cells = formats.XlStrings(*e);
    EXPECT_EQ(texts(cells), join({pair(kv), pair(dose), empty(1), pair(time), empty(6)}));
    ASSERT_EQ(cells.Count(), 20);
    // Items are numbered from 1. Item 2 is kV's unit and item 4 is the dose's unit, shown as mGy
    // though the dose was added in Gy.
    EXPECT_EQ(cells.ItemString(2), "kV");
    EXPECT_EQ(cells.ItemString(4), "mGy");
    EXPECT_EQ(cells.Item(3)->Format, "0.000");
    EXPECT_EQ(cells.Item(4)->Format, "") << "unit cells carry no number format";
}

TEST_F(FormatFixture, cellCountOfAnExposureWithoutValuesBySensor) {
    // Placeholders only: two per single-type element, none for the "every value" elements.
    const std::vector<std::pair<int32_t, int>> table = {
        {0, 20}, {1, 20}, {2, 20}, {10, 20}, {3, 10}, {4, 10}, {5, 6},  {9, 6},
        {6, 8},  {7, 8},  {8, 8},  {11, 0},  {12, 0}, {-1, 0}, {40, 0},
    };
    // The trace puts the sensor code into any failure message, so a wrong count points to its row
    // of the table.
    for (auto [code, count] : table) {
        SCOPED_TRACE("sensor " + std::to_string(code));
        auto e = exposure(code);
        const clsStrings cells = formats.XlStrings(*e);
        EXPECT_EQ(cells.Count(), count);
        for (const auto& c : cells)
            EXPECT_EQ(c->StringValue, "");
    }
}

TEST_F(FormatFixture, builtInFormatNames) {
    const std::vector<std::pair<int32_t, std::string>> table = {
        {11, "__unknown_default__"}, {4, "__light_default__"},  {3, "__mas_default__"},
        {0, "__rf_default__"},       {10, "__rf_default__"},    {5, "__CT_default__"},
        {9, "__CT_default__"},       {7, "__Survey_default__"}, {-1, "__unknown_default__"},
    };
    // Codes -1 and 11 both fall back to the unknown default. Asking for a format adds nothing to
    // the list, which is checked by Selected() and Count() below.
    for (const auto& [code, name] : table)
        EXPECT_EQ(formats.FormatFor(code).Name, name) << code;
    EXPECT_EQ(formats.Selected(), -1);
    EXPECT_EQ(formats.Count(), 0);
}

TEST_F(FormatFixture, unknownSensorGivesEveryValueInListOrder) {
    auto e = exposure(sensor::None);
    auto& a = add(*e, "Dose", "Gy", "0.5");
    auto& b = add(*e, "kV", "kV", "70");
    auto& c = add(*e, "Whatever", "x", "3", 2);
    // With no known sensor, each value becomes one pair, in the order it was added, whatever its
    // type or index.
    EXPECT_EQ(texts(formats.XlStrings(*e)), join({pair(a), pair(b), pair(c)}));
}

TEST_F(FormatFixture, masRowCarriesMasTwice) {
    auto e = exposure(sensor::mAs);
    auto& mas = add(*e, "mAs", "mAs", "12.5");
    auto& ma = add(*e, "mA", "mA", "250");
    auto& time = add(*e, "ExposureTime", "s", "0.05");
    // mAs appears both first and third, so its pair is expected twice. The last blank pair stands
    // for a type this exposure lacks.
    EXPECT_EQ(texts(formats.XlStrings(*e)), join({pair(mas), pair(ma), pair(mas), pair(time), empty(1)}));
}

TEST_F(FormatFixture, lightReadingIndexSelectsTheValues) {
    auto e = exposure(sensor::Light);
    auto& first = add(*e, "Illuminance", "lx", "100", 1);
    auto& second = add(*e, "Illuminance", "lx", "200", 2);
    // Selecting reading 2 leaves out the reading-1 value. Selecting 0 keeps both readings.
    // Selecting 3 leaves only the five blank pairs.
    e->ValueIndexSelect = 2;
    EXPECT_EQ(texts(formats.XlStrings(*e)), join({pair(second), empty(4)}));
    e->ValueIndexSelect = 0;
    EXPECT_EQ(texts(formats.XlStrings(*e)), join({pair(first), pair(second), empty(4)}));
    e->ValueIndexSelect = 3; // no value of that reading: placeholders keep the columns
    EXPECT_EQ(texts(formats.XlStrings(*e)), empty(5));
}

TEST_F(FormatFixture, unknownValueTypeAppearsInEveryFormatButTheExtras) {
    for (int32_t code = -1; code <= 12; ++code) {
        SCOPED_TRACE(code);
        auto e = exposure(code);
        // The odd value carries Index 5 while the selected reading is 1, yet it still ends the row
        // for every code from -1 to 12.
        e->ValueIndexSelect = 1;
        auto& odd = add(*e, "Strange", "q", "7", 5);
        const Cells cells = texts(formats.XlStrings(*e));
        ASSERT_GE(cells.size(), 2u);
        EXPECT_EQ(Cells(cells.end() - 2, cells.end()), pair(odd));
        // An empty list gets two blank pairs from the extras.
        clsStrings extras;
        formats.XlStringsAddExtras(*e, extras);
        EXPECT_EQ(texts(extras), empty(2));
    }
}

TEST_F(FormatFixture, extrasAppendCopiesOfMaAndTotalFiltration) {
    auto e = exposure(sensor::RfHigh);
    auto& ma = add(*e, "mA", "mA", "100");
    clsStrings row;
    // The "fixed" cell stays first, and the extras are appended after it: mA's pair, then one
    // blank pair.
    row.AddStr("fixed", "@");
    formats.XlStringsAddExtras(*e, row);
    EXPECT_EQ(texts(row), join({{"fixed"}, pair(ma), empty(1)}));
    EXPECT_EQ(formatsOf(row)[1], ma.NumberFormatStrXl());
}

TEST_F(FormatFixture, elementKindAndJoinFlag) {
    auto e = exposure(sensor::RfHigh);
    auto& kv = add(*e, "kV", "kV", "80");
    add(*e, "kV", "kV", "81");
    clsXlFormatObj valueOnly;
    // With Init(0, 2) the object yields one cell for each kV value, so two values give two cells.
    valueOnly.Init(0, 2);
    EXPECT_EQ(valueOnly.XlStrings(*e).Count(), 2) << "one cell per value";
    clsXlFormatObj joined;
    // With the extra argument 2, each value becomes one cell holding value and unit joined by a
    // blank, with no number format. With no value, it becomes one blank cell.
    joined.Init(0, 6, 2);
    const clsStrings j = joined.XlStrings(*e);
    ASSERT_EQ(j.Count(), 2);
    EXPECT_EQ(j.ItemString(1), kv.ValueStrXl() + " " + kv.UnitStrXl());
    EXPECT_EQ(j.Item(1)->Format, "");
    auto none = exposure(sensor::RfHigh);
    EXPECT_EQ(texts(joined.XlStrings(*none)), Cells{""}) << "joined placeholder is one cell";
    clsXlFormatObj fresh;
    // These are the defaults of an object that was never initialised.
    EXPECT_EQ(fresh.ObjType(), 29);
    EXPECT_EQ(fresh.Kind(), 0);
    EXPECT_EQ(fresh.Flag(), 1);
    EXPECT_TRUE(fresh.ChkFlag(1));
    EXPECT_FALSE(fresh.ChkKind(2));
}

// Item(1) is valid and Item(0) throws. Remove(2) is past the single entry, and the empty fixture
// list has no item 1.
TEST_F(FormatFixture, listIndexesOutsideTheListThrow) {
    clsXlFormat f;
    f.NewFormatObj(0, 6);
    EXPECT_EQ(f.Item(1)->ObjType(), 0);
    EXPECT_THROW(f.Item(0), std::out_of_range);
    EXPECT_THROW(f.Remove(2), std::out_of_range);
    EXPECT_THROW(formats.Item(1), std::out_of_range);
}

} // namespace
