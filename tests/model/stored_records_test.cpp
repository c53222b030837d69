// The records in the recovery store's text: each with its receive time and exactly its bytes,
// and stores written before the times were kept still read as they always were.
#include "model/stored_records.h"

#include "support/record_builder.h"
#include "support/stored_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

vb::Date noon() {
    return vb::DateSerial(2026, 12, 15) + vb::TimeSerial(12, 0, 0);
}

TEST(StoredRecords, eachRecordComesBackExactlyWithItsTime) {
    const vb::Date kNoon = noon();
    const std::string rf = recordbuilder::readFixture("record_v600_rf.txt");
    std::string cut = rf;
    cut.resize(cut.find("</Tavo>"));
    const std::vector<std::string> records = {
        rf,
        cut, // damaged: no end tag, so the old split would run it into the next one
        std::string("<Tavo x>\0\xB5\xFF</Tavo>\r\n", 20),
        "<Tavo y>a line <!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"3\"-->\r\nabc</Tavo>",
        "",
    };
    std::string text;
    for (size_t i = 0; i < records.size(); ++i)
        text += storedRecordEntry(records[i], kNoon + static_cast<double>(i) / 86400.0);
    const std::vector<StoredRecord> back = storedRecords(text);
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].text, records[i]);
        ASSERT_TRUE(back[i].received);
        EXPECT_EQ(*back[i].received, storedTime(kNoon + static_cast<double>(i) / 86400.0));
    }
}

TEST(StoredRecords, theTimeIsKeptToTheMillisecondAndGivenBackUnchanged) {
    const vb::Date kNoon = noon();
    const vb::Date t = kNoon + 0.1234567 / 86400.0;
    const vb::Date kept = storedTime(t);
    EXPECT_NEAR((kept - kNoon) * 86400.0, 0.123, 1e-6);
    EXPECT_EQ(storedTime(kept), kept);
    const std::string entry = storedRecordEntry("<Tavo a></Tavo>", t);
    EXPECT_EQ(entry, "<!--MirelonRecord Received=\"2026-12-15 12:00:00.123\" Length=\"15\" "
                     "Check=\"9592BD5AF27800E3\"-->\r\n"
                     "<Tavo a></Tavo><!--MirelonEnd Length=\"15\" Check=\"9592BD5AF27800E3\"-->\r\n");
    EXPECT_EQ(*storedRecords(entry).at(0).received, kept);
    // Just before midnight rounds into the next day whole.
    const vb::Date late = vb::DateSerial(2026, 12, 31) + (86400.0 - 0.0004) / 86400.0;
    EXPECT_NE(storedRecordEntry("", late).find("\"2027-01-01 00:00:00.000\""), std::string::npos);
}

// Stores of earlier versions hold the records one after the other: split after each end tag, a
// piece without a root element skipped, an unterminated last record given its end tag.
TEST(StoredRecords, aStoreWithoutTimesIsReadAsBefore) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"records and a tail",
         "<Tavo a>1</Tavo>\r\n<Tavo b>2</Tavo>\r\n",
         {"<Tavo a>1</Tavo>", "\r\n<Tavo b>2</Tavo>"}},
        {"unterminated last record", "<Tavo a>1</Tavo><Tavo b>2", {"<Tavo a>1</Tavo>", "<Tavo b>2</Tavo>"}},
        {"a line that only looks like a time line",
         "<!--MirelonRecord Received=\"yesterday\" Length=\"5\"-->\r\n<Tavo a>1</Tavo>",
         {"<!--MirelonRecord Received=\"yesterday\" Length=\"5\"-->\r\n<Tavo a>1</Tavo>"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        for (const StoredRecord& r : storedRecords(c.text)) {
            texts.push_back(r.text);
            EXPECT_FALSE(r.received);
        }
        EXPECT_EQ(texts, c.records);
    }
}

