// The data folder is the user's own, or it is not used: it and every folder on the way to it
// belong to the user or to root and nobody else may write them (a root-owned sticky folder such as
// /tmp aside, on the way). The program's own folders, open to others as an older version left
// them, are made the user's alone, and what others put or could hold in the data folder is set
// aside before anything reads it. Another user's files are moved, never deleted.
#include "platform/folder_walk.h"
#include "platform/folders.h"
#include "platform/set_aside.h"
#include "platform/write_target.h"

#include "support/env_var.h"
#include "support/file_mode.h"
#include "support/other_users_locks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::DataFolder;
using platform::FolderVerdict;
using Problem = DataFolder::Problem;

constexpr uid_t kHim = OtherUsersLocks::kOtherUser;

TEST(FolderRule, ownerAndWhoMayWrite) {
    constexpr uid_t user = 1000, other = 1001;
    struct Case {
        uid_t owner;
        mode_t mode;
        bool usersGroup, last;
        FolderVerdict verdict;
    };
    const Case cases[] = {
        {user, 0700, false, true, FolderVerdict::Trusted},
        {user, 0755, false, true, FolderVerdict::Trusted},
        {0, 0755, false, false, FolderVerdict::Trusted},
        {other, 0700, false, false, FolderVerdict::AnotherUsers},
        {other, 0755, false, true, FolderVerdict::AnotherUsers},
        {user, 0777, false, true, FolderVerdict::OpenToOthers},
        {user, 01777, false, false, FolderVerdict::OpenToOthers}, // sticky, but the user's: no exception
        {user, 0775, false, true, FolderVerdict::OpenToOthers},   // a group with other members
        {user, 0775, true, true, FolderVerdict::Trusted},         // a group of the user's alone
        {user, 0777, true, true, FolderVerdict::OpenToOthers},    // everyone, whatever the group
        {0, 01777, false, false, FolderVerdict::Trusted},         // /tmp, on the way
        {0, 01777, false, true, FolderVerdict::OpenToOthers},     // /tmp as the data folder itself
        {0, 0777, false, false, FolderVerdict::OpenToOthers},     // root's, not sticky
        {0, 0775, true, false, FolderVerdict::Trusted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::judgeFolder(c.owner, c.mode, c.usersGroup, c.last, user), c.verdict)
            << "owner " << c.owner << std::oct << ", mode " << c.mode << ", users group " << c.usersGroup
            << ", last " << c.last;
}

// A place for XDG_CONFIG_HOME: a folder of the user's that anyone may look into, with a shared
// folder in it as /tmp is (root's, sticky, open to everyone).
class DataFolderPlace : public ::testing::Test {
  protected:
    void SetUp() override {
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(shared());
        ::chmod(shared().c_str(), 01777);
    }
    std::string shared() const { return dir.file("shared"); }
    // Uses base for XDG_CONFIG_HOME for the life of the result.
    static std::unique_ptr<EnvVar> configHome(const std::string& base) {
        ::unsetenv("APPDATA");
        return std::make_unique<EnvVar>("XDG_CONFIG_HOME", base.c_str());
    }
    static void his(const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kHim, kHim), 0) << path; }
    static std::string folder(const std::string& path, mode_t mode) {
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }

    EnvVar noAppData{"APPDATA", nullptr};
    TempDir dir;
};

TEST_F(DataFolderPlace, inASharedStickyFolder_theUsersOwnFoldersAreMadeAndUsed) {
    const auto home = configHome(shared());
    const DataFolder found = platform::openDataFolder();
    EXPECT_EQ(found.problem, Problem::None) << found.where;
    EXPECT_EQ(found.path, shared() + "/Ostrana/Mirelon");
    EXPECT_EQ(platform::dataFolder(), found.path);
    EXPECT_EQ(modeOf(shared() + "/Ostrana"), 0700u);
    EXPECT_EQ(modeOf(found.path), 0700u);
}

// Whatever its mode: one he keeps from the user as one open to all. Nothing is made in it.
TEST_F(DataFolderPlace, anotherUsersFolderOnTheWay_isNotUsed_namingHim) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    for (const mode_t mode : {0777, 0700}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const std::string ostrana = folder(shared() + "/Ostrana", 0777);
        const std::string mirelon = folder(ostrana + "/Mirelon", mode);
        his(mirelon);
        ::chmod(ostrana.c_str(), mode);
        his(ostrana);
        const auto home = configHome(shared());
        const DataFolder found = platform::openDataFolder();
        EXPECT_EQ(found.problem, Problem::AnotherUsers);
        EXPECT_EQ(found.where, ostrana);
        EXPECT_EQ(found.owner, kHim);
        EXPECT_EQ(found.path, mirelon);
        EXPECT_EQ(platform::dataFolder(), "");
        EXPECT_TRUE(std::filesystem::is_empty(mirelon)) << "nothing is made in his folder";
        EXPECT_EQ(modeOf(ostrana), mode) << "his folder keeps its mode";
        std::filesystem::remove_all(ostrana);
    }
}

