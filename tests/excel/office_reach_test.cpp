// Reaching the office and watching its calls, without an office: a pipe that never takes a
// connection is told as not answering within its bound, every time; a call that works goes on
// while the office answers, and one of an office that stopped answering is broken off; our pipe is
// used only when it is the user's alone, and the office asked for it only when its own pipe is; a
// dead socket of the user's is cleared.
#include "excel/backend.h"
#include "excel/calc/calc_backend.h"
#include "excel/calc/call_watch.h"
#include "excel/calc/office_pipe.h"
#include "headless_office.h"
#include "support/temp_dir.h"
#include "unanswered_pipe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A stand-in for an office's own pipe: greets each connection as the office does and keeps the
// command line handed to it.
class GreetingPipe {
  public:
    explicit GreetingPipe(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
              ::listen(fd_, 8) == 0;
        if (ok_) thread_ = std::thread([this] { serve(); });
    }
    ~GreetingPipe() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    GreetingPipe(const GreetingPipe&) = delete;
    GreetingPipe& operator=(const GreetingPipe&) = delete;
    bool ok() const { return ok_; }
    std::vector<std::string> handed() const {
        std::lock_guard lock(m_);
        return handed_;
    }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            static const char greeting[] = "InternalIPC::SendArguments";
            ::send(c, greeting, sizeof(greeting), MSG_NOSIGNAL);
            std::string message;
            char byte = 0;
            pollfd in{c, POLLIN, 0};
            while (::poll(&in, 1, 5000) > 0 && ::recv(c, &byte, 1, 0) == 1) {
                if (byte != '\0') {
                    message += byte;
                    continue;
                }
                {
                    std::lock_guard lock(m_);
                    handed_.push_back(message);
                }
                static const char done[] = "InternalIPC::ProcessingDone";
                ::send(c, done, sizeof(done), MSG_NOSIGNAL);
                break;
            }
            ::close(c);
        }
    }

    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::vector<std::string> handed_;
    std::thread thread_;
};

// A socket of the user's at path that nobody listens on, as an office that ended leaves it.
void deadSocket(const std::string& path, mode_t mode) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << path;
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The office is asked for our pipe only when its own pipe is the user's alone, by the rules our
// pipe is judged by: it makes the new pipe with the mode it made its own with.
TEST(OfficeReach, theOfficeIsAskedForOurPipeOnlyWhenItsOwnIsTheUsersAlone) {
    using excel::calc::PipeName;
    TempDir dir;
    const auto pipes = pipesIn(dir);
    GreetingPipe office(pipes.singleInstance);
    ASSERT_TRUE(office.ok());
    const std::pair<mode_t, bool> modes[] = {{0700, true}, {0755, true}, {0777, false}, {0702, false}};
    size_t asked = 0;
    for (const auto& [mode, askable] : modes) {
        ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), mode), 0);
        const auto seen = excel::calc::lookAtOfficePipe(pipes.singleInstance);
        EXPECT_EQ(seen.kind, askable ? PipeName::Ours : PipeName::OpenToOthers) << std::oct << mode;
        EXPECT_EQ(excel::calc::forwardAccept(pipes, 5000), askable) << std::oct << mode;
        if (askable) ++asked;
        EXPECT_EQ(office.handed().size(), asked) << std::oct << mode;
    }
    ASSERT_EQ(office.handed().size(), 2u);
    EXPECT_THAT(office.handed()[0], testing::HasSubstr("--accept=pipe"));
    ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), 0777), 0);
    const std::string why = excel::calc::lookAtOfficePipe(pipes.singleInstance).why;
    EXPECT_THAT(why, testing::HasSubstr(pipes.singleInstance + " (srwxrwxrwx)"));
    EXPECT_THAT(why, testing::HasSubstr("Please close that office"));
    if (::geteuid() == 0) {
        // Writable by a group others belong to; another user's, whatever its mode.
        ASSERT_EQ(::chown(pipes.singleInstance.c_str(), 0, 65534), 0);
        ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), 0770), 0);
        EXPECT_EQ(excel::calc::lookAtOfficePipe(pipes.singleInstance).kind, PipeName::OpenToOthers);
        EXPECT_FALSE(excel::calc::forwardAccept(pipes, 5000));
        ASSERT_EQ(::lchown(pipes.singleInstance.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), 0700), 0);
        EXPECT_EQ(excel::calc::lookAtOfficePipe(pipes.singleInstance).kind, PipeName::OtherUser);
        EXPECT_FALSE(excel::calc::forwardAccept(pipes, 5000));
        EXPECT_EQ(office.handed().size(), 2u);
    }
}

