// The records in the recovery store's text: each with its receive time and exactly its bytes,
// whatever they hold; comments and save notes beside them; and damage that stays where it is.
#include "model/stored_records.h"

#include "support/record_builder.h"
#include "support/stored_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::string_literals;

namespace {

vb::Date noon() {
    return vb::DateSerial(2026, 12, 15) + vb::TimeSerial(12, 0, 0);
}

// What a note written behind text names.
uint64_t chainOf(const std::string& text) {
    return entriesChain(readStore(text).entries);
}

vb::Date second(int s) {
    return storedTime(noon() + s / 86400.0);
}

// What a record, a comment or a path may hold that looks like the store's own text.
std::vector<std::string> hardBytes() {
    const std::string entry = storedRecordEntry("<Tavo e>1</Tavo>", second(50));
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    return {
        entry,                                    // an entry of this layout, pasted whole
        entry.substr(0, entry.find("-->") + 5),   // its line alone
        entry.substr(entry.rfind("<!--Mirelon")), // its end mark alone
        "<!--Mirelon",
        "\x1B"s,
        "\x1BM\x1B"
        "E\x1B\x1B<!--Mirelon\x1BM",
        "<!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"3\" "
        "Check=\"0123456789ABCDEF\"-->\r\nabc"
        "<!--MirelonEnd Length=\"3\" Check=\"0123456789ABCDEF\"-->\r\n", // an entry of the earlier layout
        all,
        "",
    };
}

TEST(StoredRecords, eachRecordComesBackExactlyWithItsTime) {
    const std::string rf = recordbuilder::readFixture("record_v600_rf.txt");
    std::vector<std::string> records = {rf, rf.substr(0, rf.find("</Tavo>"))};
    for (const std::string& b : hardBytes())
        records.push_back("<Tavo x>" + b + "</Tavo>");
    std::string text;
    for (size_t i = 0; i < records.size(); ++i)
        text += storedRecordEntry(records[i], second(static_cast<int>(i)));
    const StoreReading reading = readStore(text);
    EXPECT_TRUE(reading.clean);
    ASSERT_EQ(reading.entries.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reading.entries[i].bytes, records[i]);
        EXPECT_EQ(reading.entries[i].received, second(static_cast<int>(i)));
        EXPECT_FALSE(reading.entries[i].damaged);
    }
}

// The layout as it stands on disk: stores written by this version must read the same in every later
// one, so the checks are pinned here.
TEST(StoredRecords, theLayoutIsReadableTextWithTheTimeToTheMillisecond) {
    const vb::Date t = noon() + 0.1234567 / 86400.0;
    const vb::Date kept = storedTime(t);
    EXPECT_NEAR((kept - noon()) * 86400.0, 0.123, 1e-6);
    EXPECT_EQ(storedTime(kept), kept);
    EXPECT_EQ(
        storedRecordEntry("<Tavo a><!--Mirelon\x1B</Tavo>", t),
        "<!--MirelonRecord Received=\"2026-12-15 12:00:00.123\" Length=\"19\" Check=\"4F1C34C885093876\" "
        "Line=\"407AAD987A10A8F4\"-->\r\n"
        "<Tavo a>\x1BM\x1B"
        "E</Tavo><!--MirelonEnd Line=\"407AAD987A10A8F4\"-->\r\n");
    EXPECT_EQ(store::recordEntry("", std::nullopt),
              "<!--MirelonRecord Length=\"0\" Check=\"86FF88E2CD790927\" "
              "Line=\"D6E5C423CEA3AC43\"-->\r\n<!--MirelonEnd "
              "Line=\"D6E5C423CEA3AC43\"-->\r\n");
    EXPECT_EQ(*storedRecords(storedRecordEntry("", t)).at(0).received, kept);
    // Just before midnight rounds into the next day whole.
    const vb::Date late = vb::DateSerial(2026, 12, 31) + (86400.0 - 0.0004) / 86400.0;
    EXPECT_NE(storedRecordEntry("", late).find("\"2027-01-01 00:00:00.000\""), std::string::npos);
}

