// Saving through a temporary file: what a killed save leaves behind goes with the next save in
// that folder and is never read as a log; a read-only file system is named as such; another
// user's link is written through by none of the model's writers.
#include "model/context.h"
#include "model/data.h"
#include "model/safe_file.h"
#include "model/temp_file.h"
#include "platform/write_target.h"
#include "support/file_mode.h"
#include "support/foreign_link.h"
#include "support/record_builder.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A log of one received R/F exposure.
std::unique_ptr<clsData> oneExposure(ProgramContext& ctx) {
    auto log = std::make_unique<clsData>(ctx);
    log->ParseData(recordbuilder::readFixture("record_v600_rf.txt"));
    return log;
}

std::vector<std::string> sortedNames(const TempDir& dir) {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeFile, aKilledSavesTemporaryFileGoesWithTheNextSaveInItsFolder) {
    TempDir dir;
    // A save killed while it wrote.
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        SafeFileWriter killed(dir.file("a.xml"));
        killed.write("half a log");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = dir.names();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isSaveTemporary(dir.file(left[0]))) << left[0];

    // A save under way meanwhile, and names that only look like a temporary file.
    SafeFileWriter underWay(dir.file("b.xml"));
    underWay.write("b");
    const std::string ours = underWay.temporaryPath();
    std::filesystem::create_directory(dir.path() / ".saving-folder");
    for (const char* name : {".saving-abc", ".saving-abcdefg", "log.saving-abcdef", ".saving-ab_def"})
        TempDir::write(dir.file(name), "not a temporary file");

    writeFileSafely(dir.file("c.xml"), "c");
    EXPECT_FALSE(std::filesystem::exists(dir.file(left[0]))) << "the killed save's file is gone";
    EXPECT_TRUE(std::filesystem::exists(ours)) << "the save under way keeps its file";
    underWay.commit();
    EXPECT_EQ(TempDir::read(dir.file("b.xml")), "b");
    EXPECT_EQ(sortedNames(dir),
              (std::vector<std::string>{".saving-ab_def", ".saving-abc", ".saving-abcdefg", ".saving-folder",
                                        "b.xml", "c.xml", "log.saving-abcdef"}));

    // Such a file is no log, whatever it holds.
    ScriptedPrompt prompt;
    ProgramContext ctx;
    ctx.prompt = &prompt;
    auto log = oneExposure(ctx);
    log->FileName(dir.file("log.xml"));
    ASSERT_TRUE(log->SaveDataToFile());
    std::filesystem::copy_file(dir.file("log.xml"), dir.file(".saving-Ab12Cd"));
    clsData back(ctx);
    back.FileName(dir.file(".saving-Ab12Cd"));
    EXPECT_EQ(back.LoadDataFromFile(), -1);
    EXPECT_EQ(back.ExpCount(), 0);
    EXPECT_EQ(prompt.texts(),
              (std::vector<std::string>{
                  "Error open file, " + dir.file(".saving-Ab12Cd") +
                  " is the temporary file of a save that did not finish, not a Mirelon log"}));
}

