// The office's pipe stays the user's own. A socket at the program's pipe name held by another user,
// or one others may connect to, is refused at the first use with a message, and the office is not
// asked to open its pipe there (an office asked for a name it cannot have tries without end); nor
// is an office whose own pipe others may connect to. The office New Book starts has pipes of the
// user alone, whatever the user's umask.
#include "program_with_calc.h"
#include "unanswered_pipe.h"

#include "excel/calc/office_pipe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using e2e::ProgramWithCalc;
using std::chrono::seconds;

// The CPU time (clock ticks) the processes of a group have used so far.
long groupTicks(pid_t group) {
    long ticks = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* e = proc ? ::readdir(proc) : nullptr) {
        if (std::atoi(e->d_name) <= 0) continue; // processes only
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0, pgrp = 0, skip = 0, utime = 0, stime = 0;
        fields >> state >> ppid >> pgrp;
        if (pgrp != group) continue;
        for (int i = 0; i < 8; ++i) // session .. cmajflt
            fields >> skip;
        fields >> utime >> stime;
        ticks += utime + stime;
    }
    if (proc) ::closedir(proc);
    return ticks;
}

enum class Squatter { AnotherUser, OpenToAll };

class SquattedPipe : public ProgramWithCalc, public ::testing::WithParamInterface<Squatter> {};

TEST_P(SquattedPipe, isRefusedAtTheFirstUseWithAMessage_andTheOfficeIsNotAsked) {
    if (GetParam() == Squatter::AnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "a socket of another user takes root (chown)";
    const std::string path = excel::calc::officePipes(office->profileUrl()).unoPath;
    UnansweredPipe squat(path, 16);
    ASSERT_TRUE(squat.ok());
    if (GetParam() == Squatter::AnotherUser) {
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    }
    struct stat planted {};
    ASSERT_EQ(::lstat(path.c_str(), &planted), 0);

    // The first use: New Book, clicked.
    QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !prompt.calls.empty() && !w->spreadsheet().busy(); }, seconds(60)));
    ASSERT_EQ(prompt.calls.size(), 1u) << testing::PrintToString(prompt.texts());
    const std::string& text = prompt.calls[0].text;
    EXPECT_THAT(text, testing::HasSubstr(path));
    EXPECT_THAT(text,
                testing::HasSubstr(GetParam() == Squatter::AnotherUser ? "is taken by another user (nobody)"
                                                                       : "(srwxrwxrwx)"));
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(w->combBooks->currentText().toStdString(), excel::kNoBookSelected) << "no book was made";

    // The office was not asked to open its pipe there: the name is as planted, and the office idle.
    struct stat now {};
    ASSERT_EQ(::lstat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, planted.st_ino);
    const auto refusedAt = std::chrono::steady_clock::now();
    pumpUntil([] { return false; }, seconds(10)); // the office has had its time to spin
    const long before = groupTicks(office->group());
    const auto from = std::chrono::steady_clock::now();
    pumpUntil([] { return false; }, seconds(2));
    const double spentMs = 1000.0 * static_cast<double>(groupTicks(office->group()) - before) /
                           static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    RecordProperty("office_cpu_percent", static_cast<int>(100 * spentMs / wallMs));
    EXPECT_EQ(prompt.calls.size(), 1u) << "told once: " << testing::PrintToString(prompt.texts());
    EXPECT_LT(spentMs / wallMs, 0.05)
        << "the office used " << spentMs << " ms of CPU in " << wallMs << " ms, "
        << std::chrono::duration_cast<seconds>(from - refusedAt).count() << " s after the refusal";
}

INSTANTIATE_TEST_SUITE_P(Squatters, SquattedPipe,
                         ::testing::Values(Squatter::AnotherUser, Squatter::OpenToAll), [](const auto& info) {
                             return info.param == Squatter::AnotherUser ? "anotherUser" : "openToAll";
                         });

// Ends the offices of a profile (started by New Book in this process's group, so not by group).
void endOfficesOf(const std::string& profileUrl) {
    const std::string mark = "-env:UserInstallation=" + profileUrl;
    for (int round = 0; round < 2; ++round) {
        DIR* proc = ::opendir("/proc");
        while (const dirent* e = proc ? ::readdir(proc) : nullptr) {
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0 || pid == ::getpid()) continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
            const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
            if (cmdline.find(mark + '\0') != std::string::npos || cmdline.ends_with(mark))
                ::kill(pid, SIGKILL);
        }
        if (proc) ::closedir(proc);
    }
}

