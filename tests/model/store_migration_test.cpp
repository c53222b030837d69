// Stores of the earlier layouts, intact: read as the versions that wrote them read them (records
// one after the other split after each end tag; entries whose line has no check; entries with a
// check and an end mark, perhaps appended to records one after the other, and records written again
// without a time), whatever their records hold, and written again in this version's layout that
// gives back the very same. (What tells the layout is the first line or end mark that reads as one:
// a store whose first is of this version's layout is read as this layout.)
#include "model/store_migration.h"
#include "model/stored_records.h"

#include "support/earlier_stores.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

vb::Date second(int s) {
    return storedTime(vb::DateSerial(2026, 12, 16) + vb::TimeSerial(9, 0, 0) + s / 86400.0);
}

struct Back {
    std::vector<std::pair<std::string, std::optional<vb::Date>>> records;
    std::vector<std::pair<std::string, vb::Date>> comments;
    size_t saves = 0;
    bool operator==(const Back&) const = default;
};

void PrintTo(const Back& b, std::ostream* os) {
    for (const auto& [text, t] : b.records)
        *os << "\n  record " << (t ? store::stampText(*t) : "(no time)") << " " << text.substr(0, 80);
    for (const auto& [text, t] : b.comments)
        *os << "\n  comment " << store::stampText(t) << " " << text.substr(0, 80);
    *os << "\n  " << b.saves << " saves";
}

Back backOf(const std::vector<StoreEntry>& entries) {
    Back b;
    for (const StoreEntry& e : entries) {
        if (e.kind == store::Kind::record) b.records.emplace_back(e.bytes, e.received);
        if (e.kind == store::Kind::comment) b.comments.emplace_back(e.bytes, *e.received);
        b.saves += e.kind == store::Kind::saved;
    }
    return b;
}

TEST(StoreMigration, everyEarlierLayoutReadsAsItAlwaysDidAndIsWrittenAgainTheSame) {
    const std::string a = "<Tavo a>1</Tavo>", b = "<Tavo b>2</Tavo>";
    // (Records of that layout end at the first end tag: what they hold has none.)
    const std::string thisLayout = storedRecordEntry("<Tavo w>9", second(9));
    const std::string claims999 = "<!--MirelonRecord Received=\"2026-12-16 09:00:00.000\" Length=\"999\" "
                                  "Check=\"0123456789ABCDEF\"-->\r\n";
    // A record of the oldest layout holding a whole framed entry and a line that claims 999 bytes.
    const std::string holding = "<Tavo h>" + earlier::record("<Tavo w>1", second(7)) + claims999 + "</Tavo>";
    const FileIdentity id{1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        std::string text;
        Back back;
    };
    const std::vector<Case> cases = {
        {"records one after the other", a + "\r\n" + b + "\r\n", {{{a, {}}, {"\r\n" + b, {}}}, {}, 0}},
        {"the last record without its end tag", a + "<Tavo b>2", {{{a, {}}, {b, {}}}, {}, 0}},
        {"records holding a framed entry and a line claiming more than follows",
         holding + b,
         {{{holding, {}}, {b, {}}}, {}, 0}},
        {"a record holding lines of both layouts",
         "<Tavo c>" + claims999 + thisLayout + "</Tavo>" + b,
         {{{"<Tavo c>" + claims999 + thisLayout + "</Tavo>", {}}, {b, {}}}, {}, 0}},
        {"lines without a check",
         earlier::unframed(earlier::record(a, second(1))) + earlier::unframed(earlier::record(b, second(2))),
         {{{a, second(1)}, {b, second(2)}}, {}, 0}},
        {"framed entries, a comment and a save",
         earlier::record(a, second(1)) + earlier::comment("seen " + claims999, second(1), 7) +
             earlier::saved("/tmp/x.xml", id) + earlier::record(b, second(2)),
         {{{a, second(1)}, {b, second(2)}}, {{"seen " + claims999, second(1)}}, 1}},
        {"records one after the other, then framed entries",
         a + earlier::record(b, second(2)),
         {{{a, {}}, {b, second(2)}}, {}, 0}},
        {"records written again without a time",
         earlier::untimedRecord(a) + earlier::record(b, second(2)),
         {{{a, {}}, {b, second(2)}}, {}, 0}},
        {"framed, the last cut short in its bytes",
         earlier::record(a, second(1)) +
             earlier::record(b, second(2)).substr(0, earlier::record(b, second(2)).find("-->") + 13),
         {{{a, second(1)}, {"<Tavo b></Tavo>", second(2)}}, {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(earlierLayout(c.text));
        EXPECT_EQ(backOf(earlierEntries(c.text)), c.back);
        const LoadedStore migrated = loadedStore(c.text, true);
        EXPECT_EQ(migrated.change, StoreChange::migrated);
        const StoreReading reading = readStore(migrated.text);
        EXPECT_TRUE(reading.clean);
        EXPECT_EQ(backOf(reading.entries), c.back);
        // Known to be this version's, the store is never read as an earlier one.
        EXPECT_EQ(loadedStore(migrated.text, true).change, StoreChange::none);
    }
}

// This version's stores, however damaged at their start, are never taken for earlier ones while
// a line or an end mark of theirs still reads before any of an earlier layout.
TEST(StoreMigration, thisVersionsStoreIsToldByItsFirstLineOrEndMark) {
    const std::string a = storedRecordEntry("<Tavo a>1</Tavo>", second(1));
    const std::string b =
        storedRecordEntry("<Tavo b>" + earlier::record("x", second(3)) + "</Tavo>", second(2));
    EXPECT_FALSE(earlierLayout(a + b));
    EXPECT_FALSE(earlierLayout(std::string(a).replace(20, 5, "xxxxx") + b))
        << "first line damaged: its end mark";
    EXPECT_FALSE(earlierLayout(a.substr(0, 11) + b)) << "first entry cut to its marker";
    EXPECT_FALSE(earlierLayout(std::string(a).replace(0, 1, "\x1C") + b)) << "its first byte damaged";
    EXPECT_TRUE(earlierLayout("")) << "nothing: nothing to tell";
}

} // namespace