// A mount namespace of the calling process's own, in which it may mount: false when the system
// allows none.
bool ownMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The save of an existing log and of a new one on a file system mounted read-only, in a child
// process with a mount namespace of its own. The messages come back through a pipe.
TEST(SafeFile, aReadOnlyFileSystemIsNamedAsSuch) {
    TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!ownMountNamespace() || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        ScriptedPrompt prompt;
        ProgramContext ctx;
        ctx.prompt = &prompt;
        auto log = oneExposure(ctx);
        log->FileName(dir.file("log.xml"));
        if (!log->SaveDataToFile()) ::_exit(2);
        if (::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(77);
        log->DataChanged(true);
        const bool savedOld = log->SaveDataToFile();
        log->FileName(dir.file("new.xml"));
        const bool savedNew = log->SaveDataToFile();
        std::string report;
        for (const std::string& text : prompt.texts())
            report += text + "\n--\n";
        if (::write(pipeFds[1], report.data(), report.size()) < 0) ::_exit(3);
        ::_exit(savedOld || savedNew ? 4 : 0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own here";
    ASSERT_EQ(WEXITSTATUS(status), 0) << report;
    EXPECT_EQ(report,
              "Error saving file " + dir.file("log.xml") +
                  "\r\nthe file cannot be written: Read-only file system\r\n\r\nThe previous file was "
                  "left unchanged.\n--\nError saving file " +
                  dir.file("new.xml") + "\r\nno file can be made in its folder: Read-only file system\n--\n");
}

// Each writer of the model with another user's link at its name: nothing is written through it,
// and the error names the link and where it points.
TEST(SafeFile, noWriterWritesThroughAnotherUsersLink) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const auto expectRefused = [&f](const std::string& link, const std::function<void()>& write) {
        SCOPED_TRACE(link);
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const platform::RefusedLink& e) {
            EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(f.secret()), std::string::npos) << e.what();
        }
        f.expectUntouched(link);
    };
    const std::string xml = f.plant("log1.xml"), store = f.plant("exposures.tmp");
    expectRefused(xml, [&] { writeFileSafely(xml, "a log"); });
    expectRefused(xml, [&] { SafeFileWriter w(xml); });
    clsTempFile recovery;
    recovery.Init(store, "");
    recovery.PutStr("<Tavo record>");
    expectRefused(store, [&] { recovery.Save(); });
    EXPECT_EQ(recovery.GetStr(), "<Tavo record>") << "the record is kept for the next try";
    expectRefused(store, [&] { recovery.DropFirst(2); });

    // The log's own saves tell the user, naming the link.
    ProgramContext ctx;
    ScriptedPrompt prompt;
    ctx.prompt = &prompt;
    auto log = oneExposure(ctx);
    const std::string csv = f.plant("log1.csv");
    for (const std::string& name : {xml, csv}) {
        prompt.calls.clear();
        log->FileName(name);
        EXPECT_FALSE(log->SaveDataToFile());
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_NE(prompt.calls[0].text.find(name + " is a link to " + f.secret()), std::string::npos)
            << prompt.calls[0].text;
        f.expectUntouched(name);
    }
    f.expectSharedHolds(3);
}

// A pipe or a socket at the name is someone's, not a log of the user's: not replaced.
TEST(SafeFile, nothingButARegularFileIsReplaced) {
    TempDir dir;
    const std::string pipe = dir.file("log.xml");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        writeFileSafely(pipe, "the log");
        ADD_FAILURE() << "saved over a pipe";
    } catch (const platform::RefusedFile& e) {
        EXPECT_EQ(std::string(e.what()),
                  pipe + " is a named pipe (FIFO), not a regular file: Mirelon does not open it.");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names().size(), 1u);
}

// A saved file keeps the mode of the one it replaces, whatever the umask; a new one gets the mode
// any new file gets, but is never writable by others.
TEST(SafeFile, aSavedFileKeepsTheModeOfTheOneItReplaces) {
    for (const ModeCase& c : {ModeCase{022, 0600, 0600}, ModeCase{022, 0664, 0664}, ModeCase{077, 0644, 0644},
                              ModeCase{022, -1, 0644}, ModeCase{027, -1, 0640}, ModeCase{0, -1, 0644}}) {
        SCOPED_TRACE(c);
        TempDir dir;
        const std::string path = dir.file("log.xml");
        EXPECT_EQ(modeAfterWrite(path, c.umask, c.before, "old", [&] { writeFileSafely(path, "new"); }),
                  c.after);
        EXPECT_EQ(TempDir::read(path), "new");
    }
}

TEST(SafeFile, ourOwnLinkSavesIntoItsTargetAndStays) {
    ForeignLink f;
    // Also in the shared folder: a link of our own there is followed.
    for (const std::string& link : {f.ownLink("log.xml"), f.shared() + "/ours.xml"}) {
        if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(f.ownTarget(), link);
        writeFileSafely(link, "saved through " + link);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(TempDir::read(f.ownTarget()), "saved through " + link);
    }
}

} // namespace
