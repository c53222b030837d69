// The data folder is the user's own, or it is not used, tried with another real user on the machine
// (as root, as the suite runs in CI). A folder open to others is made the user's alone and what
// they put or hold there is set aside before anything reads it; one that is not his is not used,
// and the program runs without any data folder: it writes nothing, keeps no recovery copy, and
// says so. Every file it makes is 0600.
#include "app/link_glue.h"
#include "app/own_data_folder_fixture.h"
#include "model/data.h"
#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/ports/port_files.h"
#include "platform/set_aside.h"
#include "platform/write_target.h"
#include "support/env_var.h"
#include "support/file_mode.h"
#include "support/other_users_locks.h"

#include <QLabel>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::MsgResult;

constexpr int kBoundMs = 30000;
constexpr uid_t kHim = OtherUsersLocks::kOtherUser;

// Every file in folder (not in its subfolders), by name, with its mode.
std::map<std::string, mode_t> modesIn(const std::string& folder) {
    std::map<std::string, mode_t> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().filename().string()] = modeOf(e.path().string());
    return out;
}

// Every name under folder, with the bytes of each file.
std::map<std::string, std::string> everythingIn(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out[e.path().string()] = e.is_regular_file() ? TempDir::read(e.path().string()) : "";
    return out;
}

class DataFolderDoor : public OwnDataFolderWindow {
  protected:
    // A folder as /tmp is (root's when the test runs as root: sticky, open to everyone), in a
    // folder anyone may look into.
    std::string sharedFolder() {
        const std::string shared = place.file("shared");
        std::filesystem::create_directory(shared);
        ::chmod(place.path().c_str(), 0755);
        ::chmod(shared.c_str(), 01777);
        return shared;
    }
    // The window's word in the status bar while it runs without a data folder; "" when none.
    std::string noDataFolderStatus() const {
        const auto* label = w->findChild<QLabel*>(QStringLiteral("sbNoDataFolder"));
        return label != nullptr ? label->text().toStdString() : std::string();
    }

    TempDir place;
};

// Another user took the user's own 0644 file (one an older version made), locked it, and put it at
// the name of the lock's guard, or of the lock itself, keeping his descriptor: the start is not
// kept from the user, and the other file goes on unchanged.
TEST_F(DataFolderDoor, theGuardFakedInAnOpenFolder_theProgramStarts) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    for (const std::string name : {"mirelon.lock.guard", "mirelon.lock"}) {
        SCOPED_TRACE(name);
        w.reset();
        ASSERT_EQ(::chmod(dataFolder().c_str(), 0777), 0);
        const std::string assigned = dataFile(ports::kAssignedFile), faked = dataFile(name);
        TempDir::write(assigned, "[Assigned]\r\nCOM9=usb:unplugged\r\n");
        ::chmod(assigned.c_str(), 0644);
        OtherUsersLocks other({assigned});
        ASSERT_EQ(other.held(), std::vector<int>{0});
        ASSERT_EQ(OtherUsersLocks::asOtherUser(
                      [&] { return ::rename(assigned.c_str(), faked.c_str()) == 0 ? 0 : errno; }),
                  0);
        prompt.calls.clear();
        frmMain& f = start();
        EXPECT_FALSE(f.dataFolderInUse());
        EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
        EXPECT_EQ(platform::FolderLock(dataFolder()).status(), platform::FolderLock::Status::InUse);
        EXPECT_TRUE(other.alive()) << "he held it all that while";
        EXPECT_EQ(modeOf(dataFolder()), 0700u);
    }
}

// An older version made the folder 0755 under umask 022; the program now runs under umask 000.
TEST_F(DataFolderDoor, underUmask000_noFileInTheDataFolderIsWritableByOthers_afterAnExposureAndASave) {
    const UmaskFor mask(0);
    frmMain& f = start();
    ASSERT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
    EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
    const auto afterExposure = modesIn(dataFolder());
    for (const char* file : {"exposures.tmp", "incomingexposure.tmp", "mirelon.lock"})
        EXPECT_TRUE(afterExposure.count(file)) << file;
    prompt.scriptFiles({programDir.file("saved.xml")});
    ASSERT_TRUE(f.session().mnuFileSave_Click());
    const auto afterSave = modesIn(dataFolder());
    EXPECT_TRUE(afterSave.count("registry.ini")) << "the recent file is noted";
    ASSERT_TRUE(f.close());
    for (const auto& files : {afterExposure, afterSave, modesIn(dataFolder())})
        for (const auto& [name, mode] : files)
            EXPECT_EQ(mode, 0600u) << name;
    EXPECT_EQ(modeOf(dataFolder()), 0755u) << "a folder of the user's that only he may write stays as it is";
}