// Stores of records one after the other, written before entry lines existed, whose records hold
// the lines this version writes: read as the versions before the end marks read them, the lines
// of this version being record bytes there (those of the earlier layout were entry lines to them,
// and still are). Written on by this version, the records appended come back after them with their
// times. Such a store is written again in this version's layout and reads the same; a record
// appended to it comes back as one more.
TEST(StoredRecords, aStoreOfRecordsAloneTakesTheLinesOfThisVersionInItsRecordsForItsBytes) {
    const vb::Date t = noon(), later = t + 1 / 86400.0;
    using Records = std::vector<std::pair<std::string, std::optional<vb::Date>>>;
    const auto record = [](const std::string& n, const std::string& inside, const std::string& head = "") {
        return "<?xml version=\"1.0\"?>\n" + head + "<Tavo n=\"" + n + "\">" + inside + "</Tavo>";
    };
    const auto lineOf = [](const std::string& entry) { return entry.substr(0, entry.find("-->\r\n") + 5); };
    const std::string entry = storedRecordEntry("12345", t);
    const std::string comment = storedCommentEntry("12345", t, 7);
    const std::string note = savedNoteEntry("/tmp/x.xml", FileIdentity{1, 2, 3, 4, 5});
    const std::string farLine = lineOf(storedRecordEntry(std::string(100000, 'x'), t));
    const std::string r1 = record("1", "1"), r2 = record("2", "a" + entry + "b"), r3 = record("3", "3");
    const std::string r1Lined = record("1", "1", lineOf(comment)), r2Far = record("2", farLine + "2");
    const std::string cut = "<?xml version=\"1.0\"?>\n<Tavo n=\"3\">" + entry + "3";
    const std::string rLast =
        record("2", lineOf(storedRecordEntry(std::string(40, 'x'), t)) + "2" + farLine + "2");
    const std::string e1 = "<Tavo e=\"1\">" + entry + "</Tavo>", e2 = "<Tavo e=\"2\">2</Tavo>";
    const std::string e2Entry = storedRecordEntry(e2, later), e2Earlier = earlierEntry(e2Entry);
    const struct {
        const char* what;
        std::string text;
        Records records;
    } cases[] = {
        // Records alone, as the versions before the entry lines wrote them.
        {"a whole entry in a record", r1 + r2 + r3, {{r1, {}}, {r2, {}}, {r3, {}}}},
        {"a note's line alone before a record's root",
         r1Lined + r2 + r3,
         {{r1Lined, {}}, {r2, {}}, {r3, {}}}},
        {"notes in a record",
         r1 + record("2", comment + note) + r3,
         {{r1, {}}, {record("2", comment + note), {}}, {r3, {}}}},
        {"a line whose length reaches past the end", r1 + r2Far + r3, {{r1, {}}, {r2Far, {}}, {r3, {}}}},
        {"a line inside what another one claims, in the last record", r1 + rLast, {{r1, {}}, {rLast, {}}}},
        // A record cut short, then a whole entry no record's end follows: this version wrote on
        // a store that ended inside a record (its end cut short again here).
        {"the last record cut short, then an entry",
         r1 + r2 + cut,
         {{r1, {}}, {r2, {}}, {cut.substr(0, cut.find("<!--")) + "</Tavo>", {}}, {"12345", t}}},
        {"a line of the earlier layout",
         r1 + record("2", "x" + earlierEntry(entry) + "y") + r3,
         {{r1, {}}, {record("2", "x"), {}}, {r3, t}}},
        {"an entry of the earlier layout cut short by the end",
         r1 + r2 + e2Earlier.substr(0, e2Earlier.find("-->\r\n") + 5 + 10),
         {{r1, {}}, {r2, {}}, {e2.substr(0, 10) + "</Tavo>", later}}},
        // Written on by this version.
        {"written on: records appended",
         r1 + r2 + r3 + storedRecordEntry(e1, t) + e2Entry,
         {{r1, {}}, {r2, {}}, {r3, {}}, {e1, t}, {e2, later}}},
        {"written on: the last record appended cut short",
         r1 + r2Far + r3 + storedRecordEntry(e1, t) + e2Entry.substr(0, e2Entry.find("-->\r\n") + 5 + 10),
         {{r1, {}}, {r2Far, {}}, {r3, {}}, {e1, t}, {e2.substr(0, 10) + "</Tavo>", later}}},
        {"written on: a line cut short, then a record",
         r1Lined + r2 + r3 + e2Entry.substr(0, 30) + e2Entry,
         {{r1Lined, {}}, {r2, {}}, {r3, {}}, {e2, later}}},
    };
    const std::string late = storedRecordEntry("<Tavo late></Tavo>", later);
    const auto read = [](const std::string& text) {
        Records out;
        for (const StoredRecord& r : storedRecords(text))
            out.emplace_back(r.text, r.received);
        return out;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(read(k.text), k.records);
        EXPECT_TRUE(storedComments(k.text).empty());
        // Written again in this version's layout before anything is appended: records without
        // a time stay without one.
        const auto sealed = sealedStore(k.text);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->rfind("<!--MirelonRecord ", 0), 0u) << *sealed;
        const std::string& store = *sealed;
        EXPECT_EQ(read(store), k.records);
        EXPECT_FALSE(sealedStore(store));
        Records more = k.records;
        more.emplace_back("<Tavo late></Tavo>", later);
        EXPECT_EQ(read(store + late), more);
    }
}