// Only a socket of the user's own that nobody listens on is cleared; what else is at a name stays.
TEST(OfficeReach, onlyADeadSocketOfTheUsersOwnIsCleared) {
    TempDir dir;
    const std::string path = dir.file("pipe");
    EXPECT_FALSE(excel::calc::clearDeadSocket(path)) << "nothing there";
    for (const mode_t mode : {0700, 0777}) {
        deadSocket(path, mode);
        EXPECT_TRUE(excel::calc::clearDeadSocket(path)) << std::oct << mode;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << std::oct << mode;
    }
    {
        UnansweredPipe listened(path, 4);
        ASSERT_TRUE(listened.ok());
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        EXPECT_FALSE(excel::calc::clearDeadSocket(path)) << "a socket listened on";
        EXPECT_TRUE(std::filesystem::is_socket(path));
    }
    TempDir::write(path, "a file");
    EXPECT_FALSE(excel::calc::clearDeadSocket(path));
    EXPECT_EQ(TempDir::read(path), "a file");
    ::unlink(path.c_str());
    deadSocket(dir.file("elsewhere"), 0777);
    std::filesystem::create_symlink(dir.file("elsewhere"), path);
    EXPECT_FALSE(excel::calc::clearDeadSocket(path)) << "a link to a dead socket";
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_socket(dir.file("elsewhere")));
    ::unlink(path.c_str());
    if (::geteuid() == 0) {
        deadSocket(path, 0777);
        ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(excel::calc::clearDeadSocket(path)) << "another user's";
        EXPECT_TRUE(std::filesystem::is_socket(path));
        ::unlink(path.c_str());
    }
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"elsewhere"}) << "nothing left behind";
}

