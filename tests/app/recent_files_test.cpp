/*
 * Tests clsRecentFiles, a list of at most five paths. The list is mirrored into a vector of menu
 * items and stored as the values RecentFile1 to RecentFile5 under one key of a file-backed
 * RegistryStore in a temporary directory. Init must come first: it binds the menu, the capacity
 * and the key. After that come LoadFromReg, SavePath, RemovePath and SaveToReg. A list built with
 * a null store keeps its paths in memory only.
 */
#include "app/recent_files.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

const char* const kKey = "SOFTWARE\\Ostrana\\Mirelon";

struct RecentFixture : ::testing::Test {
    TempDir dir;
    platform::RegistryStore reg{dir.file("registry.ini")};
    // The menu starts as a single visible separator, the one before the list.
    RecentMenuItems menu{{"-", true}};
    clsRecentFiles list{&reg};

    // After Init with capacity 5 the menu holds 7 items: the separator, five path slots and a
    // closing separator.
    void SetUp() override { list.Init(&menu, 5, kKey); }
    // What the File menu shows between its separator and Exit.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& i : menu)
            if (i.visible) out.push_back(i.caption);
        return out;
    }
    void setReg(int i, const std::string& v) {
        reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile" + std::to_string(i), v);
    }
    std::string getReg(int i) const {
        // The "<missing>" default tells an absent value apart from an empty one.
        return reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile" + std::to_string(i), "<missing>");
    }
};

TEST_F(RecentFixture, emptyRegistryShowsOnlyTheSeparatorThenOneOpenAddsPathAndClosingSeparator) {
    list.LoadFromReg();
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"-"}));
    list.SavePath("/logs/a.xml");
    // The closing separator shows only once at least one path is listed.
    EXPECT_EQ(shown(), (std::vector<std::string>{"-", "/logs/a.xml", "-"}));
}

TEST_F(RecentFixture, listSequences) {
    struct Step {
        const char* path;
        bool first;
        std::vector<std::string> expected;
    };
    // With first set to true a path goes to the top, otherwise to the end. Paths compare exactly,
    // so a difference in case makes a new entry. Beyond five paths the last one is dropped.
    const Step steps[] = {
        {"a", true, {"a"}},
        {"b", true, {"b", "a"}},
        {"c", true, {"c", "b", "a"}},
        {"a", true, {"a", "c", "b"}},      // already listed: moves to the top
        {"A", true, {"A", "a", "c", "b"}}, // case differs: another entry
        {"d", true, {"d", "A", "a", "c", "b"}},
        {"e", true, {"e", "d", "A", "a", "c"}},  // a sixth drops the oldest
        {"z", false, {"e", "d", "A", "a", "c"}}, // added at the end, then cut off again
        {"d", false, {"e", "A", "a", "c", "d"}}, // moved to the end
    };
    for (const auto& s : steps) {
        list.SavePath(s.path, s.first);
        EXPECT_EQ(list.paths(), s.expected) << "after " << s.path;
    }
    EXPECT_EQ(list.GetPath(1), "e");
    EXPECT_EQ(list.GetPath(5), "d");
    // GetPath is 1-based and throws for any position outside 1 to count.
    EXPECT_THROW(list.GetPath(0), std::out_of_range);
    EXPECT_THROW(list.GetPath(6), std::out_of_range);
    list.RemovePath("A");
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"e", "a", "c", "d"}));
    // With four paths left, the fifth path slot (menu[5]) is hidden and the closing separator
    // (menu[6]) stays visible.
    EXPECT_FALSE(menu[5].visible);
    EXPECT_TRUE(menu[6].visible);
}

// SaveToReg writes empty strings to the positions past the list, so old values cannot come back on
// the next load.
TEST_F(RecentFixture, registryRoundTripClearsStalePositions) {
    for (int i = 1; i <= 5; ++i)
        setReg(i, "old" + std::to_string(i));
    list.SavePath("x.xml");
    list.SavePath("y.xml");
    list.SaveToReg();
    EXPECT_EQ(getReg(1), "y.xml");
    EXPECT_EQ(getReg(2), "x.xml");
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(getReg(i), "") << i;

    RecentMenuItems menu2{{"-", true}};
    clsRecentFiles again(&reg);
    again.Init(&menu2, 5, kKey);
    again.LoadFromReg();
    EXPECT_EQ(again.paths(), (std::vector<std::string>{"y.xml", "x.xml"}));
}

TEST_F(RecentFixture, loadingSkipsEmptyValuesAndKeepsTheLastOfTwoEqualPaths) {
    setReg(1, "same");
    setReg(2, "other");
    setReg(3, "same");
    setReg(4, "");
    setReg(5, "last");
    list.LoadFromReg();
    // Positions are read in order and empty ones are skipped; "same" sits at 1 and at 3, and only
    // the later place is kept.
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"other", "same", "last"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"-", "other", "same", "last", "-"}));
}

TEST_F(RecentFixture, noStoreReadsNothingAndWritesNothing) {
    RecentMenuItems m{{"-", true}};
    // With no store, loading finds nothing and saving does nothing, but the in-memory list still
    // works.
    clsRecentFiles none(nullptr);
    none.Init(&m, 5, kKey);
    none.LoadFromReg();
    none.SavePath("a");
    EXPECT_NO_THROW(none.SaveToReg());
    EXPECT_EQ(none.count(), 1);
}

} // namespace
