// Another user on the machine locks whatever of the program's he can open: the data folder (open to
// all under umask 022) and lock files an older version left open to all, which he opened before
// the program made them private. The program starts all the same, About and the port list open
// while he holds them, and he can no longer open the lock files. A second program of the user's
// on the folder is still told that Mirelon is already running.
#include "app/e2e_fixture.h"
#include "app/main_window_fixture.h"
#include "app/modal_helper.h"
#include "platform/folder_lock.h"
#include "platform/ports/port_files.h"
#include "support/file_mode.h"
#include "support/other_users_locks.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

#include <iostream>

namespace {

class OtherUsersHold : public MainWindowFixture {
  protected:
    void SetUp() override {
        if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
        oldMask_ = ::umask(022);
        MainWindowFixture::SetUp();
        // As the program's folders are under umask 022: anyone may look in.
        for (const std::string& folder : {appData.path().string(), appData.file("Ostrana"), dataFolder()})
            ::chmod(folder.c_str(), 0755);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        ::umask(oldMask_);
    }
    mode_t oldMask_ = 022;
};

TEST_F(OtherUsersHold, theFolderAndTheLockFiles_theWindowStartsAndAnswers) {
    // The lock files as an older version left them under umask 022.
    const std::string folderLock = dataFile(platform::FolderLock::FileName);
    const std::string portsLock = dataFile(ports::AssignmentLock::FileName);
    for (const std::string& file : {folderLock, portsLock}) {
        TempDir::write(file, "");
        ::chmod(file.c_str(), 0644);
    }
    OtherUsersLocks other({dataFolder(), folderLock, portsLock});
    ASSERT_EQ(other.held(), (std::vector<int>{0, 0, 0})) << "he opened and locked all three";

    QElapsedTimer clock;
    clock.start();
    frmMain& f = start();
    ASSERT_FALSE(f.dataFolderInUse());
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const qint64 started = clock.elapsed();

    // Help > About, clicked as the user clicks it: the dialog is up at once.
    QMenuBar* bar = f.menuBar();
    QMenu* help = f.mnuHelp;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }, 20000));
    QString about;
    qint64 aboutAfter = -1;
    QElapsedTimer asked;
    whenModal(
        [&](QWidget* d) {
            aboutAfter = asked.elapsed();
            about = d->windowTitle();
        },
        60000);
    asked.start();
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(f.mnuHelpAbout).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return aboutAfter >= 0; }, 60000)) << "About never opened";
    EXPECT_EQ(about, QStringLiteral("About Mirelon"));

    // The port list, opened as the user opens it, is listed anew and shows the ports.
    QTest::mouseClick(f.comboboxPorts, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.comboboxPorts->view()->isVisible(); }, 60000));
    EXPECT_EQ(f.comboboxPorts->count(), 2);
    f.comboboxPorts->hidePopup();
    ASSERT_TRUE(other.alive()) << "he held them all that while";
    std::cout << "[ figures  ] window up " << started << " ms after the start; About up " << aboutAfter
              << " ms after the click" << std::endl;
    RecordProperty("aboutMs", static_cast<int>(aboutAfter));
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;

    // The lock files are the user's alone now: he cannot open them again. The folder he may still
    // open and lock; the program no longer locks it.
    EXPECT_EQ(modeOf(folderLock), 0600u);
    EXPECT_EQ(modeOf(portsLock), 0600u);
    EXPECT_EQ(other.openNow(), (std::vector<int>{0, EACCES, EACCES}));

    // A second program of the user's on the folder is told that Mirelon runs, and ends.
    QProcess second;
    second.start(QStringLiteral(MIRELON_BIN_DIR "/mirelon-test-child"), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 4);
    EXPECT_TRUE(second.readAllStandardOutput().startsWith("in use: Mirelon is already running with the data "
                                                          "folder " +
                                                          QByteArray::fromStdString(dataFolder())));
}

} // namespace
