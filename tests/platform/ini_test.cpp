/*
 * Tests the INI reader and writer. The in-memory document parses text once, answers lookups and
 * edits, and gives the text back with CRLF line ends. The path-based functions do the same on a
 * file: they read a missing or unreadable file as empty and replace the file whole on each write.
 * That write leaves no temporary file behind and gives the file mode 0600.
 */
#include "platform/ini.h"

#include "support/file_mode.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using platform::IniDocument;

// Mixes CRLF and LF lines and repeats [Settings] with a second COM; it also holds a comment, a
// blank line, quoted values and a key with no '=', so one text covers every read rule below.
const char* const kSettings = "; the program's settings\r\n"
                              "[Settings]\r\n"
                              "COM = 3 \r\n"
                              "\tPlaySound=\"True\"\r\n"
                              "Path='C:\\a b'\r\n"
                              "Odd=\"x'\r\n"
                              "Two=\"\"a\"\"\r\n"
                              "Empty=\r\n"
                              "NoEquals\r\n"
                              ";COM=9\r\n"
                              "\r\n"
                              "[ Show ]\n"
                              "Chart=False\n"
                              "[Settings]\n"
                              "COM=8\n";

TEST(Ini, read_privateProfileRules) {
    IniDocument doc(kSettings);
    // A null expected means get() must return an empty optional, not an empty string; Empty and
    // NoEquals both read as "".
    const struct {
        const char* section;
        const char* key;
        const char* expected; // nullptr: absent
    } cases[] = {
        {"Settings", "COM", "3"}, // trimmed blanks; the first section of a name wins
        {"settings", "com", "3"}, // case-insensitive names
        {" SETTINGS ", " Com ", "3"},
        {"Settings", "PlaySound", "True"}, // one pair of double quotes stripped
        {"Settings", "Path", "C:\\a b"},   // single quotes too
        {"Settings", "Odd", "\"x'"},       // quotes that do not match stay
        {"Settings", "Two", "\"a\""},      // only one pair
        {"Settings", "Empty", ""},
        {"Settings", "NoEquals", ""},
        {"Show", "chart", "False"},    // blanks inside the brackets; LF line ends
        {"Settings", ";COM", nullptr}, // comments are no keys
        {"Settings", "Chart", nullptr},
        {"Nowhere", "COM", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        auto v = doc.get(c.section, c.key);
        if (c.expected == nullptr)
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v.value_or("<absent>"), c.expected);
    }
}

TEST(Ini, sectionRead_listsKeysInFileOrder) {
    IniDocument doc(kSettings);
    // Lines come back as key=value, with blanks around both parts trimmed but quotes kept. Only
    // the first [Settings] is listed, so COM=8 from the repeated one is absent.
    EXPECT_EQ(doc.section("SETTINGS"),
              (std::vector<std::string>{"COM=3", "PlaySound=\"True\"", "Path='C:\\a b'", "Odd=\"x'",
                                        "Two=\"\"a\"\"", "Empty=", "NoEquals"}));
    EXPECT_EQ(doc.section("Show"), (std::vector<std::string>{"Chart=False"}));
    EXPECT_TRUE(doc.section("Missing").empty());
    // Names keep their file spelling and their repetitions, with the blanks inside "[ Show ]"
    // trimmed.
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"Settings", "Show", "Settings"}));
}

