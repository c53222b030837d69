// Reaching the office and watching its calls, without an office: a pipe that never takes a
// connection is told as not answering within its bound, every time; a call that works goes on
// while the office answers, and one of an office that stopped answering is broken off; our pipe is
// used only when it is the user's alone.
#include "excel/backend.h"
#include "excel/calc/calc_backend.h"
#include "excel/calc/call_watch.h"
#include "excel/calc/office_pipe.h"
#include "headless_office.h"
#include "support/temp_dir.h"
#include "unanswered_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The office's pipe in a folder of the test's, as the office names it.
excel::calc::OfficePipes pipesIn(const TempDir& dir) {
    excel::calc::OfficePipes p;
    p.singleInstance = dir.file("single");
    p.unoPath = dir.file("uno");
    return p;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(OfficeReach, aPipeThatNeverAcceptsIsNotAnswering_withinItsBoundEachTime) {
    TempDir dir;
    const auto pipes = pipesIn(dir);
    UnansweredPipe deaf(pipes.singleInstance, 0);
    ASSERT_TRUE(deaf.ok());
    // The first connection may sit in the backlog unanswered; the next ones find it full.
    double slowest = 0;
    for (int i = 0; i < 4; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(excel::calc::officeState(pipes, 300), excel::calc::OfficeState::NotAnswering)
            << "try " << i;
        slowest = std::max(slowest, msSince(start));
    }
    ::testing::Test::RecordProperty("slowest_ms", static_cast<int>(slowest));
    EXPECT_LT(slowest, 3000) << "a try waited past its bound";
    EXPECT_FALSE(excel::calc::forwardAccept(pipes, 300));

    // No listener at all is no office.
    EXPECT_EQ(excel::calc::officeState(pipesIn(TempDir()), 300), excel::calc::OfficeState::None);
}

TEST(OfficeReach, connectingToAFullBacklog_givesUpAtItsDeadline) {
    TempDir dir;
    UnansweredPipe deaf(dir.file("uno"), 0);
    ASSERT_TRUE(deaf.ok());
    std::vector<int> held;
    excel::calc::Reach why = excel::calc::Reach::None;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const int fd = excel::calc::connectBefore(dir.file("uno"), excel::calc::steadyMs() + 300, why);
        EXPECT_LT(msSince(start), 3000);
        if (fd >= 0) held.push_back(fd);
    }
    EXPECT_EQ(why, excel::calc::Reach::NotAnswering);
    EXPECT_LE(held.size(), 2u) << "a backlog of none takes no more than one or two";
    for (int fd : held)
        ::close(fd);
}

TEST(OfficeReach, ourPipeIsUsedOnlyWhenItIsTheUsersAlone) {
    using excel::calc::PipeName;
    TempDir dir;
    const std::string path = dir.file("uno");
    EXPECT_EQ(excel::calc::pipeName(path), PipeName::Free);
    EXPECT_EQ(excel::calc::pipeNameText(path), "");
    {
        UnansweredPipe socket(path, 4);
        ASSERT_TRUE(socket.ok());
        const std::pair<mode_t, PipeName> modes[] = {{0700, PipeName::Ours},
                                                     {0755, PipeName::Ours},
                                                     {0777, PipeName::OpenToOthers},
                                                     {0702, PipeName::OpenToOthers}};
        for (const auto& [mode, expected] : modes) {
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            EXPECT_EQ(excel::calc::pipeName(path), expected) << std::oct << mode;
            EXPECT_EQ(excel::calc::pipeNameText(path).empty(), expected == PipeName::Ours)
                << std::oct << mode;
        }
        const std::string open = excel::calc::pipeNameText(path);
        EXPECT_NE(open.find(path + " (srwx----w-)"), std::string::npos) << open;
        if (::geteuid() == 0) {
            // Writable by a group others belong to.
            ASSERT_EQ(::chown(path.c_str(), 0, 65534), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0770), 0);
            EXPECT_EQ(excel::calc::pipeName(path), PipeName::OpenToOthers);
            // Another user's, whatever its mode.
            ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
            EXPECT_EQ(excel::calc::pipeName(path), PipeName::OtherUser);
            const std::string taken = excel::calc::pipeNameText(path);
            EXPECT_NE(taken.find(path + ", is taken by another user"), std::string::npos) << taken;
        }
    }
    TempDir::write(path, "a file");
    EXPECT_EQ(excel::calc::pipeName(path), PipeName::NoSocket);
    ::unlink(path.c_str());
    UnansweredPipe elsewhere(dir.file("elsewhere"), 4);
    std::filesystem::create_symlink(dir.file("elsewhere"), path);
    EXPECT_EQ(excel::calc::pipeName(path), PipeName::NoSocket) << "a link to a socket is no socket of ours";
}

// Options whose office is a stand-in that runs the shell command and ends; a profile where no
// office runs, and a short wait for a started office.
excel::calc::CalcOptions standInOffice(const TempDir& dir, const std::string& command) {
    excel::calc::CalcOptions o;
    o.profileUrl = HeadlessOffice::unusedProfileUrl(dir.path().string());
    o.soffice = dir.file("soffice");
    TempDir::write(o.soffice, "#!/bin/sh\n" + command + "\n");
    ::chmod(o.soffice.c_str(), 0755);
    o.startMs = 500;
    return o;
}

