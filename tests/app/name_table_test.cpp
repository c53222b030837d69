/*
 * Checks how NameReplacements loads the [NameStrReplace] section of strings.ini from a folder and
 * maps stored names to display names. Every test writes or points at a file, calls
 * LoadNameReplacements with a folder path, and then checks TranslateName and rows(). A name with
 * no usable entry comes back unchanged, so the identity result is the "not found" case.
 */
#include "app/name_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

NameReplacements fromFile(const TempDir& dir, const std::string& text) {
    TempDir::write(dir.file("strings.ini"), text);
    NameReplacements t;
    t.LoadNameReplacements(dir.path().string());
    return t;
}

TEST(DisplayNames, translationCases) {
    TempDir dir;
    // The text uses CR LF line ends. It mixes good entries with malformed ones (no name, no "=",
    // two "=", empty value) and a second section, so one load covers every parse rule.
    const auto t = fromFile(dir, "[NameStrReplace]\r\n"
                                 "kVp = \"Tube voltage\"\r\n"
                                 "Dose=\"Dose 1\"\r\n"
                                 "Dose=\"Dose 2\"\r\n"
                                 "HVL=Half-value layer\r\n"
                                 "mA=\"a=b\"\r\n"
                                 "=\"nameless\"\r\n"
                                 "NoEquals\r\n"
                                 "Short=x\r\n"
                                 "Empty=\r\n"
                                 "[Other]\r\nTime=\"Other section\"\r\n");
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"kVp", "Tube voltage"},     // blanks around "=" and the quotes go
        {"kvp", "kvp"},              // names match case-sensitively
        {"Dose", "Dose 2"},          // the later entry wins
        {"HVL", "Half-value layer"}, // without quotes the name stays whole
        {"mA", "mA"},                // two "=" make the entry unusable
        {"", ""},                    // a nameless entry matches nothing
        {"NoEquals", "NoEquals"},    //
        {"Short", "x"},              //
        {"Empty", ""},               // an empty display name is still a display name
        {"Time", "Time"},            // other sections are not read
        {"ExposureError", "ExposureError"},
    };
    // The streamed name labels a failure with the case that produced it.
    for (const auto& c : cases)
        EXPECT_EQ(t.TranslateName(c.name), c.shown) << c.name;
}

// Both a folder without strings.ini and a file without the [NameStrReplace] section leave rows()
// empty, and lookups then return the name itself.
TEST(DisplayNames, missingFileOrSectionGivesNoTable) {
    TempDir dir;
    NameReplacements t;
    t.LoadNameReplacements(dir.path().string());
    EXPECT_TRUE(t.rows().empty());
    EXPECT_EQ(t.TranslateName("kVp"), "kVp");
    const auto u = fromFile(dir, "[Settings]\r\nkVp=\"x\"\r\n");
    EXPECT_TRUE(u.rows().empty());
}

TEST(DisplayNames, aLongSectionIsReadWhole) {
    TempDir dir;
    std::string text = "[NameStrReplace]\r\n";
    for (int i = 0; i < 200; ++i)
        text += "Name" + std::to_string(i) + "=\"Display " + std::to_string(i) + "\"\r\n";
    // The assertion keeps the generated section above 4000 bytes, so the checks below run on a
    // section at least that long. Checking the first and last of the 200 entries shows nothing was
    // cut at either end.
    ASSERT_GT(text.size(), 4000u);
    const auto t = fromFile(dir, text);
    EXPECT_EQ(t.rows().size(), 200u);
    EXPECT_EQ(t.TranslateName("Name0"), "Display 0");
    EXPECT_EQ(t.TranslateName("Name199"), "Display 199");
}

// This test reads the real table from the resources folder, reached through the MIRELON_TEST_DATA
// path. It fails if that file is missing or stops mapping ExposureError to "Error".
TEST(DisplayNames, theShippedTableNamesTheErrorRow) {
    NameReplacements t;
    t.LoadNameReplacements(MIRELON_TEST_DATA "/../../resources/program");
    EXPECT_FALSE(t.rows().empty());
    EXPECT_EQ(t.TranslateName("ExposureError"), "Error");
}

} // namespace