// A save notes the file it wrote. While that file is the one written, the records before the note
// are in it; the note holds no record and never cuts one short.
TEST(StoredRecords, aSavesNoteMarksWhatTheFileItWroteHolds) {
    TempDir dir;
    const std::string path =
        dir.file("Röntgen \"log\" <!--Mirelon\x1B-->\r\n.xml"); // any name a file system allows
    TempDir::write(path, "saved");
    const FileIdentity written = *fileIdentityOf(path);
    const std::string a = storedRecordEntry("<Tavo a>1</Tavo>", second(0));
    const std::string b = storedRecordEntry("<Tavo b>2</Tavo>", second(1));
    const std::string note = savedNoteEntry(path, written, chainOf(a));
    EXPECT_EQ(note.rfind("<!--MirelonSaved Device=\"", 0), 0u) << note;

    EXPECT_EQ(unsavedFrom(a + note), (a + note).size()) << "all saved";
    EXPECT_EQ(unsavedFrom(a + note + b), (a + note).size()) << "the record after the note is not";
    EXPECT_EQ(storedTexts(a + note + b), (std::vector<std::string>{"<Tavo a>1</Tavo>", "<Tavo b>2</Tavo>"}));
    EXPECT_EQ(unsavedFrom(a + b), 0u);
    EXPECT_EQ(unsavedFrom(savedNoteEntry(path, written, 0) + b), savedNoteEntry(path, written, 0).size())
        << "a note at the start names no entry";

    // The file is no longer the one written (the rename never took place, or another program
    // replaced it since): the records stay the store's.
    FileIdentity other = written;
    ++other.size;
    EXPECT_EQ(unsavedFrom(a + savedNoteEntry(path, other, chainOf(a)) + b), 0u);
    EXPECT_EQ(unsavedFrom(a + savedNoteEntry(dir.file("gone.xml"), written, chainOf(a))), 0u);
    // Of two notes the last one that holds counts.
    EXPECT_EQ(unsavedFrom(a + note + b + savedNoteEntry(path, other, chainOf(a + note + b))),
              (a + note).size());
    // A note written again elsewhere (a write repeated, or gone astray) is no note: the records before
    // it are no file's for it.
    EXPECT_EQ(unsavedFrom(a + note + b + note), (a + note).size());
    EXPECT_EQ(unsavedFrom(b + note), 0u);
    // Written again (the store damaged elsewhere), each note stays what it was.
    const std::string damaged = a + note + b + note + b.substr(0, 50);
    EXPECT_EQ(unsavedFrom(loadedStore(damaged, false).text), unsavedFrom(a + note));
    // A note cut short by the end of the program is no note.
    EXPECT_EQ(unsavedFrom(a + note.substr(0, note.size() - 50)), 0u);
    // A record brought back by Redo after a save is written again: both copies count.
    EXPECT_EQ(storedTexts(a + note + a).size(), 2u);
}

// The comment notes come back in order, each with the time and the key of its exposure; they hold
// anything (entries of the store among it), are no records, and one cut short is left out.
TEST(StoredRecords, commentNotesComeBackInOrderAndAreNoRecords) {
    const std::string a = storedRecordEntry("<Tavo a>1</Tavo>", second(0));
    const uint64_t keyA = storedRecordKey("<Tavo a>1</Tavo>");
    std::string text = a + storedCommentEntry("first", second(0), keyA);
    for (const std::string& b : hardBytes())
        text += storedCommentEntry(b + a, second(1), keyA);
    text += storedCommentEntry("cut short", second(2), keyA).substr(0, 95);
    EXPECT_EQ(storedTexts(text), (std::vector<std::string>{"<Tavo a>1</Tavo>"}));
    const std::vector<StoredComment> back = storedComments(text);
    ASSERT_EQ(back.size(), 1 + hardBytes().size());
    EXPECT_EQ(back[0].text, "first");
    EXPECT_EQ(back[0].record, keyA);
    EXPECT_EQ(back[0].received, second(0));
    for (size_t i = 0; i < hardBytes().size(); ++i)
        EXPECT_EQ(back[i + 1].text, hardBytes()[i] + a);
}

// The short names of what a store gives back: r<n> a whole record, d<n> what there is of a damaged
// one (with its time), c<n> a comment, s a save note.
std::string named(const StoreReading& reading) {
    std::string out;
    for (const StoreEntry& e : reading.entries) {
        if (!out.empty()) out += " ";
        if (e.kind == store::Kind::saved) {
            out += "s";
            continue;
        }
        const int n = e.received ? static_cast<int>(std::lround((*e.received - noon()) * 86400.0)) : -1;
        out += (e.kind == store::Kind::comment ? "c" : e.damaged ? "d" : "r") + std::to_string(n);
    }
    return out;
}