// XDG_CONFIG_HOME in a shared sticky folder, where the other user made "Ostrana/Mirelon" first, open
// to all or kept from the user: the user is told, naming him, and nothing is written into it, nor
// anywhere else; the program runs without a data folder and says so.
TEST_F(DataFolderDoor, anotherUsersFolderAtOstranaMirelon_isToldNamingHim_andNothingIsWrittenAnywhere) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string shared = sharedFolder();
    const EnvVar noAppData("APPDATA", nullptr);
    const EnvVar configHome("XDG_CONFIG_HOME", shared.c_str());
    for (const mode_t mode : {0777, 0700}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        w.reset();
        prompt.calls.clear();
        const std::string ostrana = shared + "/Ostrana", mirelon = ostrana + "/Mirelon";
        std::filesystem::create_directories(mirelon);
        for (const std::string& folder : {mirelon, ostrana}) {
            ::chmod(folder.c_str(), mode);
            hisOwn(folder);
        }
        const auto before = everythingIn(place.path().string());
        const auto programFolderBefore = everythingIn(programDir.path().string());
        frmMain& f = start();
        EXPECT_FALSE(f.dataFolderInUse());
        ASSERT_EQ(prompt.calls.size(), 1u);
        const std::string& told = prompt.calls[0].text;
        EXPECT_EQ(told.rfind("Mirelon does not use its data folder " + mirelon + ".\r\n\r\n" + ostrana +
                                 " belongs to another user (" + him() + ")",
                             0),
                  0u)
            << told;
        EXPECT_NE(told.find("XDG_CONFIG_HOME"), std::string::npos) << told;
        EXPECT_NE(told.find("recovery"), std::string::npos) << told;
        EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(f.session().dataFolder, "");
        EXPECT_EQ(noDataFolderStatus(), MainSession::NoDataFolderStatus);
        EXPECT_EQ(f.session().ctx.COM, 1) << "the defaults (the first port listed)";

        // An exposure is answered and logged; no copy is kept, and no failure of one is told.
        EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
        EXPECT_EQ(f.session().gData->ExpCount(), 1);
        f.RefreshPortList();
        f.session().recentFiles->SavePath("/logs/mine.xml");
        prompt.script({MsgResult::No});
        ASSERT_TRUE(f.close());
        EXPECT_EQ(prompt.calls.size(), 2u) << prompt.calls.back().text; // and the save question
        EXPECT_EQ(everythingIn(place.path().string()), before);
        EXPECT_EQ(everythingIn(programDir.path().string()), programFolderBefore);
        EXPECT_TRUE(std::filesystem::is_empty(dataFolder())) << "nor in another folder";
        std::filesystem::remove_all(ostrana);
    }
}

// His link at "Ostrana/Mirelon" to a private folder of the user's, in his "Ostrana" or in the user's
// own left open to all: that folder stays as it was.
TEST_F(DataFolderDoor, hisLinkAtOstranaMirelon_toAPrivateFolderOfTheUsers_leavesItUnchanged) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string shared = sharedFolder();
    const std::string secret = appData.file("secret");
    std::filesystem::create_directory(secret);
    ::chmod(secret.c_str(), 0700);
    TempDir::write(secret + "/registry.ini",
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrana\\Mirelon]\r\nLastFile=x\r\n");
    TempDir::write(secret + "/ports-assigned.ini", "the user's own\r\n");
    const EnvVar noAppData("APPDATA", nullptr);
    const EnvVar configHome("XDG_CONFIG_HOME", shared.c_str());
    for (const bool hisOstrana : {true, false}) {
        SCOPED_TRACE(hisOstrana ? "his Ostrana" : "the user's Ostrana, open to all");
        w.reset();
        prompt.calls.clear();
        const std::string ostrana = shared + "/Ostrana", link = ostrana + "/Mirelon";
        std::filesystem::create_directory(ostrana);
        ::chmod(ostrana.c_str(), 0777);
        std::filesystem::create_directory_symlink(secret, link);
        hisOwn(link);
        if (hisOstrana) hisOwn(ostrana);
        const auto before = everythingIn(secret);
        devices.push_back({"/dev/ttyUSB0", "usb-new-adapter", "USB serial", true, 0});
        frmMain& f = start();
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].text.rfind(
                      "Mirelon does not use its data folder " + link + ".\r\n\r\n" +
                          (hisOstrana ? ostrana + " belongs to another user ("
                                      : link + " is a link to " + secret + ", made by another user (") +
                          him() + ")",
                      0),
                  0u)
            << prompt.calls[0].text;
        f.RefreshPortList();
        EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
        prompt.script({MsgResult::No});
        ASSERT_TRUE(f.close());
        EXPECT_EQ(everythingIn(secret), before);
        EXPECT_EQ(modeOf(secret), 0700u);
        devices.pop_back();
        std::filesystem::remove_all(ostrana);
    }
}