// An older store recovered and kept, then records of this version appended; and a record cut
// short by the end of the program while it was written.
TEST(StoredRecords, olderRecordsThenTimedOnesAndACutLastOne) {
    const vb::Date kNoon = noon();
    const std::string cut = storedRecordEntry("<Tavo cut>3</Tavo>", kNoon);
    const std::string text = "<Tavo old>1</Tavo>\r\n" + storedRecordEntry("<Tavo new>2</Tavo>", kNoon) +
                             cut.substr(0, cut.find("-->\r\n") + 5 + 9);
    const std::vector<StoredRecord> back = storedRecords(text);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].text, "<Tavo old>1</Tavo>");
    EXPECT_FALSE(back[0].received);
    EXPECT_EQ(back[1].text, "<Tavo new>2</Tavo>");
    EXPECT_EQ(back[1].received, storedTime(kNoon));
    EXPECT_EQ(back[2].text.substr(0, 9), "<Tavo cut");
    EXPECT_EQ(back[2].text.substr(back[2].text.size() - 7), "</Tavo>");
    EXPECT_EQ(back[2].received, storedTime(kNoon));
}

// A store of an earlier version: the program ended while it wrote a record (or the line before
// it), and the store was kept at the next start (the recovery answered Yes, or not at all) and
// written on: each record written before and after comes back exactly with its own time, however
// long the cut one claimed to be.
TEST(StoredRecords, earlierStoreRecordsAroundOneCutShortComeBackWhole) {
    const vb::Date kNoon = noon();
    const auto entry = [kNoon](const std::string& record, int second, size_t cutAt = std::string::npos) {
        return earlierEntry(storedRecordEntry(record, kNoon + second / 86400.0)).substr(0, cutAt);
    };
    const std::string rf = recordbuilder::readFixture("record_v600_rf.txt");
    // Cut in the middle of the record; what there is of it comes back with its end tag.
    const size_t half = rf.size() / 2, cutAt = entry(rf, 1).size() - rf.size() + half;
    const std::string rfCut = rf.substr(0, half) + "</Tavo>";
    const std::string a = "<Tavo a>1</Tavo>\r\n", c = "<Tavo c>3</Tavo>";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, int>> records; // text and second received
    };
    const std::vector<Case> cases = {
        {"less follows than the cut record's length",
         entry(a, 0) + entry(rf, 1, cutAt) + entry(c, 2) + entry("<Tavo d>4</Tavo>", 3),
         {{a, 0}, {rfCut, 1}, {c, 2}, {"<Tavo d>4</Tavo>", 3}}},
        {"more follows than the cut record's length",
         entry(a, 0) + entry(rf, 1, cutAt) + entry(c, 2) + entry(rf, 3),
         {{a, 0}, {rfCut, 1}, {c, 2}, {rf, 3}}},
        {"the entry line cut at the end", entry(a, 0) + entry(rf, 1, 40), {{a, 0}}},
        {"the entry line cut in its first bytes", entry(a, 0) + entry(rf, 1, 3), {{a, 0}}},
        {"the entry line cut, then more", entry(a, 0) + entry(rf, 1, 40) + entry(c, 2), {{a, 0}, {c, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<StoredRecord> back = storedRecords(k.text);
        ASSERT_EQ(back.size(), k.records.size());
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].text, k.records[i].first);
            EXPECT_EQ(back[i].received, storedTime(kNoon + k.records[i].second / 86400.0));
        }
    }
}

