/*
 * Tests a registry emulation that keeps string values in one INI-style file named when the
 * RegistryStore is built. Each test makes a store on a file in a fresh temporary folder, sets and
 * gets values through RegSetString and RegGetString, and checks what comes back or what the file
 * holds. A read gives its default argument whenever the root, key or value is absent. A write that
 * cannot be stored leaves earlier values as they were, and nothing is thrown.
 */
#include "platform/ini.h"
#include "platform/registry.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using platform::RegistryStore;

// Key path shared by the tests; fileKeepsTheKeyPathAsSection shows it, backslashes and all, after
// the root name in the file's section header.
const char* const kKey = "SOFTWARE\\Ostrana\\Mirelon";

TEST(Registry, missingFileKeyOrValue_giveTheDefault) {
    TempDir dir;
    RegistryStore reg(dir.file(RegistryStore::FileName));
    // With no default passed, a missing value reads as an empty string.
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile"), "");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "none"), "none");
    // A value under one name must not make another name, key or root readable.
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile1", "a.xml");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "none"), "none");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "RecentFile1", "none"), "none");
    EXPECT_EQ(reg.RegGetString(HKEY_CURRENT_USER, kKey, "RecentFile1", "none"), "none"); // roots are apart
    EXPECT_EQ(reg.RegGetString(0x12345u, kKey, "RecentFile1", "none"), "none");          // no such root
}

TEST(Registry, valuesRoundTripExactly) {
    TempDir dir;
    RegistryStore reg(dir.file(RegistryStore::FileName));
    const char* const values[] = {
        "/home/u/logs/day 1.xml",
        "",
        " leading and trailing ",
        "\"quoted\"",
        "'single'",
        "a=b;c",
        "\xE9t\xE9 \xB5s",
        // File names keep the file system's bytes (UTF-8), however the letters are written.
        "/home/u/R\xC3\xB6ntgen/Messung-\xC3\xBC.xml",
        "/home/u/\xD0\x98\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5.xml",
        "/home/u/\xD0\x98\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F.xml",
        "\"",
        "[x]",
    };
    // Each value goes to the same name in turn, so each check also shows that the previous value
    // was replaced, not kept.
    for (const char* v : values) {
        SCOPED_TRACE(v);
        reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", v);
        EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "default"), v);
    }
    // Keys and value names are case-insensitive, as in the registry.
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, "software\\ostrana\\mirelon", "lastfile"), "[x]");
    // The default value of a key.
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "", "dflt");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, ""), "dflt");
}

TEST(Registry, fileKeepsTheKeyPathAsSection) {
    TempDir dir;
    RegistryStore reg(dir.file(RegistryStore::FileName));
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile1", "a.xml");
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile2", "b.xml");
    // Setting RecentFile1 again rewrites its line in place, so it stays ahead of RecentFile2;
    // every line ends in CRLF.
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "RecentFile1", "c.xml");
    EXPECT_EQ(
        platform::readFileBytes(reg.file()),
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrana\\Mirelon]\r\nRecentFile1=c.xml\r\nRecentFile2=b.xml\r\n");
}

TEST(Registry, valueIsReadUpToItsFirstZero) {
    using namespace std::string_view_literals;
    TempDir dir;
    RegistryStore reg(dir.file(RegistryStore::FileName));
    // The sv literal keeps the zero byte inside, which a plain char pointer would end at, so the
    // file really holds ab, a zero, then cd.
    platform::writeFileBytes(reg.file(),
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrana\\Mirelon]\r\nLastFile=ab\0cd\r\n"sv);
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile"), "ab");
}

TEST(Registry, failuresAreIgnored) {
    TempDir dir;
    // The folder does not exist, so no file can be made there.
    RegistryStore nowhere(dir.file("no/folder/registry.ini"));
    nowhere.RegSetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "x"); // no throw, nothing written
    EXPECT_EQ(nowhere.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "d"), "d");

    RegistryStore reg(dir.file(RegistryStore::FileName));
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "good");
    // Written as is, this value's line breaks would start a section of their own; the store must
    // refuse it and keep "good".
    reg.RegSetString(HKEY_LOCAL_MACHINE, kKey, "LastFile", "bad\r\n[Injected]\r\nx=1");
    // 0x1 is no root, so this write must change nothing.
    reg.RegSetString(0x1u, kKey, "LastFile", "x");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, kKey, "LastFile"), "good");
    EXPECT_EQ(reg.RegGetString(HKEY_LOCAL_MACHINE, "Injected", "x", "none"), "none");

    // With a null store, the free functions read as the default and write nothing.
    EXPECT_EQ(platform::RegGetString(nullptr, HKEY_LOCAL_MACHINE, kKey, "LastFile", "d"), "d");
    platform::RegSetString(nullptr, HKEY_LOCAL_MACHINE, kKey, "LastFile", "x");
    platform::RegSetString(&reg, HKEY_LOCAL_MACHINE, kKey, "LastFile", "through the free function");
    EXPECT_EQ(platform::RegGetString(&reg, HKEY_LOCAL_MACHINE, kKey, "LastFile"),
              "through the free function");
}

} // namespace
