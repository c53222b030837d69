/*
 * Tests how the settings file is parsed and written. Single values are checked through iniBool and
 * iniLong. Whole files are checked through a SettingsFile on a file in a fresh TempDir, which
 * loads into or saves from a ProgramContext. The tests cover the defaults a missing or hand-edited
 * file gives, the exact text and key order a save produces, and how a save treats keys and
 * sections it does not own.
 */
#include "app/settings_file.h"
#include "model/context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

struct BoolCase {
    const char* text;
    bool expected;
};

// The match is exact and case-sensitive: lower or upper case, numbers, a trailing space and empty
// text all read as false.
TEST(SettingsReading, onlyTheExactTextTrueIsTrue) {
    const BoolCase cases[] = {{"True", true}, {"true", false},  {"TRUE", false},
                              {"", false},    {"1", false},     {"-1", false},
                              {"Yes", false}, {"False", false}, {"True ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(iniBool(c.text), c.expected) << '"' << c.text << '"';
}

struct NumberCase {
    const char* text;
    int32_t def;
    int32_t expected;
};

TEST(SettingsReading, numbersFallBackToTheDefaultWhenNotNumeric) {
    // "2.5" gives 2 and "3.5" gives 4, so halves round to the even neighbour. "1e2" gives 100.
    // "99999999999" overflows int32_t and falls back to the default 1, while 2147483647 still
    // fits. Trailing letters, as in "12abc", also give the default.
    const NumberCase cases[] = {{"3", 0, 3},
                                {" 7 ", 0, 7},
                                {"abc", 0, 0},
                                {"", 1, 1},
                                {"-2", 1, -2},
                                {"2.5", 0, 2},
                                {"3.5", 0, 4},
                                {"12abc", 5, 5},
                                {"1e2", 0, 100},
                                {"99999999999", 1, 1},
                                {"2147483647", 0, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(iniLong(c.text, c.def), c.expected) << '"' << c.text << '"';
}

TEST(SettingsFile, missingFileGivesEveryDefault) {
    TempDir dir;
    SettingsFile f(dir.file("mirelon.ini"));
    // Each field is set away from its default, so the checks prove that loading overwrites it
    // rather than leaving it.
    ProgramContext ctx;
    ctx.COM = 9;
    ctx.PlaySound = true;
    ctx.gAMX4P = true;
    ctx.ShowChart = false;
    ctx.ShowLargeValues = false;
    f.LoadSettings(ctx);
    EXPECT_EQ(ctx.COM, 0);
    EXPECT_EQ(ctx.StartCol, 1);
    EXPECT_EQ(ctx.StartRow, 1);
    EXPECT_FALSE(ctx.IncludeSerial || ctx.IncludeExposureNr || ctx.IncludeExposureDate ||
                 ctx.IncludeExposureSettings || ctx.PlaySound || ctx.AutoChartToExcel ||
                 ctx.gSinglePhaseCorrection || ctx.SkinStyle || ctx.gAMX4P);
    EXPECT_TRUE(ctx.DisplayReferenceKv);
    EXPECT_TRUE(ctx.ShowChart);
    EXPECT_TRUE(ctx.ShowLargeValues);
    EXPECT_TRUE(ctx.UndoRedoInMirelon);
    EXPECT_TRUE(ctx.UndoRedoInExcel);
    // Loading from a missing file must not create it.
    EXPECT_TRUE(dir.names().empty()) << "reading creates no file";
}

TEST(SettingsFile, readsHandEditedValuesByTheFileRules) {
    TempDir dir;
    // The section is written "[settings]" in lower case and its keys are still read.
    // "IncludeSerial = True" shows that spaces around '=' are accepted.
    TempDir::write(dir.file("mirelon.ini"),
                   "[settings]\r\nCOM=abc\r\nPlaySound=true\r\nDisplayReferenceKv=\r\n"
                   "IncludeSerial = True\r\nStartCol=3\r\nAMX4p=True\r\n"
                   "UndoRedoInExcel=False\r\n[Show]\r\nChart=False\r\nLargeValues=False\r\n");
    SettingsFile f(dir.file("mirelon.ini"));
    ProgramContext ctx;
    ctx.gAMX4P = true;
    f.LoadSettings(ctx);
    EXPECT_EQ(ctx.COM, 0);
    EXPECT_FALSE(ctx.PlaySound) << "lower-case true";
    EXPECT_FALSE(ctx.DisplayReferenceKv) << "present but empty";
    EXPECT_TRUE(ctx.IncludeSerial);
    EXPECT_EQ(ctx.StartCol, 3);
    EXPECT_EQ(ctx.StartRow, 1) << "missing";
    // The file says True and the context started true, yet loading yields false.
    EXPECT_FALSE(ctx.gAMX4P) << "never read from the file";
    EXPECT_FALSE(ctx.UndoRedoInExcel);
    EXPECT_TRUE(ctx.UndoRedoInMirelon);
    EXPECT_FALSE(ctx.ShowChart);
    // The file's False is ignored for this key.
    EXPECT_TRUE(ctx.ShowLargeValues) << "always on after reading";
}

TEST(SettingsFile, valuesAreCutTo255Characters) {
    TempDir dir;
    const std::string longValue(300, 'x');
    TempDir::write(dir.file("mirelon.ini"), "[SkipCalibrationWarning]\r\nED_12=" + longValue + "\r\n");
    SettingsFile f(dir.file("mirelon.ini"));
    // The 300-character value comes back cut to 255, and a missing key returns the given default.
    EXPECT_EQ(f.ReadIniValue("SkipCalibrationWarning", "ED_12", ""), std::string(255, 'x'));
    EXPECT_EQ(f.ReadIniValue("SkipCalibrationWarning", "ED_13", "none"), "none");
}

TEST(SettingsFile, savedFileHoldsExactlyTheKeysInTheirOrder) {
    TempDir dir;
    SettingsFile f(dir.file("mirelon.ini"));
    ProgramContext ctx;
    f.LoadSettings(ctx);
    ctx.COM = 3;
    ctx.StartCol = 2;
    ctx.StartRow = 10;
    ctx.PlaySound = true;
    ctx.gAMX4P = true; // a log file switched it on; the file keeps False
    ctx.ShowChart = false;
    // The save still writes LargeValues=True, and AMX4p=False despite gAMX4P.
    ctx.ShowLargeValues = false;
    f.SaveSettings(ctx);
    // The expected text is the full file: CRLF line ends, "[Settings]" first, then "[Show]", with
    // every key in this fixed order.
    EXPECT_EQ(
        TempDir::read(dir.file("mirelon.ini")),
        "[Settings]\r\nCOM=3\r\nStartCol=2\r\nStartRow=10\r\nIncludeSerial=False\r\nIncludeExposureNr="
        "False\r\n"
        "IncludeExposureDate=False\r\nIncludeExposureSettings=False\r\nPlaySound=True\r\n"
        "DisplayReferenceKv=True\r\nAutoChartToExcel=False\r\nAMX4p=False\r\nSinglePhaseCorrection=False\r\n"
        "SkinStyle=False\r\nUndoRedoInMirelon=True\r\nUndoRedoInExcel=True\r\n"
        "[Show]\r\nChart=False\r\nLargeValues=True\r\n");
}

TEST(SettingsFile, savingKeepsForeignKeysAndSectionsAndReplacesInPlace) {
    TempDir dir;
    TempDir::write(dir.file("mirelon.ini"),
                   "[SkipCalibrationWarning]\r\nED_5=2024-01-02\r\n[Settings]\r\nAMX4p=True\r\nCOM=7\r\n");
    SettingsFile f(dir.file("mirelon.ini"));
    ProgramContext ctx;
    f.LoadSettings(ctx);
    EXPECT_EQ(ctx.COM, 7);
    f.SaveSettings(ctx);
    const std::string text = TempDir::read(dir.file("mirelon.ini"));
    // rfind at position 0 checks for a prefix. The foreign section stays first, and the existing
    // keys keep their places, with AMX4p rewritten to False. Keys that were absent follow after
    // this prefix.
    EXPECT_EQ(text.rfind(
                  "[SkipCalibrationWarning]\r\nED_5=2024-01-02\r\n[Settings]\r\nAMX4p=False\r\nCOM=7\r\n", 0),
              0u)
        << text;
    // The "[Show]" section, absent before, is added by the save.
    EXPECT_EQ(f.ReadIniValue("Show", "LargeValues", ""), "True");
}

TEST(SettingsFile, writeFailureIsIgnored) {
    TempDir dir;
    // The "file" is a folder: nothing can be written, and nothing throws.
    SettingsFile f(dir.path().string());
    ProgramContext ctx;
    EXPECT_NO_THROW(f.SaveSettings(ctx));
    // A default-constructed SettingsFile names no file: saving does nothing visible and reads
    // return the default.
    SettingsFile none;
    EXPECT_NO_THROW(none.SaveSettings(ctx));
    EXPECT_EQ(none.ReadIniValue("Settings", "COM", "0"), "0");
}

} // namespace