// A save notes the file it wrote. While that file is the one written, the records before the note
// are in it; the note holds no record and never cuts one short.
TEST(StoredRecords, aSavesNoteMarksWhatTheFileItWroteHolds) {
    const vb::Date kNoon = noon();
    TempDir dir;
    const std::string path = dir.file("Röntgen \"log\" -->\r\n.xml"); // any name a file system allows
    TempDir::write(path, "saved");
    const FileIdentity written = *fileIdentityOf(path);
    const std::string a = storedRecordEntry("<Tavo a>1</Tavo>", kNoon);
    const std::string b = storedRecordEntry("<Tavo b>2</Tavo>", kNoon + 1 / 86400.0);
    const std::string note = savedNoteEntry(path, written);
    EXPECT_EQ(note.rfind("<!--MirelonSaved Device=\"", 0), 0u) << note;

    EXPECT_EQ(unsavedFrom(a + note), (a + note).size()) << "all saved";
    EXPECT_EQ(unsavedFrom(a + note + b), (a + note).size()) << "the record after the note is not";
    EXPECT_EQ(storedTexts(a + note + b), (std::vector<std::string>{"<Tavo a>1</Tavo>", "<Tavo b>2</Tavo>"}));
    EXPECT_EQ(unsavedFrom(a + b), 0u);

    // The file is no longer the one written (the rename never took place, or another program
    // replaced it since): the records stay the store's.
    FileIdentity other = written;
    ++other.size;
    EXPECT_EQ(unsavedFrom(a + savedNoteEntry(path, other) + b), 0u);
    EXPECT_EQ(unsavedFrom(a + savedNoteEntry(dir.file("gone.xml"), written)), 0u);
    // Of two notes the last one that holds counts.
    EXPECT_EQ(unsavedFrom(a + note + b + savedNoteEntry(path, other)), (a + note).size());
    EXPECT_EQ(unsavedFrom(a + savedNoteEntry(path, other) + b + note),
              (a + savedNoteEntry(path, other) + b + note).size());

    // A note cut short by the end of the program is no note, and the records around it are whole
    // (a store of an earlier version, written on after the cut).
    const std::string earlierNote = earlierEntry(note);
    for (size_t cut : {size_t{5}, size_t{60}, earlierNote.size() - 3}) {
        SCOPED_TRACE(cut);
        const std::string text = earlierEntry(a) + earlierNote.substr(0, cut) + earlierEntry(b);
        EXPECT_EQ(unsavedFrom(text), 0u);
        EXPECT_EQ(storedTexts(text), (std::vector<std::string>{"<Tavo a>1</Tavo>", "<Tavo b>2</Tavo>"}));
    }
}

// The comment notes come back in order, each with the time and the key of its exposure; they hold
// anything (what looks like an entry line, a record, NUL bytes), are no records, and one cut short
// by the end of the program is left out.
TEST(StoredRecords, commentNotesComeBackInOrderAndAreNoRecords) {
    const vb::Date kNoon = noon();
    const vb::Date later = kNoon + 1 / 86400.0;
    const std::string a = storedRecordEntry("<Tavo a>1</Tavo>", kNoon);
    const std::string b = storedRecordEntry("<Tavo b>2</Tavo>", kNoon);
    const uint64_t keyA = storedRecordKey("<Tavo a>1</Tavo>");
    const uint64_t keyB = storedRecordKey("<Tavo b>2</Tavo>");
    EXPECT_NE(keyA, keyB);
    const std::string odd = "x <!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"3\"-->\r\n"
                            "<Tavo c>3</Tavo>\0;\""s;
    const std::string text = a + storedCommentEntry("first", kNoon, keyA) + b +
                             storedCommentEntry(odd, kNoon, keyB) + storedCommentEntry("", later, keyA) +
                             storedCommentEntry("cut short", later, keyB).substr(0, 95);
    EXPECT_EQ(storedTexts(text), (std::vector<std::string>{"<Tavo a>1</Tavo>", "<Tavo b>2</Tavo>"}));
    const std::vector<StoredComment> back = storedComments(text);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].text, "first");
    EXPECT_EQ(back[0].record, keyA);
    EXPECT_EQ(back[0].received, storedTime(kNoon));
    EXPECT_EQ(back[1].text, odd);
    EXPECT_EQ(back[1].record, keyB);
    EXPECT_EQ(back[2].text, "");
    EXPECT_EQ(back[2].received, storedTime(later));
    EXPECT_EQ(storedCommentEntry("", kNoon, 0xABCDEF),
              "<!--MirelonComment Received=\"2026-12-15 12:00:00.000\" Record=\"0000000000ABCDEF\" "
              "Length=\"0\" Check=\"CBF29CE484222325\"-->\r\n<!--MirelonEnd Length=\"0\" "
              "Check=\"CBF29CE484222325\"-->\r\n");
}

