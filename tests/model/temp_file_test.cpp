// The crash-recovery store: append, load, clear and the remembered last log file.
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/numbers.h"
#include "platform/registry.h"
#include "support/file_mode.h"
#include "support/stored_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

const char* const kKey = "SOFTWARE\\Ostrana\\Mirelon";

struct TempFileFixture : ::testing::Test {
    TempDir dir;
    platform::RegistryStore registry{dir.file("registry.ini")};
    clsTempFile store{&registry};
    std::string path = dir.file("exposures.tmp");

    TempFileFixture() { store.Init(path, kKey); }
};

TEST_F(TempFileFixture, saveAppendsTheBufferAndEmptiesIt) {
    EXPECT_FALSE(std::filesystem::exists(path)) << "Init touches nothing";
    store.PutStr("<Tavo a>");
    store.PutStr("</Tavo>\r\n");
    EXPECT_EQ(store.Size(), 17);
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(TempDir::read(path), "<Tavo a></Tavo>\r\n");
    store.PutStr(std::string("\xB5\x00\xFF second", 9));
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(TempDir::read(path), "<Tavo a></Tavo>\r\n" + std::string("\xB5\x00\xFF second", 9));
}

TEST_F(TempFileFixture, savingAnEmptyBufferMakesAnEmptyFile) {
    EXPECT_EQ(store.Save(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

std::string entry(const std::string& record, int second = 0) {
    return storedRecordEntry(record, vb::DateSerial(2026, 12, 16) + second / 86400.0);
}

TEST_F(TempFileFixture, loadReplacesTheBufferWithTheFile) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i % 256);
    const std::string text = entry("<Tavo a>" + bytes + "</Tavo>") + entry("<Tavo b></Tavo>", 1);
    TempDir::write(path, text);
    store.PutStr("dropped");
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(store.GetStr(), text);
    EXPECT_EQ(TempDir::read(path), text) << "a store of this version's layout is left as it is";
    std::filesystem::remove(path);
    EXPECT_EQ(store.Load(), 0) << "a missing file reads as empty";
    EXPECT_EQ(store.Size(), 0);
}

// The files beside the store that the program kept.
std::vector<std::string> keptBeside(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        if (f.path().filename().string().starts_with("exposures.tmp.")) out.push_back(f.path().string());
    return out;
}

// A store that is not this version's entries each whole (of an earlier layout, or damaged) is written
// again as what it gives back before anything is appended to it; the file as it was is kept beside
// it, byte for byte and private, under a name that says what it is and when, and the load says so.
TEST_F(TempFileFixture, aRewriteKeepsTheOriginalBesideTheStore) {
    const std::string good = entry("<Tavo a>1</Tavo>");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"records one after the other",
         "<Tavo a>1</Tavo>\r\n<Tavo b>2</Tavo>",
         {"<Tavo a>1</Tavo>", "\r\n<Tavo b>2</Tavo>"}},
        {"no record at all", std::string(1000, '\x7F'), {}},
        {"damaged", good + entry("<Tavo b>2</Tavo>", 1).substr(0, 130), {"<Tavo a>1</Tavo>", "<Tavo b>2</T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : keptBeside(dir))
            std::filesystem::remove(f);
        TempDir::write(path, c.bytes);
        ::chmod(path.c_str(), 0644);
        ASSERT_EQ(store.Load(), 0);
        EXPECT_EQ(storedTexts(store.GetStr()), c.records);
        EXPECT_EQ(TempDir::read(path), store.GetStr()) << "written again";
        EXPECT_TRUE(readStore(TempDir::read(path)).clean);
        const std::vector<std::string> kept = keptBeside(dir);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(TempDir::read(kept[0]), c.bytes);
        EXPECT_EQ(modeOf(kept[0]), 0600u);
        EXPECT_TRUE(kept[0].ends_with(".before-rewrite")) << kept[0];
        EXPECT_EQ(store.loadNote().kind, clsTempFile::LoadNote::Kind::rewritten);
        EXPECT_EQ(store.loadNote().keptAs, kept[0]);
        // Read again, it is this version's whole: nothing more is kept.
        clsTempFile next(&registry);
        next.Init(path, kKey);
        ASSERT_EQ(next.Load(), 0);
        EXPECT_EQ(next.loadNote().kind, clsTempFile::LoadNote::Kind::none);
        EXPECT_EQ(keptBeside(dir).size(), 1u);
    }
}

// A store that could not be read at the start (here: a folder in its place) was never offered: the
// store's Clear and DropFirst leave it as it is, and the last file with it, for the next start.
TEST_F(TempFileFixture, aStoreThatCouldNotBeReadIsNeverDeleted) {
    std::filesystem::create_directory(path);
    TempDir::write(path + "/inside", "x");
    store.SetLastFilePath("/logs/last.xml");
    EXPECT_ANY_THROW(store.Load());
    store.PutStr(entry("<Tavo a></Tavo>"));
    EXPECT_ANY_THROW(store.Save());
    store.Clear();
    EXPECT_EQ(store.DropFirst(5), 0);
    EXPECT_TRUE(std::filesystem::exists(path + "/inside"));
    EXPECT_EQ(store.GetLastFilePath(), "/logs/last.xml");
    EXPECT_EQ(store.Size(), 0);
}

// Once this version has the store in its layout (the registry says so), the store is read as this
// layout whatever damage did to its start: never taken for records one after the other.
TEST_F(TempFileFixture, oneOfThisVersionsStoresIsNeverReadAsAnEarlierOne) {
    const std::string a = entry("<Tavo a>1</Tavo>"), b = entry("<Tavo b>2</Tavo>", 1);
    store.PutStr(a + b);
    ASSERT_EQ(store.Save(), 0);
    std::string damaged = TempDir::read(path);
    damaged.replace(0, 11,
                    std::string(11, '\0')); // its first marker gone: the text no longer starts with one
    TempDir::write(path, damaged);
    clsTempFile next(&registry);
    next.Init(path, kKey);
    ASSERT_EQ(next.Load(), 0);
    EXPECT_EQ(storedTexts(next.GetStr()), (std::vector<std::string>{"<Tavo b>2</Tavo>"}));
}

// A store larger than the program may hold is not read at all: it is moved aside whole, the load
// says so, and the store starts empty.
TEST_F(TempFileFixture, aStoreTooLargeToReadIsSetAsideWhole) {
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(clsTempFile::largestReadable() + 1)), 0); // sparse
        ::close(fd);
    }
    ASSERT_EQ(store.Load(), 0);
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(store.loadNote().kind, clsTempFile::LoadNote::Kind::tooLarge);
    EXPECT_EQ(store.loadNote().size, clsTempFile::largestReadable() + 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(keptBeside(dir).size(), 1u);
    EXPECT_TRUE(keptBeside(dir)[0].ends_with(".too-large"));
    EXPECT_EQ(std::filesystem::file_size(keptBeside(dir)[0]), clsTempFile::largestReadable() + 1);
    store.PutStr(entry("<Tavo new></Tavo>"));
    ASSERT_EQ(store.Save(), 0);
    EXPECT_EQ(storedTexts(TempDir::read(path)), (std::vector<std::string>{"<Tavo new></Tavo>"}));
}

