// What the value grid and the tiles show of an exposure: rows, names, marks, tiles, and the
// caption, tool tip and chart notice rules.
#include "app/exposure_content.h"

#include "app/name_table.h"
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one exposure for a test. The exposure is bound to the test's context, has the given
// sensor code (RfHigh unless one is passed) and firmware major 6. Each call to value() or failed()
// returns the maker, so calls can be chained. Values are added in call order, and the tests read
// them back with Item(1) for the first, so Item counts from 1 while the content rows count from 0.
struct ExposureMaker {
    ProgramContext& ctx;
    std::shared_ptr<clsExposure> e = std::make_shared<clsExposure>();

    explicit ExposureMaker(ProgramContext& c, int32_t sensorCode = sensor::RfHigh) : ctx(c) {
        // The context pointer is how the exposure sees the correction switches and FDD distances.
        // The tests set these on ctx before they call show().
        e->context = &ctx;
        e->ExpSensor = sensorCode;
        e->ExpTavoFirmwareMajor = 6;
    }
    // An index of 0 leaves out the Index attribute. value("Illuminance","lx","2",2) parses <Value
    // Type="Illuminance" Unit="lx" Index="2">2</Value>. Measured is set after ParseTo, so the
    // caller's flag wins over anything the parse sets. Unmeasured values end up as empty rows in
    // the grid.
    ExposureMaker& value(const std::string& type, const std::string& unit, const std::string& number,
                         int32_t index = 0, bool measured = true) {
        auto v = std::make_shared<clsValue>();
        std::string text = "<Value Type=\"" + type + "\" Unit=\"" + unit + "\"";
        if (index) text += " Index=\"" + std::to_string(index) + "\"";
        v->ParseTo(text + ">" + number + "</Value>", *e);
        v->Measured = measured;
        e->Values().Add(v);
        return *this;
    }
    // Marks the exposure as failed and gives it both strings. The error text becomes the value of
    // the Error row and the message tile's text; the comment becomes the row's unit and the tile's
    // unit.
    ExposureMaker& failed(const std::string& text, const std::string& comment) {
        e->error(true);
        e->ErrorString(text);
        e->ErrorComment(comment);
        return *this;
    }
};

// A filled grid row has its fourth member set to true. A value-initialised GridRow such as
// kEmptyRow has it false, and that is how the padding rows differ from real ones.
GridRow row(const std::string& n, const std::string& v, const std::string& u, bool corrected = false) {
    return {n, v, u, true, corrected};
}
const GridRow kEmptyRow{};

// Only three internal names get display names here. Anything else, such as kV, Dose or HVL, keeps
// its own name in the rows. The display tests pass no table at all, so there ExposureTime stays
// "ExposureTime".
struct ContentTest : ::testing::Test {
    ProgramContext ctx;
    NameReplacements names;
    ContentTest() {
        names.setEntries({"ExposureError=\"Error\"", "TotalFiltration=\"Total filtration\"",
                          "ExposureTime=\"Exposure time\""});
    }
    ExposureContent show(const ExposureMaker& m) { return exposureContent(*m.e, ctx, &names); }
};

// Rows follow the order in which values were added, and each measured value also gives one
// non-message tile with the row's value and unit. With no comment set, the content carries the
// placeholder "Comment".
TEST_F(ContentTest, valuesFillRowsFromTheTopWithDisplayNames) {
    ExposureMaker m(ctx);
    m.value("kV", "kV", "80.5").value("ExposureTime", "s", "0.1");
    const auto c = show(m);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0], row("kV", m.e->Values().Item(1)->ValueStr(), "kV"));
    EXPECT_EQ(c.rows[1].name, "Exposure time");
    EXPECT_EQ(c.rows[1].value, m.e->Values().Item(2)->ValueStr());
    EXPECT_EQ(c.tiles, (std::vector<LargeValueTile>{{c.rows[0].value, c.rows[0].unit, false},
                                                    {c.rows[1].value, c.rows[1].unit, false}}));
    EXPECT_EQ(c.comment, "Comment");
}