// Damage stays where it is: each store, damaged in one place, gives back every record and comment
// the damage did not touch, exactly and with its time, and of a damaged record what it holds; its
// seal keeps all of that, once, and a record appended afterwards comes back as one more.
TEST(StoredRecords, damageInOnePlaceAltersNothingElse) {
    const vb::Date t = noon();
    const auto at = [t](int second) { return storedTime(t + second / 86400.0); };
    const auto flip = [](std::string text, std::string_view what, size_t from = 0, int bit = 1) {
        text[text.find(what, from)] ^= static_cast<char>(bit);
        return text;
    };
    const auto lineOf = [](const std::string& entry) { return entry.substr(0, entry.find("-->\r\n") + 5); };
    const std::string A = "<Tavo n=\"1\">A</Tavo>", B = "<Tavo n=\"2\">B</Tavo>",
                      C = "<Tavo n=\"3\">C</Tavo>", D = "<Tavo n=\"4\">D</Tavo>";
    const std::string b = storedRecordEntry(B, at(2)), c = storedRecordEntry(C, at(3)),
                      d = storedRecordEntry(D, at(4));
    // A record whose bytes hold a note's line claiming more bytes than follow.
    const std::string claiming = "<Tavo n=\"1\">" + std::string(100, 'a') +
                                 "<!--MirelonSaved Device=\"1\" Inode=\"2\" Size=\"3\" Modified=\"4.5\" "
                                 "Length=\"9999\" Check=\"0000000000000000\"-->\r\n</Tavo>";
    const std::string e1 = storedRecordEntry(claiming, at(1));
    const std::string pasted = "pasted: </Tavo> <Tavo kv=\"70\">";
    const std::string note = storedCommentEntry(pasted, at(2), storedRecordKey(B));
    const std::string bDamaged = flip(b, "B</Tavo>"); // one bit of its record: 'B' ^ 1
    // Earlier records holding lines of this version that pair up, though no entry of theirs.
    const std::string notesLine = "<Tavo o=\"0\">q<!--MirelonSaved Device=\"1\" Inode=\"2\" Size=\"3\" "
                                  "Modified=\"4.5\" Length=\"259\" Check=\"2A2A2A2A2A2A2A2A\"-->\r\nq</Tavo>";
    const std::string endsMark =
        "<Tavo o=\"1\">q<!--MirelonEnd Length=\"259\" Check=\"2A2A2A2A2A2A2A2A\"-->\r\n</Tavo>";
    using Records = std::vector<std::pair<std::string, std::optional<vb::Date>>>;
    const struct {
        const char* what;
        std::string text;
        Records records;
        std::vector<std::string> comments = {};
    } cases[] = {
        {"begun in an earlier layout, an end mark damaged",
         A + b + flip(c, "\"-->", c.find("<!--MirelonEnd"), 2) + d,
         {{A, {}}, {B, at(2)}, {C, at(3)}, {D, at(4)}}},
        {"begun in an earlier layout, the power gone while the last 20 bytes were written",
         A + b + c + d.substr(0, d.size() - 20) + std::string(20, '\0'),
         {{A, {}}, {B, at(2)}, {C, at(3)}, {D, at(4)}}},
        {"the first entry line cut short, then entries and a comment holding record text",
         b.substr(0, 5) + b + note + c,
         {{B, at(2)}, {C, at(3)}},
         {pasted}},
        {"the first entry line cut short after 20 bytes",
         b.substr(0, 20) + b + note + c,
         {{B, at(2)}, {C, at(3)}},
         {pasted}},
        {"a length damaged in an entry whose bytes hold a line that claims more than follows",
         flip(e1, "Length=\"224\"", 0, '2' ^ '0') + b + c,
         {{claiming, at(1)}, {B, at(2)}, {C, at(3)}}},
        {"a record's byte changed, then a whole one",
         A.substr(0, 0) + d + bDamaged + c,
         {{D, at(4)}, {"<Tavo n=\"2\">C</Tavo>", at(2)}, {C, at(3)}}},
        {"a record's byte changed, then a line with no entry, then one cut short",
         bDamaged + lineOf(storedRecordEntry(std::string(40, 'y'), at(9))) +
             c.substr(0, lineOf(c).size() + 13),
         {{"<Tavo n=\"2\">C</Tavo>", at(2)}, {C, at(3)}}},
        {"an entry's line damaged beyond reading, its bytes and end mark whole",
         b + flip(c, "Length") + d,
         {{B, at(2)}, {C, at(3)}, {D, at(4)}}},
        {"the time's name damaged too",
         b + flip(flip(c, "Length"), "Received") + d,
         {{B, at(2)}, {C, {}}, {D, at(4)}}},
        {"a comment's line damaged beyond reading: nothing is made of its bytes",
         b + flip(note, "Received") + d,
         {{B, at(2)}, {D, at(4)}}},
        {"a line written twice", b + lineOf(c) + c + d, {{B, at(2)}, {C, at(3)}, {D, at(4)}}},
        {"a record of an earlier layout ending in the start of a line", A + "<!", {{A, {}}}},
        {"records of an earlier layout holding a note's line and an end mark of its check and length",
         notesLine + endsMark + b,
         {{notesLine, {}}, {endsMark, {}}, {B, at(2)}}},
    };
    const std::string late = storedRecordEntry("<Tavo late></Tavo>", at(9));
    const auto read = [](const std::string& text) {
        Records out;
        for (const StoredRecord& r : storedRecords(text))
            out.emplace_back(r.text, r.received);
        return out;
    };
    const auto comments = [](const std::string& text) {
        std::vector<std::string> out;
        for (const StoredComment& c : storedComments(text))
            out.push_back(c.text);
        return out;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(read(k.text), k.records);
        EXPECT_EQ(comments(k.text), k.comments);
        const auto sealed = sealedStore(k.text);
        ASSERT_TRUE(sealed) << "damaged stores are written again";
        EXPECT_EQ(read(*sealed), k.records);
        EXPECT_EQ(comments(*sealed), k.comments);
        EXPECT_FALSE(sealedStore(*sealed));
        Records more = k.records;
        more.emplace_back("<Tavo late></Tavo>", at(9));
        EXPECT_EQ(read(*sealed + late), more);
    }
}

