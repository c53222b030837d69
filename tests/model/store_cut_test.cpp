// A recovery store cut short at every byte (the program ended while it wrote it), the program
// started again, records received whose entries make up exactly the bytes the cut entry lacks, and
// the program ended again: the next start gives back every record that was whole once, the cut one
// once as far as it got (marked damaged), and every record received since, each exactly once with
// its time, and nothing else. For stores of this version and of earlier layouts (read as those
// versions read them, and written again in this version's layout at the first start).
#include "model/store_migration.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "support/earlier_stores.h"
#include "support/record_builder.h"
#include "support/stored_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace std::string_literals;

namespace {

vb::Date at(int second) {
    return storedTime(vb::DateSerial(2026, 12, 15) + vb::TimeSerial(12, 0, 0) + second / 86400.0);
}

struct Entry {
    std::string text;     // as written to the store
    size_t lineSize = 0;  // its line, before the bytes
    std::string payload;  // the record, or the comment
    bool comment = false; // a comment's note
    vb::Date received;
};

struct Record {
    std::string text;
    double received = -1;
    bool damaged = false;
    bool operator==(const Record&) const = default;
};

struct Back {
    std::vector<Record> records;
    std::vector<std::pair<std::string, vb::Date>> comments;
    bool operator==(const Back&) const = default;
};

void PrintTo(const Back& b, std::ostream* os) {
    *os << b.records.size() << " records, " << b.comments.size() << " comments:";
    for (const Record& r : b.records)
        *os << "\n  [" << r.text.size() << " bytes at " << r.received << (r.damaged ? ", damaged" : "")
            << "] " << r.text.substr(0, 60);
}

Back backOf(const std::vector<StoreEntry>& entries) {
    Back b;
    for (const StoreEntry& e : entries) {
        if (e.kind == store::Kind::record) b.records.push_back({e.bytes, e.received.value_or(-1), e.damaged});
        if (e.kind == store::Kind::comment) b.comments.emplace_back(e.bytes, *e.received);
    }
    return b;
}

Back readBack(const std::string& storeText) {
    return backOf(readStore(storeText).entries);
}

std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The entries of records received one after the other, the second one commented; in this
// version's layout, or in the earlier one whose lines had no check and no end mark.
std::vector<Entry> entriesOf(const std::vector<std::string>& records, bool earlierLayout) {
    std::vector<Entry> out;
    for (size_t i = 0; i < records.size(); ++i) {
        const vb::Date t = at(static_cast<int>(i));
        const std::string text = earlierLayout ? earlier::unframed(earlier::record(records[i], t))
                                               : storedRecordEntry(records[i], t);
        out.push_back({text, text.find("-->\r\n") + 5, records[i], false, t});
        if (i == 1) {
            const std::string comment = "seen <!--MirelonEnd Check=\"0\"-->\r\n";
            const uint64_t key = storedRecordKey(records[i]);
            const std::string note = earlierLayout ? earlier::unframed(earlier::comment(comment, t, key))
                                                   : storedCommentEntry(comment, t, key);
            out.push_back({note, note.find("-->\r\n") + 5, comment, true, t});
        }
    }
    return out;
}

// A record as the instrument sends it, and records whose bytes hold what the store writes itself:
// entries of every layout (one whole with its end mark), end marks, end tags, every byte value.
std::vector<Entry> entries(bool earlierLayout) {
    const std::string fake = storedRecordEntry("<Tavo fake>1</Tavo>", at(50));
    const std::string old = earlier::record("12345", at(51));
    return entriesOf(
        {recordbuilder::readFixture("record_v600_rf.txt"), "<Tavo b=\"2\">" + everyByte() + "</Tavo>",
         "<Tavo c=\"3\">" + fake + old + earlier::unframed(old) + "</Tavo>",
         "<Tavo d=\"4\">\r\n<!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"5\"-->\r\n</Tavo>"
         "\0<Tavo e>"s +
             fake.substr(0, 70) + "\xFF</Tavo>"},
        earlierLayout);
}

// What a store of this version cut at byte `cut` gives back: the entries written before the cut
// whole, and of a record cut short in its bytes what there is of them, marked damaged (but for the
// zeros the text ends in); where the cut entry should have ended.
Back expectedAt(const std::vector<Entry>& all, size_t cut, size_t& cutEntryEnd) {
    Back b;
    size_t start = 0;
    cutEntryEnd = cut;
    for (const Entry& e : all) {
        const size_t end = start + e.text.size();
        const std::string stored = store::escaped(e.payload);
        const size_t there = cut > start + e.lineSize ? cut - start - e.lineSize : 0;
        if (end <= cut || there >= stored.size()) {
            if (e.comment)
                b.comments.emplace_back(e.payload, e.received);
            else
                b.records.push_back({e.payload, e.received, false});
        } else if (!e.comment) {
            // Zeros the text ends in cannot be told from those a power cut leaves: not the record's.
            const std::string part = stored.substr(0, there);
            const size_t written = part.find_last_not_of('\0') + 1;
            if (written > 0)
                b.records.push_back({store::unescaped(part.substr(0, written)), e.received, true});
        }
        if (end > cut) {
            cutEntryEnd = cut > start ? end : cut;
            break;
        }
        start = end;
    }
    return b;
}

// An arrival's record whose entry is exactly size bytes long; none when no record's is.
std::optional<std::string> recordOfEntrySize(size_t size, int n) {
    const std::string head = "<Tavo n=\"" + std::to_string(n) + "\">", tail = "</Tavo>";
    const size_t bare = storedRecordEntry(head + tail, at(0)).size();
    if (size < bare) return std::nullopt;
    // The length is written twice: one more digit makes the entry two bytes longer.
    for (size_t back = 0; back <= 4 && back <= size - bare; ++back) {
        const std::string record = head + std::string(size - bare - back, 'x') + tail;
        if (storedRecordEntry(record, at(0)).size() == size) return record;
    }
    return std::nullopt;
}

// Records whose entries together are missing bytes long (in two when asked and possible), or one
// record when nothing is missing or no records make it up.
std::vector<std::string> arrivalsMakingUp(size_t missing, bool inTwo) {
    if (inTwo)
        for (size_t first = missing / 2; first < missing / 2 + 8 && first <= missing; ++first) {
            const auto a = recordOfEntrySize(first, 1), b = recordOfEntrySize(missing - first, 2);
            if (a && b) return {*a, *b};
        }
    if (const auto one = recordOfEntrySize(missing, 1)) return {*one};
    return {"<Tavo n=\"1\"></Tavo>"};
}

// The entries written to a store (after the records of the oldest layout it held, when given), cut
// at every byte of them.
void cutAtEveryByte(const std::vector<Entry>& all, bool earlierLayout, const std::string& oldest = "") {
    std::string full = oldest;
    for (const Entry& e : all)
        full += e.text;
    TempDir dir;
    const std::string path = dir.file("exposures.tmp");
    size_t madeUp = 0;
    for (size_t cut = oldest.size(); cut <= full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(full.size()));
        const std::string cutText = full.substr(0, cut);
        size_t cutEntryEnd = 0;
        Back expected = expectedAt(all, cut - oldest.size(), cutEntryEnd);
        cutEntryEnd += oldest.size();
        // A store of an earlier layout gives back what the version that wrote it read in it.
        if (earlierLayout || !oldest.empty()) expected = backOf(earlierEntries(cutText));
        TempDir::write(path, cutText);

        // Started again: the records are offered, and the store is written again before anything else.
        clsTempFile store;
        store.Init(path, "");
        ASSERT_EQ(store.Load(), 0);
        const std::string offered = store.TakeStr();
        ASSERT_EQ(readBack(offered), expected);
        ASSERT_TRUE(readStore(TempDir::read(path)).clean) << "nothing can be appended behind a cut entry";

        // Records received whose entries make up the bytes the cut entry lacks; each written at once.
        const std::vector<std::string> arrivals = arrivalsMakingUp(cutEntryEnd - cut, cut % 2 == 0);
        size_t added = 0;
        for (size_t i = 0; i < arrivals.size(); ++i) {
            const vb::Date t = at(100 + static_cast<int>(i));
            const std::string entry = storedRecordEntry(arrivals[i], t);
            added += entry.size();
            store.PutStr(entry);
            ASSERT_EQ(store.Save(), 0);
            expected.records.push_back({arrivals[i], t, false});
        }
        madeUp += added == cutEntryEnd - cut && cutEntryEnd > cut;

        // Ended again, and started: every record once, as it was received.
        clsTempFile next;
        next.Init(path, "");
        ASSERT_EQ(next.Load(), 0);
        ASSERT_EQ(readBack(next.GetStr()), expected);
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            if (f.path() != path) std::filesystem::remove(f.path());
    }
    // Most cuts: only those that leave fewer bytes missing than the shortest entry cannot.
    if (oldest.empty() && !earlierLayout) {
        EXPECT_GT(madeUp, (full.size() - oldest.size()) / 2);
    }
}