// Ends, at the end of a test, the offices New Book started for a profile, and the pipes they leave.
struct EndOfficesAfter {
    std::string profileUrl;
    ~EndOfficesAfter() {
        endOfficesOf(profileUrl);
        const auto pipes = excel::calc::officePipes(profileUrl);
        ::unlink(pipes.unoPath.c_str());
        ::unlink(pipes.singleInstance.c_str());
    }
};

// An office the user started under umask 000: its own pipe is open to all, and so would be any
// pipe it opened for the program. It is not asked for one; the message says why and what to do.
// Once it is closed (killed: its dead pipe stays at the name), New Book starts an office whose
// pipes are the user's alone and makes its book there.
class OfficeOpenToAll : public ProgramWithCalc {
  protected:
    mode_t officeUmask() const override { return 0; }
    void adjustCalc(excel::calc::CalcOptions& o) override {
        o.startArguments = {"--headless", "--invisible", "--nolockcheck"};
        o.startMs = 180000;
    }
};

TEST_F(OfficeOpenToAll, isNotAskedForAPipe_andOnceClosedNewBookStartsOneOfTheUsersOwn) {
    const EndOfficesAfter cleanup{office->profileUrl()};
    const auto pipes = excel::calc::officePipes(office->profileUrl());
    struct stat single {};
    ASSERT_EQ(::lstat(pipes.singleInstance.c_str(), &single), 0);
    ASSERT_EQ(single.st_mode & 0777, 0777u) << "the office's own pipe, under umask 000";

    QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !prompt.calls.empty() && !w->spreadsheet().busy(); }, seconds(60)));
    ASSERT_EQ(prompt.calls.size(), 1u) << testing::PrintToString(prompt.texts());
    const std::string& text = prompt.calls[0].text;
    EXPECT_THAT(text, testing::HasSubstr(pipes.singleInstance + " (srwxrwxrwx)"));
    EXPECT_THAT(text, testing::HasSubstr("Please close that office"));
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(pipes.unoPath)))
        << "the office was asked to open a pipe";
    EXPECT_EQ(w->combBooks->currentText().toStdString(), excel::kNoBookSelected) << "no book was made";

    // Closed as a crash closes it: its pipe stays, open to all, with nobody behind it.
    ::kill(-office->group(), SIGKILL);
    ASSERT_TRUE(pumpUntil(
        [&] { return excel::calc::officeState(pipes, 500) == excel::calc::OfficeState::None; }, seconds(60)));
    ASSERT_TRUE(std::filesystem::is_socket(pipes.singleInstance));
    prompt.calls.clear();

    QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
    ASSERT_TRUE(settled(seconds(300)));
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
    EXPECT_NE(w->combBooks->currentText().toStdString(), excel::kNoBookSelected) << "New Book made no book";
    struct stat uno {};
    ASSERT_EQ(::lstat(pipes.unoPath.c_str(), &uno), 0);
    ASSERT_EQ(::lstat(pipes.singleInstance.c_str(), &single), 0);
    EXPECT_EQ(uno.st_mode & 0777, 0700u);
    EXPECT_EQ(single.st_mode & 0777, 0700u);
}

TEST(NewBookOffice, hasPipesOfTheUserAlone_whateverTheUmask) {
    TempDir dir;
    excel::calc::CalcOptions o;
    o.profileUrl = HeadlessOffice::unusedProfileUrl(dir.path().string());
    o.startArguments = {"--headless", "--invisible", "--nolockcheck"};
    o.probeMs = o.answerMs = 60000; // a loaded test machine
    o.connectMs = 60000;
    o.startMs = 180000;
    const auto pipes = excel::calc::officePipes(o.profileUrl);
    const mode_t was = ::umask(0);
    std::string book;
    {
        excel::calc::CalcBackend calc(o);
        book = calc.newBook();
    }
    ::umask(was);
    struct stat uno {
    }, single{};
    const bool unoThere = ::lstat(pipes.unoPath.c_str(), &uno) == 0;
    const bool singleThere = ::lstat(pipes.singleInstance.c_str(), &single) == 0;
    endOfficesOf(o.profileUrl);
    ::unlink(pipes.unoPath.c_str());
    ::unlink(pipes.singleInstance.c_str());
    ASSERT_FALSE(book.empty()) << "New Book made no book";
    ASSERT_TRUE(unoThere && singleThere);
    EXPECT_TRUE(S_ISSOCK(uno.st_mode));
    EXPECT_EQ(uno.st_mode & 0777, 0700u);
    EXPECT_EQ(single.st_mode & 0777, 0700u);
}

} // namespace