// Sealing writes again, whole, every entry from the first one cut short by the end of the text, and
// any before it whose length reaches that far; the store reads as before and needs no more sealing.
TEST(StoredRecords, aSealedStoreReadsAsBeforeAndNeedsNoMoreSealing) {
    const vb::Date kNoon = noon();
    const std::string a = earlierEntry(storedRecordEntry("<Tavo a>1</Tavo>", kNoon));
    const std::string b =
        earlierEntry(storedRecordEntry("<Tavo b>" + std::string(300, 'b') + "</Tavo>", kNoon));
    const std::string c = storedRecordEntry("<Tavo c>3</Tavo>", vb::DateSerial(1013, 12, 15));
    const std::string d = storedRecordEntry("<Tavo d>" + std::string(100, 'd') + "</Tavo>", kNoon);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an earlier entry cut, the one after it too, reaching past the end",
         a + b.substr(0, 200) + c + d.substr(0, d.find("-->\r\n") + 8)},
        {"a record received before the calendar's day 0", c + d.substr(0, 130)},
        {"only the end mark of the last entry cut", a + c + d.substr(0, d.size() - 4)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto sealed = sealedStore(k.text);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(storedTexts(*sealed), storedTexts(k.text));
        std::vector<std::optional<vb::Date>> times, timesSealed;
        for (const StoredRecord& r : storedRecords(k.text))
            times.push_back(r.received);
        for (const StoredRecord& r : storedRecords(*sealed))
            timesSealed.push_back(r.received);
        EXPECT_EQ(timesSealed, times);
        EXPECT_FALSE(sealedStore(*sealed));
    }
    EXPECT_FALSE(sealedStore(c + d)) << "nothing cut short, nothing of an earlier layout";
    EXPECT_FALSE(sealedStore("")) << "nothing at all";
    for (const std::string& earlier : {a + b + c + d, std::string("<Tavo a>1</Tavo><Tavo b>2")}) {
        const auto sealed = sealedStore(earlier);
        ASSERT_TRUE(sealed) << "written again in this version's layout: " << earlier;
        EXPECT_EQ(storedTexts(*sealed), storedTexts(earlier));
    }
}

} // namespace