std::string unixLines(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// Damage stays where it is: each store, damaged in one place, gives back every record, comment and
// note the damage did not touch, exactly and with its time; a damaged record what it holds, with
// its time only while its line is whole; nothing made of the bytes of a comment or a record, even
// of an entry of the same store pasted into one; and its rewrite keeps all of that, once.
TEST(StoredRecords, damageInOnePlaceAltersNothingElse) {
    const std::string r0 = "<Tavo a>first</Tavo>";
    const std::string r2 = "<Tavo b>second</Tavo>";
    const std::string e0 = storedRecordEntry(r0, second(0));
    const std::string e2 = storedRecordEntry(r2, second(2));
    // A comment holding a whole entry of the store (pasted by the user), and the same in a record.
    const std::string c1 = storedCommentEntry("see " + e2, second(1), storedRecordKey(r0));
    const std::string e3 = storedRecordEntry("<Tavo c>" + e0 + "</Tavo>", second(3));
    const std::string s =
        savedNoteEntry("/tmp/none.xml", FileIdentity{1, 2, 3, 4, 5}, chainOf(e0 + c1 + e2 + e3));
    const std::string intact = e0 + c1 + e2 + e3 + s;
    const size_t at1 = e0.size(), at2 = at1 + c1.size(), at3 = at2 + e2.size(), at4 = at3 + e3.size();
    const auto flip = [&intact](size_t at, int bit) {
        std::string t = intact;
        t[at] = static_cast<char>(t[at] ^ (1 << bit));
        return t;
    };
    const auto erase = [&intact](size_t at, size_t n) { return std::string(intact).erase(at, n); };
    const auto insert = [&intact](size_t at, const std::string& bytes) {
        return std::string(intact).insert(at, bytes);
    };
    const size_t pasted = at1 + c1.find("\x1BM"); // the escaped marker of the entry pasted in the comment
    const size_t mark0 = e0.rfind("<!--Mirelon");
    struct Case {
        const char* what;
        std::string text;
        const char* back;
        bool clean = false; // as this version writes a store: nothing to write again
    };
    const std::vector<Case> cases = {
        {"intact", intact, "r0 c1 r2 r3 s", true},
        {"a bit of a record's time: no wrong time", flip(e0.find("12:00:00") + 1, 0), "c1 r2 r3 s"},
        {"a bit of a comment's record key", flip(at1 + c1.find("Record=") + 9, 1), "r0 r2 r3 s"},
        {"a bit of a note's identity", flip(at4 + s.find("Inode=") + 7, 0), "r0 c1 r2 r3"},
        {"a bit of a record's bytes", flip(e0.find("first"), 2), "d0 c1 r2 r3 s"},
        {"zeros in a record's bytes", intact.substr(0, 130) + std::string(4, '\0') + intact.substr(134),
         "d0 c1 r2 r3 s"},
        {"bytes lost in a record", erase(e0.find("first"), 3), "d0 c1 r2 r3 s"},
        {"bytes lost in a comment", erase(at1 + c1.find("see"), 3), "r0 r2 r3 s"},
        {"an end mark that lost its last byte", erase(mark0 + 42, 1), "r0 c1 r2 r3 s"},
        {"an end mark that lost bytes in its middle", erase(mark0 + 20, 5), "r0 c1 r2 r3 s"},
        {"an end mark that lost its marker", erase(mark0, 11), "c1 r2 r3 s"},
        {"an end mark lost whole", erase(mark0, 43), "r0 c1 r2 r3 s"},
        {"a comment's end mark lost whole", erase(at2 - 43, 43), "r0 c1 r2 r3 s"},
        {"the escape of the pasted entry lost", erase(pasted, 1), "r0 r2 r3 s"},
        {"the escape of the pasted entry lost with its marker", erase(pasted, 2), "r0 r2 r3 s"},
        {"a marker written before the pasted entry's line", insert(pasted + 2, "<!--Mirelon"), "r0 r2 r3 s"},
        {"a marker before the pasted line, cut after its bytes",
         insert(pasted + 2, "<!--Mirelon").substr(0, pasted + 2 + e2.find("-->") + 5 + r2.size()), "r0"},
        {"a marker in a record before the pasted line, and one after its bytes",
         insert(at3 + e3.find("\x1BM") + 2 + e0.find("-->") + 5 - 11 + r0.size(), "<!--Mirelon")
             .insert(at3 + e3.find("\x1BM") + 2, "<!--Mirelon"),
         "r0 c1 r2 s"},
        {"a line written twice", insert(at2, e2.substr(0, e2.find("-->") + 5)), "r0 c1 r2 r3 s"},
        {"a record written twice", insert(at3, e2), "r0 c1 r2 r2 r3 s", true},
        {"a comment written twice (as when given again)", insert(at2, c1), "r0 c1 c1 r2 r3 s", true},
        {"cut in a record's line", intact.substr(0, at2 + 40), "r0 c1"},
        {"cut in a record's bytes", intact.substr(0, at2 + e2.find("second")), "r0 c1 d2"},
        {"cut in a record's end mark", intact.substr(0, at3 - 10), "r0 c1 r2"},
        {"cut in a comment's bytes", intact.substr(0, at1 + c1.find("see") + 2), "r0"},
        {"zeros after the end", intact + std::string(100, '\0'), "r0 c1 r2 r3 s"},
        {"zeros over the last end mark (the power went)",
         intact.substr(0, intact.size() - 20) + std::string(20, '\0'), "r0 c1 r2 r3 s"},
        {"zeros over a record's last bytes and end mark", intact.substr(0, at3 - 50) + std::string(50, '\0'),
         "r0 c1 d2"},
        {"a record ending in zeros cut in its end mark",
         e0 + storedRecordEntry("<Tavo z>" + std::string(8, '\0'), second(2)).substr(0, 150), "r0 r2"},
        {"line ends converted", unixLines(intact), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoreReading reading = readStore(c.text);
        EXPECT_EQ(named(reading), c.back);
        EXPECT_EQ(reading.clean, c.clean);
        // Written again, the store gives back the very same and needs no more.
        const LoadedStore again = loadedStore(c.text, false);
        EXPECT_EQ(again.change, c.clean ? StoreChange::none : StoreChange::sealed);
        EXPECT_TRUE(readStore(again.text).clean);
        EXPECT_EQ(named(readStore(again.text)), c.back);
        EXPECT_EQ(storedTexts(again.text), storedTexts(c.text));
    }
}

} // namespace