// The error row and the message tile go before the values. That makes three rows and three tiles:
// the error, then kV, then Dose.
TEST_F(ContentTest, exposureInError_showsTheErrorRowAndAMessageTileFirst) {
    ExposureMaker m(ctx);
    m.value("kV", "kV", "80").value("Dose", "Gy", "0.001").failed("kVp invalid", "Signal too low");
    const auto c = show(m);
    ASSERT_EQ(c.rows.size(), 3u);
    EXPECT_EQ(c.rows[0], row("Error", "kVp invalid", "Signal too low"));
    EXPECT_EQ(c.rows[1].name, "kV");
    EXPECT_EQ(c.rows[2].name, "Dose");
    ASSERT_EQ(c.tiles.size(), 3u);
    EXPECT_EQ(c.tiles[0], (LargeValueTile{"kVp invalid", "Signal too low", true}));
    EXPECT_FALSE(c.tiles[1].IsMessage);
}

// Only values whose Index equals ValueIndexSelect (3) are shown, and each name gets that index
// appended. The three illuminance readings therefore give a single row, "Illuminance 3", whose
// value is Item(3), the third one added. Luminance with index 3 gives the second row.
TEST_F(ContentTest, oneReadingOfALightExposure_showsOnlyItsValuesNumbered) {
    ExposureMaker m(ctx, sensor::Light);
    m.value("Illuminance", "lx", "1", 1)
        .value("Illuminance", "lx", "2", 2)
        .value("Illuminance", "lx", "3", 3);
    m.value("Luminance", "cd/m2", "4", 3);
    m.e->ValueIndexSelect = 3;
    const auto c = show(m);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].name, "Illuminance 3");
    EXPECT_EQ(c.rows[0].value, m.e->Values().Item(3)->ValueStr());
    EXPECT_EQ(c.rows[1].name, "Luminance 3");
    EXPECT_EQ(c.tiles.size(), 2u);
}

// A light exposure with nothing at the selected index gives no rows and no tiles. There is not
// even an error or padding row.
TEST_F(ContentTest, lightExposureWithoutValues_showsNothing) {
    ExposureMaker m(ctx, sensor::Light);
    m.e->ValueIndexSelect = 1;
    const auto c = show(m);
    EXPECT_TRUE(c.rows.empty());
    EXPECT_TRUE(c.tiles.empty());
}

// Each case sets the three global correction switches and the exposure's generator and firmware
// major. It then checks the mark suffix that is added both to the row name and to the tile unit,
// and checks whether the row is flagged as corrected. The last case has every switch off, so Dose
// gets no mark and an uncorrected row.
TEST_F(ContentTest, correctedValues_carryTheirMarksInNameAndTileUnit) {
    struct Case {
        bool amx, spc, fdd;
        int32_t generator, major;
        std::string type, unit, marks;
        bool corrected;
    };
    const Case cases[] = {
        // kV corrected by the AMX4+ factor (old firmware, generator 1), both marks when both are on.
        {true, true, false, 1, 4, "kV", "kV", " (AMX4+) (SPC)", true},
        {true, false, false, 1, 4, "kV", "kV", " (AMX4+)", true},
        // Single-phase correction of a newer firmware's kV.
        {false, true, false, 0, 6, "kV", "kV", " (SPC)", true},
        {false, false, true, 0, 6, "Dose", "Gy", " (FDD)", true},
        {false, false, true, 0, 6, "DoseRate", "Gy/s", " (FDD)", true},
        {false, false, true, 0, 6, "DosePerPulse", "Gy", " (FDD)", true},
        {false, false, false, 0, 6, "Dose", "Gy", "", false},
    };
    for (const Case& k : cases) {
        // The trace labels a failing case by type plus marks, for example "kV (AMX4+) (SPC)".
        SCOPED_TRACE(k.type + k.marks);
        ctx.gAMX4P = k.amx;
        ctx.gSinglePhaseCorrection = k.spc;
        ctx.gFDDCompensation = k.fdd;
        ExposureMaker m(ctx);
        m.e->ExpGenerator = k.generator;
        m.e->ExpTavoFirmwareMajor = k.major;
        // wfKV is set to 70 to match the parsed kV value of 70. Non-kV types are given the number
        // 1.
        m.e->wfKV = 70;
        m.value(k.type, k.unit, k.type == "kV" ? "70" : "1");
        const auto c = show(m);
        ASSERT_GE(c.rows.size(), 1u);
        const clsValue& v = *m.e->Values().Item(1);
        EXPECT_EQ(c.rows[0], row(k.type + k.marks, v.ValueStr(), v.UnitStr(), k.corrected));
        EXPECT_EQ(c.tiles[0].Unit, v.UnitStr() + k.marks);
    }
}

