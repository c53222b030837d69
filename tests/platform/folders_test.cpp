#include "platform/folders.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno> // program_invocation_name
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Folders, appDataWins_whenItNamesAFolder) {
    TempDir dir;
    EnvVar appData("APPDATA", dir.path().c_str());
    EnvVar xdg("XDG_CONFIG_HOME", "/nonexistent-xdg");
    EXPECT_EQ(platform::dataFolder(), dir.path() + "/Ostrana/Mirelon");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Ostrana/Mirelon"));
}

TEST(Folders, xdgConfigHome_whenAppDataIsUnsetOrMissing) {
    TempDir dir;
    const std::string xdgPath = dir.file("config/");
    EnvVar xdg("XDG_CONFIG_HOME", xdgPath.c_str());
    {
        EnvVar appData("APPDATA", nullptr);
        EXPECT_EQ(platform::dataFolder(), dir.path() + "/config/Ostrana/Mirelon"); // created with its parents
    }
    EnvVar appData("APPDATA", dir.file("missing").c_str());
    EXPECT_EQ(platform::dataFolder(), dir.path() + "/config/Ostrana/Mirelon");
}

TEST(Folders, homeConfig_whenNoXdgConfigHomeOrARelativeOne) {
    TempDir dir;
    EnvVar appData("APPDATA", nullptr);
    EnvVar home("HOME", dir.path().c_str());
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        EnvVar xdg("XDG_CONFIG_HOME", xdgValue);
        EXPECT_EQ(platform::dataFolder(), dir.path() + "/.config/Ostrana/Mirelon");
    }
}

TEST(Folders, programFolder_whenTheDataFolderCannotBeMade) {
    TempDir dir;
    const std::string blocker = dir.file("file");
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EnvVar appData("APPDATA", nullptr);
    EnvVar xdg("XDG_CONFIG_HOME", blocker.c_str()); // a file where a folder should go
    EXPECT_EQ(platform::dataFolder(), platform::programFolder());
}

TEST(Folders, programFolder_isTheExecutablesFolder) {
    EXPECT_TRUE(std::filesystem::exists(platform::programFolder() + "/" +
                                        std::filesystem::path(program_invocation_name).filename().string()));
}

} // namespace