// Another office of the user's may put a live socket at the name at any moment, also between the
// look at a dead one and its removal: a live socket is never removed. Here one is put in the dead
// one's place, over and over, while the dead ones are cleared; each must stay reachable there.
// The clearer's turns are waited for, not assumed (on a busy machine it may get none for a while):
// every other socket is put in place while the clearer is at work on the name, the others once
// the dead one before them is cleared.
TEST(OfficeReach, aSocketPutInTheDeadOnesPlaceWhileItIsCleared_staysThere) {
    TempDir dir;
    const std::string path = dir.file("pipe");
    const auto reachable = [&path] {
        // Never a blocking connect: the clearer's tries fill the backlog of a live socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        const bool listened = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ||
                              errno == EAGAIN || errno == EWOULDBLOCK;
        ::close(fd);
        return listened;
    };
    std::atomic<bool> done{false};
    std::atomic<int> cleared{0}, tries{0};
    std::thread clearer([&] {
        while (!done) {
            if (excel::calc::clearDeadSocket(path)) ++cleared;
            ++tries;
        }
    });
    // Waits, 30 s at most, for what the clearer does.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto start = Clock::now();
        bool now = false;
        while (!(now = done()) && msSince(start) < 30000)
            std::this_thread::yield();
        return now;
    };
    constexpr int kRounds = 300;
    int lost = 0, clearedInTurn = 0;
    for (int round = 0; round < kRounds && lost == 0; ++round) {
        // Made under another name and moved to the name in one step, as a live socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string next = dir.file("next");
        std::strncpy(addr.sun_path, next.c_str(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ASSERT_EQ(::listen(fd, 64), 0);
        ASSERT_EQ(::rename(next.c_str(), path.c_str()), 0);
        // Taken off the name for a moment at most.
        if (!waitFor(reachable)) ++lost;
        const int clearedBefore = cleared;
        ::close(fd); // dead now: the clearer's to remove
        if (round % 2 == 0) {
            // The next one comes while the clearer is at work: once a try has ended since the
            // death, the next one is under way as the socket is put there.
            const int before = tries;
            ASSERT_TRUE(waitFor([&] { return tries > before; })) << "the clearer got no turn";
        } else {
            ASSERT_TRUE(waitFor([&] { return cleared > clearedBefore; })) << "a dead socket was not cleared";
            ++clearedInTurn;
        }
    }
    done = true;
    clearer.join();
    EXPECT_EQ(lost, 0) << "a live socket was removed";
    EXPECT_EQ(clearedInTurn, kRounds / 2);
    ::testing::Test::RecordProperty("cleared", cleared.load());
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

// The backend with a stand-in office that marks that it was started, and what the user is told.
struct StandInCalc {
    TempDir dir;
    const excel::calc::CalcOptions options = standInOffice(dir, "touch " + dir.file("started"));
    const excel::calc::OfficePipes pipes = excel::calc::officePipes(options.profileUrl);
    excel::calc::CalcBackend calc{options};
    std::vector<std::string> told;

    StandInCalc() {
        calc.onRefused([this](const std::string& text) { told.push_back(text); });
    }
    ~StandInCalc() { calc.onRefused({}); }
    bool started() const { return std::filesystem::exists(dir.file("started")); }
};

// A pipe name others may connect to: no office is asked or started, and the user is told once of
// it, however often the panel asks (each return to the window does); again when New Book is asked
// for, or once something else is at the name, and not for a name that was freed meanwhile.
TEST(OfficeReach, aPipeNotTheUsersAloneIsTold_andNoOfficeIsAskedOrStarted) {
    StandInCalc office;
    auto& calc = office.calc;
    auto& told = office.told;
    const auto& pipes = office.pipes;
    UnansweredPipe open(pipes.unoPath, 4);
    ASSERT_TRUE(open.ok());
    ASSERT_EQ(::chmod(pipes.unoPath.c_str(), 0777), 0);
    EXPECT_THROW(calc.attach(), excel::Fault);
    EXPECT_THROW(calc.attach(), excel::Fault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(pipes.unoPath + " (srwxrwxrwx)"), std::string::npos) << told[0];
    EXPECT_EQ(calc.newBook(), "");
    EXPECT_EQ(told.size(), 2u) << "New Book asked for: told again";
    EXPECT_FALSE(office.started()) << "New Book started an office";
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
}

// An office whose own pipe others may connect to is not asked for ours: the user is told once why
// and what to do, again when New Book is asked for, which starts no office either.
TEST(OfficeReach, anOfficeWhosePipeOthersMayReachIsTold_notAsked_andNoOtherIsStarted) {
    StandInCalc stand;
    auto& calc = stand.calc;
    auto& told = stand.told;
    const auto& pipes = stand.pipes;
    GreetingPipe office(pipes.singleInstance);
    ASSERT_TRUE(office.ok());
    ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), 0777), 0);
    EXPECT_THROW(calc.attach(), excel::Fault);
    EXPECT_THROW(calc.attach(), excel::Fault);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], testing::HasSubstr(pipes.singleInstance + " (srwxrwxrwx)"));
    EXPECT_EQ(calc.newBook(), "");
    EXPECT_EQ(told.size(), 2u) << "New Book asked for: told again";
    EXPECT_THAT(office.handed(), testing::IsEmpty()) << "the office was asked for a pipe";
    EXPECT_FALSE(std::filesystem::exists(pipes.unoPath));
    EXPECT_FALSE(stand.started()) << "New Book started an office";

    // Its own pipe made the user's alone: asked.
    ASSERT_EQ(::chmod(pipes.singleInstance.c_str(), 0700), 0);
    try {
        calc.attach(); // the stand-in opens no pipe: no office to talk to in the end
    } catch (const excel::Fault&) {
    }
    EXPECT_EQ(office.handed().size(), 1u);
    EXPECT_EQ(told.size(), 2u);
}

// A socket of the user's that nobody listens on, left at either name by an office that ended (one
// that others could connect to, too), holds nothing back: it is cleared and New Book starts the
// office, with nothing to tell.
TEST(OfficeReach, deadSocketsOfTheUsersAtTheNames_areClearedAndNewBookStartsTheOffice) {
    StandInCalc office;
    deadSocket(office.pipes.unoPath, 0777);
    deadSocket(office.pipes.singleInstance, 0777);
    EXPECT_EQ(office.calc.newBook(), "") << "the stand-in makes no book";
    const auto start = Clock::now();
    while (!office.started() && msSince(start) < 60000)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_TRUE(office.started()) << "New Book started no office";
    EXPECT_THAT(office.told, testing::IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(office.pipes.unoPath)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(office.pipes.singleInstance)));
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