TEST_F(TempFileFixture, recordsSavedBeforeACrashAreFoundByTheNextStart) {
    store.PutStr(entry("<Tavo first></Tavo>"));
    store.Save();
    store.PutStr(entry("<Tavo second>never saved</Tavo>", 1));
    // The program ends without saving again; the next start binds a new store to the same file.
    clsTempFile next(&registry);
    next.Init(path, kKey);
    EXPECT_EQ(next.Load(), 0);
    EXPECT_EQ(next.GetStr(), entry("<Tavo first></Tavo>"));
}

TEST_F(TempFileFixture, clearRemovesTheFileAndForgetsTheLastFile) {
    store.SetLastFilePath("/home/user/log.xml");
    EXPECT_EQ(store.GetLastFilePath(), "/home/user/log.xml");
    clsTempFile other(&registry);
    other.Init(dir.file("x.tmp"), kKey);
    EXPECT_EQ(other.GetLastFilePath(), "/home/user/log.xml") << "kept in the registry store";
    EXPECT_EQ(registry.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile"), "/home/user/log.xml");

    store.PutStr("abc");
    store.Save();
    store.PutStr("def");
    store.Clear();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(store.GetLastFilePath(), "");
    store.Clear(); // no file: still fine
}

// A file name may hold a line break, which the registry store cannot keep: the log in use is then
// remembered as none, never as the one before it, so recovery never offers to append to that one.
TEST_F(TempFileFixture, aLastFileTheRegistryCannotKeepIsRememberedAsNone) {
    store.SetLastFilePath("/home/user/earlier.xml");
    store.SetLastFilePath("/home/user/two\nlines.xml");
    EXPECT_EQ(store.GetLastFilePath(), "");
    store.SetLastFilePath("/home/user/later.xml");
    EXPECT_EQ(store.GetLastFilePath(), "/home/user/later.xml");
}

TEST_F(TempFileFixture, withoutRegistryKeyNothingIsRemembered) {
    clsTempFile noKey(&registry);
    noKey.Init(path, "");
    noKey.SetLastFilePath("/a.xml");
    EXPECT_EQ(noKey.GetLastFilePath(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("registry.ini")));
    clsTempFile noStore;
    noStore.Init(path, kKey);
    noStore.SetLastFilePath("/a.xml");
    EXPECT_EQ(noStore.GetLastFilePath(), "");
}

TEST_F(TempFileFixture, withoutFilePathSaveAndLoadFail) {
    clsTempFile unbound(&registry);
    unbound.PutStr("kept");
    EXPECT_EQ(unbound.Save(), -1);
    EXPECT_EQ(unbound.Load(), -1);
    EXPECT_EQ(unbound.GetStr(), "kept");
    EXPECT_EQ(unbound.file(), "");
    EXPECT_EQ(store.file(), path);
}

TEST_F(TempFileFixture, errorTexts) {
    EXPECT_EQ(clsTempFile::ErrorText(-1), "Error when opening file");
    EXPECT_EQ(clsTempFile::ErrorText(0), "All OK");
    EXPECT_EQ(clsTempFile::ErrorText(1), "Unknown Error");
    EXPECT_EQ(clsTempFile::ErrorText(-2), "Unknown Error");
}

TEST_F(TempFileFixture, failedAppendLeavesTheFileAsItWasAndKeepsTheBuffer) {
    const std::string before = entry("<Tavo a>" + std::string(20, 'a') + "</Tavo>");
    const rlim_t most = before.size() + 50;
    TempDir::write(path, before);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{most, most};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        store.PutStr(std::string(200, 'b'));
        try {
            store.Save();
        } catch (const std::system_error&) {
            ::_exit(store.Size() == 200 ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error reached the caller and the buffer was kept";
    EXPECT_EQ(TempDir::read(path), before) << "no half record left behind";
}

// Recovery takes the loaded records out of the buffer: the file keeps them once, and later
// records are appended after them, not after a second copy.
TEST_F(TempFileFixture, takenTextLeavesTheFileAndIsNotAppendedAgain) {
    TempDir::write(path, entry("<Tavo 1></Tavo>"));
    store.Load();
    EXPECT_EQ(store.TakeStr(), entry("<Tavo 1></Tavo>"));
    EXPECT_EQ(store.Size(), 0);
    store.PutStr(entry("<Tavo 2></Tavo>", 1));
    store.Save();
    EXPECT_EQ(TempDir::read(path), entry("<Tavo 1></Tavo>") + entry("<Tavo 2></Tavo>", 1));
}

} // namespace

// Declining the recovery drops only the records found at start-up: what was appended since stays,
// and only an empty store forgets the last file.
// The store written anew, sealed behind an entry cut short or with its first records dropped, is
// the user's alone under any umask, as every file of the program's: a private store stays private,
// and one that others could open is made private before it is read.
TEST_F(TempFileFixture, aStoreWrittenAnewKeepsItsMode) {
    const std::string entry = storedRecordEntry("<Tavo a></Tavo>", vb::DateSerial(2024, 6, 1));
    const std::string cut = entry + entry.substr(0, entry.find("</Tavo>")); // inside its record
    for (const mode_t mode : {0600, 0640}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(modeAfterWrite(path, 022, mode, cut, [&] { EXPECT_EQ(store.Load(), 0); }), 0600u)
            << "after the seal";
        EXPECT_NE(TempDir::read(path), cut) << "written again";
        for (const std::string& f : keptBeside(dir))
            std::filesystem::remove(f);
        store.TakeStr();
        EXPECT_EQ(modeAfterWrite(path, 022, -1, "", [&] { EXPECT_EQ(store.DropFirst(entry.size()), 0); }),
                  0600u)
            << "after the drop";
    }
}

TEST_F(TempFileFixture, droppingTheFirstBytesKeepsWhatWasAppendedAfterThem) {
    struct Case {
        const char* what;
        std::string appended, buffered;
        bool fileStays;
        std::string lastFile;
    };
    const std::vector<Case> cases = {
        {"nothing since", "", "", false, ""},
        {"a record since", entry("<Tavo new></Tavo>", 2), "", true, "/logs/now.xml"},
        {"a record not yet written", "", entry("<Tavo kept></Tavo>", 2), false, "/logs/now.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string older = entry("<Tavo a></Tavo>") + entry("<Tavo b></Tavo>", 1);
        TempDir::write(path, older + c.appended);
        store.SetLastFilePath("/logs/now.xml");
        store.TakeStr();
        store.PutStr(c.buffered);
        EXPECT_EQ(store.DropFirst(older.size()), 0);
        EXPECT_EQ(std::filesystem::exists(path), c.fileStays);
        if (c.fileStays) {
            EXPECT_EQ(TempDir::read(path), c.appended);
        }
        EXPECT_EQ(store.GetStr(), c.buffered);
        EXPECT_EQ(store.GetLastFilePath(), c.lastFile);
    }
}