// The two unmeasured values (mAs, mA) are not dropped. They become empty rows after the measured
// ones, and the two FDD distance rows close the grid with unit mm and the corrected flag. Empty
// rows give no tile, so there are 2 value tiles plus 2 distance tiles, 4 in all. The distance
// tiles carry the shortened units "mm FDD me." and "mm FDD cal.".
TEST_F(ContentTest, distanceRows_closeTheGridAfterEmptyRowsOfUnmeasuredValues) {
    ctx.gFDDCompensation = true;
    ctx.gFDDMeasuredDistance = 700;
    ctx.gFDDCalculatedDistance = 1000;
    ExposureMaker m(ctx);
    m.value("kV", "kV", "80").value("mAs", "mAs", "0", 0, false).value("ExposureTime", "s", "0.1");
    m.value("mA", "mA", "0", 0, false);
    const auto c = show(m);
    ASSERT_EQ(c.rows.size(), 6u);
    EXPECT_EQ(c.rows[0].name, "kV");
    EXPECT_EQ(c.rows[1].name, "Exposure time");
    EXPECT_EQ(c.rows[2], kEmptyRow);
    EXPECT_EQ(c.rows[3], kEmptyRow);
    EXPECT_EQ(c.rows[4], row("FDD measured distance", "700", "mm", true));
    EXPECT_EQ(c.rows[5], row("FDD calculated distance", "1000", "mm", true));
    ASSERT_EQ(c.tiles.size(), 4u);
    EXPECT_EQ(c.tiles[2], (LargeValueTile{"700", "mm FDD me.", false}));
    EXPECT_EQ(c.tiles[3], (LargeValueTile{"1000", "mm FDD cal.", false}));
}

// 23 values plus the error row make 24 rows, but the tiles stop at kMaxTiles with the message tile
// first. Because the message takes slot 0, tile 20 holds Item(20), the 20th value.
TEST_F(ContentTest, tilesStopAtTheListsCapacity) {
    ExposureMaker m(ctx);
    for (int i = 0; i < 23; ++i)
        m.value("Dose", "Gy", std::to_string(i + 1));
    m.failed("Error", "");
    const auto c = show(m);
    EXPECT_EQ(c.rows.size(), 24u);
    ASSERT_EQ(c.tiles.size(), static_cast<size_t>(kMaxTiles));
    EXPECT_TRUE(c.tiles[0].IsMessage);
    EXPECT_EQ(c.tiles[20].Text, m.e->Values().Item(20)->ValueStr());
}

// The settings line is four spaces followed by SettingsStr(false) with a five-space separator. An
// explicit ExpComment replaces the "Comment" placeholder.
TEST_F(ContentTest, settingsLineAndComment) {
    ExposureMaker m(ctx, sensor::mAs);
    m.e->ExpComment = "after repair";
    const auto c = show(m);
    EXPECT_EQ(c.settings, "    " + m.e->SettingsStr(false, "     "));
    EXPECT_EQ(c.settings.substr(0, 14), "    Sensor:mAs");
    EXPECT_EQ(c.comment, "after repair");
}

