/*
 * Pins down where the data folder is found and how it is made. dataFolder() takes APPDATA when it
 * names an existing folder, then an absolute XDG_CONFIG_HOME, then HOME/.config, and appends the
 * program's two-level subfolder. openDataFolder() reports the same choice, and when making fails
 * it also gives the problem, the path, the errno and the variable that named it. EnvVar sets or
 * unsets a variable for its scope, so an inner block overrides an outer one and restores it on
 * exit.
 */
#include "platform/folders.h"

#include "support/env_var.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno> // program_invocation_name
#include <filesystem>

namespace {

TEST(Folders, appDataWins_whenItNamesAFolder) {
    TempDir dir;
    EnvVar appData("APPDATA", dir.path().c_str());
    EnvVar xdg("XDG_CONFIG_HOME", "/nonexistent-xdg");
    EXPECT_EQ(platform::dataFolder(), dir.file("Ostrana/Mirelon"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Ostrana/Mirelon")));
}

TEST(Folders, xdgConfigHome_whenAppDataIsUnsetOrMissing) {
    TempDir dir;
    const std::string xdgPath = dir.file("config/");
    EnvVar xdg("XDG_CONFIG_HOME", xdgPath.c_str());
    {
        EnvVar appData("APPDATA", nullptr);
        EXPECT_EQ(platform::dataFolder(), dir.file("config/Ostrana/Mirelon")); // created with its parents
    }
    // An APPDATA naming a folder that does not exist is passed over, not created.
    EnvVar appData("APPDATA", dir.file("missing").c_str());
    EXPECT_EQ(platform::dataFolder(), dir.file("config/Ostrana/Mirelon"));
}

TEST(Folders, homeConfig_whenNoXdgConfigHomeOrARelativeOne) {
    TempDir dir;
    EnvVar appData("APPDATA", nullptr);
    EnvVar home("HOME", dir.path().c_str());
    // nullptr unsets the variable; the empty and the relative values are treated the same as
    // unset.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        EnvVar xdg("XDG_CONFIG_HOME", xdgValue);
        EXPECT_EQ(platform::dataFolder(), dir.file(".config/Ostrana/Mirelon"));
    }
}

// As the XDG rules ask of folders made for a user's data, whatever the umask (one that takes the
// user's own bits too among them); a folder already there keeps its mode.
TEST(Folders, theFoldersMadeAreTheUsersAlone_thoseFoundAreLeftAsTheyAre) {
    // 0277 masks the user's own write bit as well, yet the folders made still come out 0700.
    for (const mode_t mask : {0000, 0022, 0277}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        TempDir dir;
        EnvVar appData("APPDATA", nullptr);
        EnvVar home("HOME", dir.path().c_str());
        EnvVar xdg("XDG_CONFIG_HOME", nullptr);
        const std::string config = dir.file(".config");
        // The existing .config is set to 0755 so the check below shows that a parent found on the
        // way is not narrowed.
        std::filesystem::create_directory(config);
        ::chmod(config.c_str(), 0755);
        {
            const UmaskFor scope(mask);
            EXPECT_EQ(platform::dataFolder(), dir.file(".config/Ostrana/Mirelon"));
            EXPECT_TRUE(platform::makeFolders(dir.file("deeper/still")));
        }
        for (const char* made : {".config/Ostrana", ".config/Ostrana/Mirelon", "deeper", "deeper/still"})
            EXPECT_EQ(modeOf(dir.file(made)), 0700u) << made;
        EXPECT_EQ(modeOf(config), 0755u);
    }
}

// Never the program folder, nor any other: no data folder at all, and why.
TEST(Folders, noneWhenTheDataFolderCannotBeMade) {
    TempDir dir;
    const std::string blocker = dir.file("file");
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EnvVar appData("APPDATA", nullptr);
    {
        EnvVar xdg("XDG_CONFIG_HOME", blocker.c_str()); // a file where a folder should go
        EXPECT_EQ(platform::dataFolder(), "");
        const platform::DataFolder found = platform::openDataFolder();
        EXPECT_EQ(found.problem, platform::DataFolder::Problem::CannotMake);
        EXPECT_EQ(found.where, blocker);
        EXPECT_EQ(found.error, ENOTDIR);
        EXPECT_EQ(found.namedBy, "XDG_CONFIG_HOME");
    }
    // Folders whose files could not be named: none of it is made.
    std::string deep = dir.path().string();
    // Each step adds 201 characters, so the loop stops past 4300, above Linux's 4096-byte
    // PATH_MAX, and openDataFolder fails with ENAMETOOLONG.
    while (deep.size() < 4300)
        deep += "/" + std::string(200, 'd');
    EnvVar xdg("XDG_CONFIG_HOME", deep.c_str());
    const platform::DataFolder found = platform::openDataFolder();
    EXPECT_EQ(found.problem, platform::DataFolder::Problem::CannotMake);
    EXPECT_EQ(found.error, ENAMETOOLONG);
    // Only the blocking file remains: the failing call made none of the shorter leading folders
    // either.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"file"});
}

TEST(Folders, programFolder_isTheExecutablesFolder) {
    EXPECT_TRUE(std::filesystem::exists(platform::programFolder() + "/" +
                                        std::filesystem::path(program_invocation_name).filename().string()));
}

} // namespace