// His link, at "Ostrana" or at "Mirelon" in his folder, to a folder of the user's: not followed.
TEST_F(DataFolderPlace, anotherUsersLinkOnTheWay_isNotFollowed) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string mine = folder(dir.file("private/Mirelon"), 0700);
    TempDir::write(mine + "/registry.ini", "mine\n");
    const std::string ostrana = shared() + "/Ostrana";
    std::filesystem::create_directory_symlink(dir.file("private"), ostrana);
    his(ostrana);
    const auto home = configHome(shared());
    DataFolder found = platform::openDataFolder();
    EXPECT_EQ(found.problem, Problem::AnotherUsersLink);
    EXPECT_EQ(found.where, ostrana);
    EXPECT_EQ(found.linkTarget, dir.file("private"));
    EXPECT_EQ(found.owner, kHim);

    // The user's "Ostrana", left open to all, where he put his link at "Mirelon".
    std::filesystem::remove(ostrana);
    folder(ostrana, 0777);
    std::filesystem::create_directory_symlink(mine, ostrana + "/Mirelon");
    his(ostrana + "/Mirelon");
    found = platform::openDataFolder();
    EXPECT_EQ(found.problem, Problem::AnotherUsersLink);
    EXPECT_EQ(found.where, ostrana + "/Mirelon");
    EXPECT_EQ(found.linkTarget, mine);
    EXPECT_EQ(dir.names().size(), 2u);
    EXPECT_EQ(TempDir::read(mine + "/registry.ini"), "mine\n");
    EXPECT_EQ(modeOf(mine), 0700u);
}

// The user's own links (and root's) on the way are his to make: followed.
TEST_F(DataFolderPlace, theUsersOwnLinksOnTheWayAreFollowed) {
    const std::string real = folder(dir.file("real/config"), 0755);
    std::filesystem::create_directory_symlink("real/config", dir.file("config"));
    const auto home = configHome(dir.file("config"));
    const DataFolder found = platform::openDataFolder();
    EXPECT_EQ(found.problem, Problem::None) << found.where;
    EXPECT_EQ(found.path, dir.file("config/Ostrana/Mirelon"));
    EXPECT_TRUE(std::filesystem::is_directory(real + "/Ostrana/Mirelon"));
}

// A folder of the user's on the way that others may write is not the program's to close: told
// with its mode. So is root's folder open to all that is not sticky.
TEST_F(DataFolderPlace, aFolderOnTheWayThatOthersMayWrite_isNotUsed_andKeepsItsMode) {
    for (const bool roots : {false, true}) {
        SCOPED_TRACE(roots ? "root's" : "the user's");
        if (roots && ::geteuid() != 0) continue;
        const std::string open = folder(dir.file(roots ? "roots" : "open"), 0777);
        const auto home = configHome(open + "/config");
        const DataFolder found = platform::openDataFolder();
        EXPECT_EQ(found.problem, Problem::OpenToOthers);
        EXPECT_EQ(found.where, open);
        EXPECT_EQ(found.mode, 0777u);
        EXPECT_EQ(modeOf(open), 0777u);
        EXPECT_FALSE(std::filesystem::exists(open + "/config")) << "nothing made beyond it";
    }
}

// The program's own folders, open to everyone as an older version left them under umask 000,
// are made the user's alone; a group of the user's alone is left as it is.
TEST_F(DataFolderPlace, theProgramsOwnFoldersOpenToOthersAreMadePrivate) {
    const std::string config = folder(dir.file("config"), 0755);
    const std::string ostrana = folder(config + "/Ostrana", 0777);
    const std::string mirelon = folder(ostrana + "/Mirelon", 01777);
    const auto home = configHome(config);
    EXPECT_EQ(platform::dataFolder(), mirelon);
    EXPECT_EQ(modeOf(ostrana), 0700u);
    EXPECT_EQ(modeOf(mirelon), 0700u);

    if (::geteuid() != 0 || !platform::groupIsUsersAlone(0, 0)) return;
    // As under umask 002 with a user private group: group-writable, and the group his alone.
    ::chmod(mirelon.c_str(), 0775);
    EXPECT_EQ(platform::dataFolder(), mirelon);
    EXPECT_EQ(modeOf(mirelon), 0775u);
    // A group with another member (nobody's own group).
    ASSERT_EQ(::chown(mirelon.c_str(), 0, kHim), 0);
    EXPECT_FALSE(platform::groupIsUsersAlone(kHim, 0));
    EXPECT_EQ(platform::dataFolder(), mirelon);
    EXPECT_EQ(modeOf(mirelon), 0700u);
}

