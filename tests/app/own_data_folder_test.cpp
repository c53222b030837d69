// The data folder is the user's own, even with another user on the machine. The folders the
// program makes are the user's alone whatever the umask, and no file it makes is writable by
// others. In a folder left open to everyone, another user's file is set aside before anything reads
// it, and told by name; no other user can put anything there afterwards. No file at the program's
// names hangs the start. A lock that others could have opened is never taken for a running Mirelon,
// also where its holders cannot be seen. A refused COM-number lock writes nothing.
#include "app/own_data_folder_fixture.h"
#include "app/window_child.h"
#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/ports/port_files.h"
#include "platform/set_aside.h"
#include "platform/write_target.h"
#include "support/file_mode.h"
#include "support/other_users_locks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>

#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(OwnDataFolder, underUmask000InANewHome_theFoldersMadeAreTheUsersAlone_andNoFileIsWritableByOthers) {
    TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    env.remove(QStringLiteral("APPDATA"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    std::optional<WindowChild> child;
    {
        const UmaskFor mask(0);
        child.emplace(env); // the child is made here, with this umask
    }
    ASSERT_GE(child->waitForLine("up"), 0) << child->output();
    ASSERT_TRUE(child->close()) << child->output();
    EXPECT_TRUE(child->told().empty()) << child->output();

    for (const char* made : {".config", ".config/Ostrana", ".config/Ostrana/Mirelon"})
        EXPECT_EQ(modeOf(home.file(made)), 0700u) << made;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(home.file(".config/Ostrana/Mirelon"))) {
        const std::string name = e.path().filename().string();
        files.push_back(name);
        EXPECT_EQ(modeOf(e.path().string()) & 0022, 0u) << name << " is writable by others";
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"mirelon.ini", "mirelon.lock", "ports-assigned.ini",
                                               "ports.lock", "registry.ini"}));
    for (const char* lock : {"mirelon.lock", "ports.lock"})
        EXPECT_EQ(modeOf(home.file(std::string(".config/Ostrana/Mirelon/") + lock)), 0600u) << lock;
}

// The start once hung in the pipe's open, holding the folder's lock: every later start then said
// "already running".
TEST(OwnDataFolder, aPipeAtAFileOfTheProgram_theWindowComesUpAndTheUserIsToldItsName) {
    for (const char* name : {"exposures.tmp", "mirelon.ini", "registry.ini", "ports-assigned.ini"}) {
        SCOPED_TRACE(name);
        TempDir appData;
        const std::string data = appData.file("Ostrana/Mirelon");
        ASSERT_TRUE(platform::makeFolders(data));
        const std::string pipe = data + "/" + name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        WindowChild child(withAppData(appData.path().string()));
        const qint64 up = child.waitForLine("up");
        ASSERT_GE(up, 0) << "no window: " << child.output();
        EXPECT_TRUE(child.waitForTold(pipe + " is a named pipe (FIFO), not a regular file"))
            << child.output();
        ASSERT_TRUE(child.close()) << child.output();
        std::cout << "[ figures  ] " << name << ": window up " << up << " ms after the start" << std::endl;
    }
}

// In a data folder made open to everyone by hand (not sticky), another user put his file at the
// registry before the start: it is set aside before anything reads it, and told naming him. The
// folder is the user's alone from then on: the other user can put nothing there while the program
// runs (his link at the settings, as once), and the settings and recent files are saved.
TEST_F(OwnDataFolderWindow, inAFolderOpenToEveryone_anotherUsersFileIsSetAsideNamingHim_andHeCanPutNoMore) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    ASSERT_EQ(::chmod(dataFolder().c_str(), 0777), 0);
    const std::string registry = dataFile("registry.ini"),
                      his = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrana\\Mirelon]\r\n"
                            "RecentFile1=/his/bait.xml\r\n";
    TempDir::write(registry, his);
    hisOwn(registry);
    frmMain& f = start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompt.calls.empty(); }, kBoundMs));
    const std::string aside = dataFile(platform::kSetAsideFolder);
    EXPECT_EQ(prompt.calls[0].text, "Other users had put files into your data folder " + dataFolder() +
                                        ", which was open to them: registry.ini (" + him() +
                                        ").\r\n\r\nMirelon has made the folder yours alone and moved their "
                                        "files into " +
                                        aside + ". It never deletes them, and reads nothing of them.");
    EXPECT_EQ(f.session().recentFiles->count(), 0) << "his recent files are not read";
    EXPECT_EQ(modeOf(dataFolder()), 0700u);

    const std::string settings = dataFile("mirelon.ini");
    EXPECT_EQ(OtherUsersLocks::asOtherUser(
                  [&settings] { return ::symlink("/elsewhere", settings.c_str()) == 0 ? 0 : errno; }),
              EACCES);
    f.session().recentFiles->SavePath("/logs/mine.xml");
    ASSERT_TRUE(f.close());
    EXPECT_EQ(prompt.calls.size(), 1u) << prompt.calls.back().text;
    EXPECT_EQ(TempDir::read(aside + "/registry.ini"), his);
    EXPECT_NE(TempDir::read(registry).find("/logs/mine.xml"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(settings));
    for (const std::string& file : {registry, settings})
        EXPECT_EQ(modeOf(file), 0600u) << file;
}