// His pipe at the recovery store of a folder open to all: moved aside, never deleted, also when
// the user answers No to saving at the close (which deletes the store).
TEST_F(DataFolderDoor, hisPipeAtTheStoreInAnOpenFolder_isMovedAsideNotDeleted) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    ASSERT_EQ(::chmod(dataFolder().c_str(), 0777), 0);
    const std::string store = dataFile("exposures.tmp");
    ASSERT_EQ(::mkfifo(store.c_str(), 0666), 0);
    hisOwn(store);
    frmMain& f = start();
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_NE(prompt.calls[0].text.find("exposures.tmp (" + him() + ")"), std::string::npos)
        << prompt.calls[0].text;
    const std::string aside = dataFile(std::string(platform::kSetAsideFolder) + "/exposures.tmp");
    EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
    EXPECT_TRUE(std::filesystem::is_regular_file(store)) << "the user's own store";
    prompt.script({MsgResult::No});
    ASSERT_TRUE(f.close());
    EXPECT_FALSE(std::filesystem::exists(store));
    struct stat st {};
    ASSERT_EQ(::lstat(aside.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_uid, kHim);
}

// A second name given to the store while the program runs (as anyone may where the system does not
// protect hard links), or the store's name made a second name of another file: after an exposure,
// the other file is as it was.
TEST_F(DataFolderDoor, aHardLinkAtTheStoreMadeWhileTheProgramRuns_theOtherFileIsUnchangedByAnExposure) {
    for (const bool storesName : {true, false}) {
        SCOPED_TRACE(storesName ? "another name of the store" : "the store's name for another file");
        w.reset();
        const std::string store = dataFile("exposures.tmp"), other = appData.file("other.txt");
        std::filesystem::remove(store);
        std::filesystem::remove(other);
        frmMain& f = start();
        ASSERT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
        if (storesName) {
            ASSERT_EQ(::link(store.c_str(), other.c_str()), 0);
        } else {
            TempDir::write(other, "the user's notes\n");
            std::filesystem::remove(store);
            ASSERT_EQ(::link(other.c_str(), store.c_str()), 0);
        }
        const std::string otherBefore = TempDir::read(other);
        const mode_t modeBefore = modeOf(other);
        ASSERT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_mammography.txt")));
        EXPECT_EQ(TempDir::read(other), otherBefore);
        EXPECT_EQ(modeOf(other), modeBefore);
        struct stat st {};
        ASSERT_EQ(::stat(store.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (storesName) {
            EXPECT_EQ(TempDir::read(store).rfind(otherBefore, 0), 0u) << "the store keeps its records";
        }
        prompt.script({MsgResult::No});
        ASSERT_TRUE(f.close());
    }
}

// XDG_CONFIG_HOME naming a file, or folders too long for any file in them to be named: no data
// folder, and never the program's own folder instead.
TEST_F(DataFolderDoor, aDataFolderThatCannotBeMade_noFileIsWrittenInTheProgramFolder) {
    const std::string blocker = place.file("file");
    TempDir::write(blocker, "");
    std::string deep = place.path().string();
    while (deep.size() < 4287)
        deep += "/" + std::string(std::min<size_t>(200, 4287 - deep.size()), 'x');
    const EnvVar noAppData("APPDATA", nullptr);
    TempDir::write(programDir.file("mirelon.ini"), "[Settings]\r\nCOM=3\r\n"); // an older version's
    for (const std::string& home : {blocker, deep}) {
        SCOPED_TRACE(home.size());
        w.reset();
        prompt.calls.clear();
        const EnvVar configHome("XDG_CONFIG_HOME", home.c_str());
        const auto before = everythingIn(programDir.path().string());
        frmMain& f = start();
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].text.rfind(
                      "Mirelon does not use its data folder " + home + "/Ostrana/Mirelon.\r\n\r\n", 0),
                  0u)
            << prompt.calls[0].text;
        EXPECT_EQ(f.session().dataFolder, "");
        EXPECT_EQ(f.session().ctx.COM, 1) << "not the program folder's settings";
        EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
        f.RefreshPortList();
        prompt.script({MsgResult::No});
        ASSERT_TRUE(f.close());
        EXPECT_EQ(everythingIn(programDir.path().string()), before);
    }
    EXPECT_EQ(place.names(), std::vector<std::string>{"file"}) << "no folder made";
    for (const char* file : {"/mirelon.ini", "/registry.ini", "/ports.lock", "/ports-assigned.ini"})
        EXPECT_FALSE(std::filesystem::exists(file)) << "nor anywhere else: " << file;
}

} // namespace