TEST(StoreCut, atEveryByteOfAStoreOfThisVersion_nothingReceivedIsLostDoubledOrMadeUp) {
    cutAtEveryByte(entries(false), false);
}

TEST(StoreCut, atEveryByteOfAStoreOfTheEarlierVersion_recordsReceivedAfterTheCutAreNeverTakenByIt) {
    cutAtEveryByte(entries(true), true);
}

// A store of records one after the other (the oldest layout), whose records hold entries of later
// layouts, written on by the version that framed its entries: its records stay as they were, and
// those written after them come back with their times.
TEST(StoreCut, atEveryByteOfWhatWasWrittenBehindAStoreOfTheOldestLayout_itsRecordsStayAsTheyWere) {
    const std::string fake = earlier::record("12345", at(50));
    const std::string far = earlier::record(std::string(5000, 'x'), at(51));
    const std::string a = "<?xml version=\"1.0\"?>\n<Tavo a=\"1\">" + far.substr(0, far.find("-->\r\n") + 5) +
                          storedRecordEntry("<Tavo n>1</Tavo>", at(52)) + "</Tavo>",
                      b = "\r\n<Tavo b=\"2\">" + fake + "</Tavo>";
    const std::string oldest = a + b + "\r\n";
    std::vector<Entry> appended;
    for (int i = 0; i < 3; ++i) {
        const std::string record =
            "<Tavo w=\"" + std::to_string(i) + "\">" + (i == 1 ? everyByte() : fake) + "</Tavo>";
        const std::string text = earlier::record(record, at(i));
        appended.push_back({text, text.find("-->\r\n") + 5, record, false, at(i)});
    }
    cutAtEveryByte(appended, true, oldest);
}