// The user's second program must not give another device the number this one gives, nor this one
// write a number without the lock.
TEST_F(OwnDataFolderWindow, anotherUsersComNumberLock_noNumberIsSaved_andTheMessageSaysSo) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string assigned = dataFile(ports::kAssignedFile);
    const std::string before = "[Assigned]\r\nCOM9=usb:unplugged\r\n";
    TempDir::write(assigned, before);
    const std::string portsLock = dataFile(ports::AssignmentLock::FileName);
    TempDir::write(portsLock, "");
    ::chmod(portsLock.c_str(), 0600);
    hisOwn(portsLock);
    frmMain& f = start();
    devices.push_back({"/dev/ttyUSB0", "usb-new-adapter", "USB serial", true, 0}); // plugged in meanwhile
    QTest::mouseClick(f.comboboxPorts, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.comboboxPorts->view()->isVisible(); }, kBoundMs));
    EXPECT_EQ(f.comboboxPorts->count(), 3) << "the new device is listed";
    f.comboboxPorts->hidePopup();
    EXPECT_EQ(TempDir::read(assigned), before);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompt.calls.empty(); }, kBoundMs));
    EXPECT_EQ(prompt.calls[0].text, "The COM numbers of new serial devices are not saved: " + portsLock +
                                        " belongs to another user (" + him() +
                                        "). The port list shows them as they stand; a device new to this "
                                        "machine may get another number next time.");
}

// Open to his group as in the case seen, or private to him (and read-only).
TEST_F(OwnDataFolderWindow, aHardLinkAtTheLockToAnotherFileOfTheUsers_theProgramHoldsALockOfItsOwn) {
    for (const mode_t mode : {0660, 0400}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        const std::string notes = appData.file("notes.txt"), lock = dataFile(platform::FolderLock::FileName);
        std::filesystem::remove(lock);
        std::filesystem::remove(notes);
        TempDir::write(notes, "the user's notes\n");
        ::chmod(notes.c_str(), mode);
        ASSERT_EQ(::link(notes.c_str(), lock.c_str()), 0);
        prompt.calls.clear();
        frmMain& f = start();
        EXPECT_FALSE(f.dataFolderInUse());
        EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
        EXPECT_EQ(platform::FolderLock(dataFolder()).status(), platform::FolderLock::Status::InUse);
        EXPECT_NE(inodeOf(lock), inodeOf(notes));
        EXPECT_EQ(modeOf(lock), 0600u);
        EXPECT_EQ(modeOf(notes), mode);
        EXPECT_EQ(TempDir::read(notes), "the user's notes\n");
        w.reset();
    }
}

// Seen from a process namespace of its own (a sandbox), the system lists no holder outside it: the
// other user's hold on a lock file that he could open is his all the same, never "already running".
// The user's own second program in the same namespace is still told.
TEST(OwnDataFolder, inAProcessNamespaceOfItsOwn_anotherUsersHoldIsNoRunningMirelon_theUsersSecondIsTold) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                           QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "unshare --pid --fork --mount-proc cannot run here";
    TempDir appData;
    ::chmod(appData.path().c_str(), 0755);
    const std::string data = appData.file("Ostrana/Mirelon"),
                      lock = data + "/" + platform::FolderLock::FileName;
    ASSERT_TRUE(platform::makeFolders(data));
    for (const std::string& folder : {appData.file("Ostrana"), data})
        ::chmod(folder.c_str(), 0755);
    TempDir::write(lock, "");
    ::chmod(lock.c_str(), 0644); // as an older version left it
    OtherUsersLocks other({lock});
    ASSERT_EQ(other.held(), std::vector<int>{0});

    // In the namespace, the second program is started once the first is up; all of it ends with
    // unshare, should the test end early.
    WindowChild sandbox(
        withAppData(appData.path().string()), QStringLiteral("unshare"),
        {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
         QStringLiteral("--kill-child"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("\"$0\" | { while read -r line; do echo \"first: $line\"; "
                        "[ \"$line\" = up ] && break; done; \"$0\" </dev/null; echo \"second: $?\"; }"),
         kWindowChild});
    ASSERT_GE(sandbox.waitForLine("second: 4"), 0) << sandbox.output();
    const std::string out = sandbox.output();
    EXPECT_NE(out.find("first: up\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("first: told"), std::string::npos) << out;
    EXPECT_NE(out.find("in use: Mirelon is already running with the data folder " + data), std::string::npos)
        << out;
    ASSERT_TRUE(sandbox.end());
    ASSERT_TRUE(other.alive()) << "he held his lock all that while";
    EXPECT_EQ(modeOf(lock), 0600u);
    EXPECT_EQ(other.openNow(), std::vector<int>{EACCES}) << "the lock file is the user's alone now";
}

} // namespace