TEST(TileUnit, replacementsInTheirOrder) {
    struct Case {
        std::string unit, name, tile;
    };
    // The cases depend on the order of the checks. An mmAl unit becomes "mm Al" plus TF or HVL
    // before any "peak" test, and "peak" only matches in lower case. A pulse unit becomes "pulses"
    // for Pulses and "pulse peak" when the name holds "peak".
    const Case cases[] = {
        {"mmAl", "Total filtration", "mm Al TF"},
        {"mmAl", "TotalFiltration", "mm Al TF"},
        {"mmAl", "HVL", "mm Al HVL"},
        {"mmAl", "kV peak", "mm Al HVL"}, // mmAl wins over "peak"
        {"kV", "kV peak", "kV peak"},
        {"kV", "kV Peak", "kV"}, // "peak" is case-sensitive
        {"pulse", "Pulses", "pulses"},
        {"pulse", "peak count", "pulse peak"},
        {"Gy", "Dose", "Gy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileUnit(c.unit, c.name), c.tile) << c.unit << " / " << c.name;
}

TEST(ChartNotice, kvOutOfRangeOnRadiationSensorsOnly) {
    struct Case {
        int32_t sensorCode;
        bool inRange, reference;
        int32_t notice;
    };
    // Notice 1 means out of range with the reference kV shown, and 2 means out of range without
    // it. 0 is given for an in-range kV and for the mAs, Light and CTDose sensors whatever the
    // range. Sensor None behaves like the radiation sensors.
    const Case cases[] = {
        {sensor::Mammography, false, true, 1}, {sensor::Mammography, false, false, 2},
        {sensor::RfHigh, false, false, 2},     {sensor::RfLow, false, true, 1},
        {sensor::None, false, false, 2},       {sensor::RfHigh, true, false, 0},
        {sensor::mAs, false, false, 0},        {sensor::Light, false, true, 0},
        {sensor::CTDose, false, false, 0},
    };
    for (const Case& c : cases) {
        clsExposure e;
        e.ExpSensor = c.sensorCode;
        e.kvInRange = c.inRange;
        EXPECT_EQ(chartNotice(e, c.reference), c.notice) << c.sensorCode;
    }
}

TEST(GridToolTip, onlyAmxCorrectedRowsExplainThemselves) {
    // The tool tip follows the row name. A name holding "(AMX4+)" gets the text, alone or with
    // "(SPC)"; SPC-only and FDD rows get none.
    EXPECT_EQ(gridToolTip("kV (AMX4+)"), "This value is calculated");
    EXPECT_EQ(gridToolTip("kV (AMX4+) (SPC)"), "This value is calculated");
    EXPECT_EQ(gridToolTip("kV (SPC)"), "");
    EXPECT_EQ(gridToolTip("Dose (FDD)"), "");
}

TEST(Caption, fileNameAndChangedMark) {
    struct Case {
        std::string comment, file;
        bool changed;
        std::string caption;
    };
    // The caption is built from a comment, version parts 1 and 4, build 17, a changed flag and a
    // file name. A file adds " - path", an unsaved change adds " *", and an empty file or no
    // change leaves these out. The comment "BETA 2" adds ", BETA 2 of v.1.4 (b17)", while
    // "release" leaves the caption plain.
    const Case cases[] = {
        {"", "/home/u/shots.xml", true, "Mirelon - /home/u/shots.xml *"}, {"", "", true, "Mirelon *"},
        {"", "/home/u/shots.xml", false, "Mirelon - /home/u/shots.xml"},  {"", "", false, "Mirelon"},
        {"BETA 2", "", false, "Mirelon, BETA 2 of v.1.4 (b17)"},          {"release", "", false, "Mirelon"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captionText({c.comment, 1, 4, 17, c.changed, c.file}), c.caption);
}

} // namespace