// In a data folder open to others: his files of every kind are moved into the subfolder, named
// and never deleted; the user's files that others could write or hold are renewed, with their
// bytes (a lock's mean nothing); the user's own pipe stays for the open to refuse.
TEST_F(DataFolderPlace, inADataFolderOpenToOthers_theirFilesAreSetAside_andTheUsersRenewed) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string config = folder(dir.file("config"), 0755);
    folder(config + "/Ostrana", 0755);
    const std::string data = folder(config + "/Ostrana/Mirelon", 0777);
    const auto at = [&](const std::string& name) { return data + "/" + name; };
    TempDir::write(at("registry.ini"), "his registry\n");
    his(at("registry.ini"));
    ASSERT_EQ(::mkfifo(at("exposures.tmp").c_str(), 0666), 0);
    his(at("exposures.tmp"));
    std::filesystem::create_symlink(dir.file("elsewhere"), at("mirelon.ini"));
    his(at("mirelon.ini"));
    folder(at("his folder"), 0755);
    his(at("his folder"));
    TempDir::write(at("ports.ini"), "[Ports]\r\nCOM7=/dev/ttyUSB0\r\n");
    ::chmod(at("ports.ini").c_str(), 0666);
    TempDir::write(at("mirelon.lock"), "");
    ::chmod(at("mirelon.lock").c_str(), 0600);
    TempDir::write(at("mirelon.lock.guard"), "");
    ::chmod(at("mirelon.lock.guard").c_str(), 0644);
    TempDir::write(dir.file("notes.txt"), "the user's notes\n");
    ASSERT_EQ(::link(dir.file("notes.txt").c_str(), at("ports-assigned.ini").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("incomingexposure.tmp").c_str(), 0600), 0);
    std::map<std::string, ino_t> before;
    for (const char* name : {"ports.ini", "mirelon.lock", "mirelon.lock.guard", "ports-assigned.ini"}) {
        struct stat st {};
        ::lstat(at(name).c_str(), &st);
        before[name] = st.st_ino;
    }

    const auto home = configHome(config);
    const DataFolder found = platform::openDataFolder();
    ASSERT_EQ(found.problem, Problem::None) << found.where;
    EXPECT_EQ(modeOf(data), 0700u);
    const std::string aside = at(platform::kSetAsideFolder);
    EXPECT_EQ(found.setAsideFolder, aside);
    std::vector<std::string> moved;
    for (const DataFolder::SetAside& a : found.setAside) {
        moved.push_back(a.name);
        EXPECT_EQ(a.owner, kHim) << a.name;
    }
    EXPECT_EQ(moved,
              (std::vector<std::string>{"exposures.tmp", "his folder", "mirelon.ini", "registry.ini"}));
    EXPECT_EQ(TempDir::read(aside + "/registry.ini"), "his registry\n");
    struct stat st {};
    ASSERT_EQ(::lstat((aside + "/exposures.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(aside + "/mirelon.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(aside + "/his folder"));
    EXPECT_EQ(modeOf(aside), 0700u);

    for (const auto& [name, inode] : before) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::lstat(at(name).c_str(), &st), 0);
        EXPECT_NE(st.st_ino, inode) << "renewed";
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_nlink, 1u);
    }
    EXPECT_EQ(TempDir::read(at("ports.ini")), "[Ports]\r\nCOM7=/dev/ttyUSB0\r\n");
    EXPECT_EQ(TempDir::read(at("ports-assigned.ini")), "the user's notes\n");
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), "the user's notes\n");
    ASSERT_EQ(::lstat(at("incomingexposure.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the user's own pipe stays";

    // Private now: nothing more is set aside.
    const DataFolder again = platform::openDataFolder();
    EXPECT_TRUE(again.setAside.empty());
    EXPECT_EQ(again.setAsideFolder, "");
}

} // namespace