TEST(Ini, write_replacesInPlace_addsAtSectionEnd_addsSectionAtFileEnd) {
    IniDocument doc("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(doc.set("a", "X", "10"));  // in place, the file's spelling of the key kept
    ASSERT_TRUE(doc.set("A", "new", "n")); // after the last line of [A], before the blank line
    ASSERT_TRUE(doc.set("C", "k", " v ")); // a new section at the end
    ASSERT_TRUE(doc.set("B", "z", ""));    // an empty value
    // The value is stored as given, so k= v keeps its blanks in the text, while get() trims them
    // back to v.
    EXPECT_EQ(doc.text(), "[A]\r\nx=10\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=\r\n[C]\r\nk= v \r\n");
    EXPECT_EQ(doc.get("C", "k"), "v");
}

TEST(Ini, write_toAnEmptySection_goesRightAfterItsHeader) {
    IniDocument doc("[A]\n[B]\nq=1\n");
    ASSERT_TRUE(doc.set("A", "k", "v"));
    // Lines read with LF are written back with CRLF.
    EXPECT_EQ(doc.text(), "[A]\r\nk=v\r\n[B]\r\nq=1\r\n");
}

TEST(Ini, write_refusesWhatWouldBreakTheFile) {
    IniDocument doc("[A]\r\nx=1\r\n");
    const std::string before = doc.text();
    // The calls below are refused with false: a line break in the value, and a key or section name
    // that would read back as a comment, a header or an '=' split.
    EXPECT_FALSE(doc.set("A", "x", "1\r\n[B]"));
    EXPECT_FALSE(doc.set("A", "k=v", "1"));
    EXPECT_FALSE(doc.set("A", "[k", "1"));
    EXPECT_FALSE(doc.set("A", ";k", "1"));
    EXPECT_FALSE(doc.set("A]", "k", "1"));
    EXPECT_FALSE(doc.set("", "k", "1"));
    EXPECT_FALSE(doc.set("A", " ", "1"));
    EXPECT_EQ(doc.text(), before);
    // Only the first '=' of a line splits key from value, so '=', ';' and a lone quote inside a
    // value read back unchanged.
    EXPECT_TRUE(doc.set("A", "k", "a=b;c\"d"));
    EXPECT_EQ(doc.get("A", "k"), "a=b;c\"d");
}

TEST(Ini, deleteKeyAndSection) {
    IniDocument doc("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    EXPECT_TRUE(doc.removeKey("a", "X"));
    // Names match case-insensitively, so this second call finds x already gone.
    EXPECT_FALSE(doc.removeKey("A", "x"));
    EXPECT_FALSE(doc.removeKey("Q", "x"));
    EXPECT_TRUE(doc.removeSection("b"));
    EXPECT_FALSE(doc.removeSection("B"));
    // Removing [B] takes its header and its z line with it.
    EXPECT_EQ(doc.text(), "[A]\r\ny=2\r\n");
}

TEST(Ini, byteOrderMark_isKeptButNotReadAsName) {
    IniDocument doc("\xEF\xBB\xBF[Ports]\nCOM7=/dev/ttyUSB0\n");
    EXPECT_EQ(doc.get("Ports", "com7"), "/dev/ttyUSB0");
    doc.set("Ports", "COM8", "/dev/ttyACM0");
    // The mark stays at the start of text() while the header after it still reads as Ports.
    EXPECT_EQ(doc.text(), "\xEF\xBB\xBF[Ports]\r\nCOM7=/dev/ttyUSB0\r\nCOM8=/dev/ttyACM0\r\n");
}

TEST(IniFile, missingFile_readsEmpty_andTheFirstWriteCreatesIt) {
    TempDir dir;
    const std::string path = dir.file("mirelon.ini");
    EXPECT_EQ(platform::iniRead(path, "Settings", "COM", "0"), "0");
    EXPECT_TRUE(platform::iniReadSection(path, "Settings").empty());
    // Deleting from a missing file counts as success and creates nothing.
    EXPECT_TRUE(platform::iniDeleteKey(path, "Settings", "COM"));
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(platform::iniWrite(path, "Settings", "COM", "4"));
    ASSERT_TRUE(platform::iniWrite(path, "Settings", "StartRow", "2"));
    ASSERT_TRUE(platform::iniWrite(path, "Show", "Chart", "True"));
    ASSERT_TRUE(platform::iniWrite(path, "settings", "com", "5"));
    // The later write to settings/com replaces COM=4 in place, keeping the file's spelling of both
    // names.
    EXPECT_EQ(platform::readFileBytes(path), "[Settings]\r\nCOM=5\r\nStartRow=2\r\n[Show]\r\nChart=True\r\n");
    EXPECT_EQ(platform::iniRead(path, "SETTINGS", "startrow"), "2");
    EXPECT_EQ(platform::iniReadSection(path, "Show"), (std::vector<std::string>{"Chart=True"}));

    ASSERT_TRUE(platform::iniDeleteKey(path, "Settings", "StartRow"));
    ASSERT_TRUE(platform::iniDeleteSection(path, "Show"));
    EXPECT_EQ(platform::readFileBytes(path), "[Settings]\r\nCOM=5\r\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "mirelon.ini"); // no temporary file left behind
}

TEST(IniFile, unwritablePlace_reportsFailureAndReadsStillWork) {
    TempDir dir;
    EXPECT_FALSE(platform::iniWrite(dir.file("no/such/folder/x.ini"), "A", "k", "v"));
    // A path naming a folder fails to write and reads like a missing file, returning the default.
    EXPECT_FALSE(platform::iniWrite(dir.path().string(), "A", "k", "v")); // a folder, not a file
    EXPECT_EQ(platform::iniRead(dir.path().string(), "A", "k", "d"), "d");
}

// The file is replaced whole, the user's alone whatever the umask and whatever its mode was: as
// every file of the program's, it is 0600.
TEST(IniFile, aRewrittenFileAndANewOneAreTheUsersAlone) {
    // Each case is the umask, the file's mode before (-1: no file) and the mode expected after;
    // all end 0600, even a 0666 file under umask 0.
    for (const ModeCase& c : {ModeCase{022, 0600, 0600}, ModeCase{022, 0640, 0600}, ModeCase{022, 0664, 0600},
                              ModeCase{0, 0600, 0600}, ModeCase{022, -1, 0600}, ModeCase{077, -1, 0600},
                              ModeCase{0, -1, 0600}, ModeCase{002, -1, 0600}, ModeCase{0, 0666, 0600}}) {
        SCOPED_TRACE(c);
        TempDir dir;
        const std::string path = dir.file("mirelon.ini");
        bool written = false;
        EXPECT_EQ(modeAfterWrite(path, c.umask, c.before, "[Settings]\r\nCOM=1\r\n",
                                 [&] { written = platform::iniWrite(path, "Settings", "COM", "3"); }),
                  c.after);
        EXPECT_TRUE(written);
        EXPECT_EQ(platform::iniRead(path, "Settings", "COM"), "3");
        EXPECT_EQ(dir.names().size(), 1u) << "no temporary file left";
    }
}

TEST(Ini, malformedText_neverCrashes) {
    using namespace std::string_view_literals;
    const std::string_view texts[] = {
        "",
        "\n\n\n",
        "[",
        "]",
        "[]",
        "[]\nk=v",
        "=",
        "==\n[A\nk=v",
        "[A]\n=v\n\"\n'",
        "\r\r\r[A]\r\n",
        "[A]\nk",
        "\0\0[A]\0k=v"sv,
        "[A]]\nk==v=",
    };
    // Whatever was parsed, setting A/k and reparsing text() must find v, so a stray header or
    // bracket cannot hide the written section.
    for (std::string_view t : texts) {
        IniDocument doc(t);
        doc.get("A", "k");
        doc.section("A");
        doc.set("A", "k", "v");
        EXPECT_EQ(IniDocument(doc.text()).get("A", "k"), "v") << t;
    }
    // A fixed seed makes the 500 random texts the same on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        // The literal holds 15 characters; sizeof minus one drops only the terminating null, so
        // rng() % 15 can also pick the embedded \x00 and \xFF.
        const char alphabet[] = "[]=;\"' \t\r\nAak\x00\xFF";
        for (int i = 0; i < 40; ++i)
            bytes += alphabet[rng() % (sizeof alphabet - 1)];
        IniDocument doc(bytes);
        doc.section("A");
        doc.set("A", "k", "v");
        // Reads back with a differently cased section and key.
        EXPECT_EQ(IniDocument(doc.text()).get("a", "K"), "v") << round;
    }
}

} // namespace