// The sealed text of a cut store, when it cannot be written at start-up: nothing is appended
// until it is, and then the records come back as if it had been written at once.
TEST(StoreCut, aSealThatCannotBeWrittenAtStartUpIsWrittenBeforeTheNextRecord) {
    const std::vector<Entry> all = entries(false);
    const std::string cutText = all[0].text + all[1].text.substr(0, all[1].text.size() - 10);
    TempDir dir;
    const std::string path = dir.file("exposures.tmp");
    TempDir::write(path, cutText);
    // The file can be appended to, but not replaced: a write-protected file is never replaced
    // behind the user's back (root appends to it all the same); others cannot make the
    // replacement in a folder they may not write to.
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    const auto keep = [&](bool on) {
        if (root)
            fs::permissions(path,
                            on ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
        else
            fs::permissions(dir.path(),
                            on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
    };
    keep(true);
    clsTempFile store;
    store.Init(path, "");
    ASSERT_EQ(store.Load(), 0);
    const Back offered = readBack(store.TakeStr());
    EXPECT_EQ(offered, readBack(loadedStore(cutText, false).text));
    EXPECT_EQ(TempDir::read(path), cutText);

    const std::string entry = storedRecordEntry("<Tavo late></Tavo>", at(9));
    store.PutStr(entry);
    EXPECT_THROW(store.Save(), std::system_error);
    EXPECT_EQ(TempDir::read(path), cutText) << "nothing appended behind the cut entry";
    EXPECT_EQ(store.GetStr(), entry) << "kept for the next try";

    keep(false);
    ASSERT_EQ(store.Save(), 0);
    Back expected = offered;
    expected.records.push_back({"<Tavo late></Tavo>", at(9), false});
    EXPECT_EQ(readBack(TempDir::read(path)), expected);
}

// A store that was never read in this run (its reading failed, or nothing asked for it) may end
// in a cut entry all the same: the first record appended is not taken for its rest.
TEST(StoreCut, aStoreNotReadBeforeIsSealedBeforeTheFirstRecordIsAppended) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "earlier version" : "this version");
        const std::vector<Entry> all = entries(earlier);
        const std::string whole = all[0].text, cut = all[1].text;
        // Cut by exactly the size of the entry appended next.
        const std::string entry = storedRecordEntry("<Tavo late></Tavo>", at(9));
        ASSERT_GT(cut.size(), entry.size());
        const std::string cutText = whole + cut.substr(0, cut.size() - entry.size());
        TempDir dir;
        const std::string path = dir.file("exposures.tmp");
        TempDir::write(path, cutText);
        clsTempFile store;
        store.Init(path, "");
        store.PutStr(entry);
        ASSERT_EQ(store.Save(), 0);
        Back expected = readBack(loadedStore(cutText, true).text);
        expected.records.push_back({"<Tavo late></Tavo>", at(9), false});
        EXPECT_EQ(readBack(TempDir::read(path)), expected);
    }
}

} // namespace