// A pipe name others may connect to: no office is asked or started, and the user is told once of
// it, however often the panel asks (each return to the window does); again when New Book is asked
// for, or once something else is at the name, and not for a name that was freed meanwhile.
TEST(OfficeReach, aPipeNotTheUsersAloneIsTold_andNoOfficeIsAskedOrStarted) {
    TempDir dir;
    const auto o = standInOffice(dir, "touch " + dir.file("started"));
    const auto pipes = excel::calc::officePipes(o.profileUrl);
    UnansweredPipe open(pipes.unoPath, 4);
    ASSERT_TRUE(open.ok());
    ASSERT_EQ(::chmod(pipes.unoPath.c_str(), 0777), 0);
    excel::calc::CalcBackend calc(o);
    std::vector<std::string> told;
    calc.onRefused([&told](const std::string& text) { told.push_back(text); });
    EXPECT_THROW(calc.attach(), excel::Fault);
    EXPECT_THROW(calc.attach(), excel::Fault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(pipes.unoPath + " (srwxrwxrwx)"), std::string::npos) << told[0];
    EXPECT_EQ(calc.newBook(), "");
    EXPECT_EQ(told.size(), 2u) << "New Book asked for: told again";
    EXPECT_FALSE(std::filesystem::exists(dir.file("started"))) << "New Book started an office";
    told.clear();

    ASSERT_EQ(::chmod(pipes.unoPath.c_str(), 0766), 0); // changed: told again
    EXPECT_THROW(calc.attach(), excel::Fault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("(srwxrw-rw-)"), std::string::npos) << told[0];
    ::unlink(pipes.unoPath.c_str()); // freed: nothing to tell (and no office runs to be asked)
    try {
        calc.attach();
    } catch (const excel::Fault&) {
    }
    EXPECT_EQ(told.size(), 1u);
    UnansweredPipe again(pipes.unoPath, 4);
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(::chmod(pipes.unoPath.c_str(), 0766), 0); // as before, but after the name was free
    EXPECT_THROW(calc.attach(), excel::Fault);
    EXPECT_EQ(told.size(), 2u);
    calc.onRefused({});
}

// New Book starts the office with umask 077 (a stand-in office tells the umask it got).
TEST(OfficeReach, newBookStartsTheOfficeWithUmask077) {
    TempDir dir;
    const auto o = standInOffice(dir, "umask > " + dir.file("umask"));
    const mode_t was = ::umask(0);
    excel::calc::CalcBackend calc(o);
    EXPECT_EQ(calc.newBook(), "");
    ::umask(was);
    const auto start = Clock::now();
    // Written by the shell: read once its line is whole.
    while (
        (!std::filesystem::exists(dir.file("umask")) || !TempDir::read(dir.file("umask")).ends_with('\n')) &&
        msSince(start) < 10000)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(TempDir::read(dir.file("umask")), "0077\n");
}

class Watch : public ::testing::Test {
  protected:
    static constexpr int kProbeMs = 100;
    std::atomic<bool> alive{true};
    std::atomic<int> probes{0};
    excel::calc::CallWatch watch{[this] {
                                     ++probes;
                                     return alive.load();
                                 },
                                 kProbeMs, 60000};

    // A call that runs until it is broken off or ms have passed; how long it ran, and whether it
    // was broken off.
    std::pair<double, bool> call(int limitMs, int ms) {
        std::atomic<bool> broken{false};
        const auto start = Clock::now();
        excel::calc::CallWatch::Guard guard(
            watch, [&broken] { broken = true; }, limitMs);
        while (!broken && msSince(start) < ms)
            std::this_thread::sleep_for(milliseconds(5));
        return {msSince(start), broken.load()};
    }
};

TEST_F(Watch, aCallOfAnOfficeThatAnswersWorksOnAsLongAsItNeeds) {
    const auto [took, broken] = call(0, 1500);
    EXPECT_FALSE(broken);
    EXPECT_GE(probes.load(), 2) << "the office was asked while the call went on";
}

TEST_F(Watch, aCallOfAnOfficeThatStoppedAnsweringIsBrokenOff) {
    alive = false;
    const auto [took, broken] = call(0, 10000);
    EXPECT_TRUE(broken);
    ::testing::Test::RecordProperty("broken_off_after_ms", static_cast<int>(took));
    EXPECT_LT(took, 5000);
}

TEST_F(Watch, aCallWithALimitOfItsOwnIsBrokenOffAfterItWhateverTheOfficeSays) {
    const auto [took, broken] = call(300, 10000);
    EXPECT_TRUE(broken);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 5000);

    // Beats start the count again: a call of many short steps is never over its limit.
    std::atomic<bool> stepsBroken{false};
    {
        excel::calc::CallWatch::Guard guard(
            watch, [&] { stepsBroken = true; }, 300);
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(milliseconds(50));
            excel::calc::CallWatch::beat();
        }
    }
    EXPECT_FALSE(stepsBroken);
}

TEST_F(Watch, breakOffAllEndsEveryCallInProgress) {
    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds(100));
        watch.breakOffAll();
    });
    const auto [took, wasBroken] = call(0, 10000);
    closer.join();
    EXPECT_TRUE(wasBroken);
    EXPECT_LT(took, 5000);
}

} // namespace
