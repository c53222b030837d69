// The program's lock files are the user's alone: made private whatever the umask, never another
// user's to hold, and another user's file or link is refused by name.
#include "platform/folder_lock.h"
#include "platform/lock_file.h"
#include "platform/write_target.h"

#include "support/file_mode.h"
#include "support/foreign_link.h"
#include "support/held_in_child.h"
#include "support/other_users_locks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::LockFile;
using Status = LockFile::Status;

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file found open to others is not narrowed but replaced (see below).
TEST(LockFile, isMadeOrReplacedBy0600WhateverTheUmask) {
    struct Case {
        mode_t umask;
        int found; // the mode of a file already there; -1: none
    };
    for (const Case c : {Case{022, -1}, Case{0, -1}, Case{0277, -1}, Case{022, 0644}, Case{022, 0666},
                         Case{077, 0604}, Case{022, 0600}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", found " << c.found);
        TempDir dir;
        const std::string path = dir.file("a.lock");
        if (c.found >= 0) {
            TempDir::write(path, "");
            ::chmod(path.c_str(), static_cast<mode_t>(c.found));
        }
        const UmaskFor mask(c.umask);
        LockFile lock(path);
        EXPECT_EQ(lock.status(), Status::Held) << lock.error();
        EXPECT_EQ(modeOf(path), 0600u);
    }
}

TEST(LockFile, anotherHolderOfTheUsersIsInUseAndTheLockIsFreeOnceItEnds) {
    TempDir dir;
    const std::string path = dir.file("a.lock");
    HeldInChild other([&path] { return (new LockFile(path))->status() == Status::Held; });
    ASSERT_TRUE(other.held());
    const ino_t file = inodeOf(path);
    LockFile waiting(path);
    EXPECT_EQ(waiting.status(), Status::InUse);
    EXPECT_EQ(inodeOf(path), file) << "a lock of the user's own is never replaced";
    other.end();
    EXPECT_EQ(waiting.tryLock(), Status::Held);
}

// Another user opens the folder and a lock file left open to others (as an older version left it
// under umask 022), and locks both. The folder's lock is nothing to the program; the file is
// narrowed and, since he holds it all the same, replaced by a fresh one that he cannot open.
TEST(LockFile, anotherUsersHoldOnTheFolderOrTheFileKeepsNothingFromTheUser) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file("a.lock");
    TempDir::write(path, "");
    ::chmod(path.c_str(), 0644);
    OtherUsersLocks other({dir.path().string(), path});
    ASSERT_EQ(other.held(), (std::vector<int>{0, 0}));

    LockFile lock(path);
    EXPECT_EQ(lock.status(), Status::Held) << lock.error();
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(other.openNow(), (std::vector<int>{0, EACCES})) << "the folder he may open, the file not";
    EXPECT_TRUE(other.alive());
    // Still one lock for the user's programs: the fresh file, and nothing beside it.
    EXPECT_EQ(LockFile(path).status(), Status::InUse);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.lock"});
}

// Programs of the user's that start together while another user holds a lock file that others
// could open: each may find it open to them and replace it, but one holds the lock and the other is
// told that it is in use. Started together many times over, since they meet within microseconds.
TEST(LockFile, programsOfTheUsersStartedTogetherOnAFileOthersCouldOpen_oneHoldsTheLock) {
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string path = dir.file("a.lock");
        TempDir::write(path, "");
        ::chmod(path.c_str(), 0644);
        std::optional<OtherUsersLocks> other;
        if (OtherUsersLocks::possible() && round % 20 == 0) other.emplace(std::vector<std::string>{path});
        int go[2], told[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(told), 0);
        pid_t programs[2];
        for (pid_t& program : programs) {
            program = ::fork();
            if (program == 0) {
                ::close(go[1]);
                char c;
                (void)::read(go[0], &c, 1); // until the test lets all go at once
                const char status = static_cast<char>((new LockFile(path))->status());
                (void)::write(told[1], &status, 1);
                for (;;)
                    ::pause();
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        std::vector<Status> both;
        for (char c = 0; both.size() < 2 && ::read(told[0], &c, 1) == 1;)
            both.push_back(static_cast<Status>(c));
        EXPECT_EQ(LockFile(path).status(), Status::InUse) << "the lock at the name is the one held";
        for (const pid_t program : programs) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        ::close(told[0]);
        ::close(told[1]);
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(std::count(both.begin(), both.end(), Status::Held), 1);
        EXPECT_EQ(std::count(both.begin(), both.end(), Status::InUse), 1);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"a.lock"}) << "no fresh file left beside it";
    }
}

// A program of the user's that took the lock and handed it to a child it forked before it ended:
// the child holds it, and the system's list still names the ended taker.
TEST(LockFile, aHoldOfTheUsersOwnThroughAChildOfTheTakerIsInUseAndNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("a.lock");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t taker = ::fork();
    if (taker == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0600);
        pid_t holder = -1;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            holder = ::fork();
            if (holder == 0)
                for (;;)
                    ::pause();
        }
        (void)::write(pipeFds[1], &holder, sizeof holder);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    pid_t holder = -1;
    ASSERT_EQ(::read(pipeFds[0], &holder, sizeof holder), static_cast<ssize_t>(sizeof holder));
    ::close(pipeFds[0]);
    ::waitpid(taker, nullptr, 0);
    ASSERT_GT(holder, 0);
    const ino_t file = inodeOf(path);

    LockFile lock(path);
    EXPECT_EQ(lock.status(), Status::InUse);
    EXPECT_EQ(inodeOf(path), file);
    // Not a child of this process: its end (and the lock's) is seen, not waited for.
    ::kill(holder, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (lock.tryLock() != Status::Held && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lock.status(), Status::Held);
}

// Where others may make files (a sticky shared folder), another user's file or a link at the name
// of an older version's guard keeps nothing from the user: no guard is looked at any more.
TEST(LockFile, anythingButTheUsersOwnGuardAtItsNameIsNoGuard) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "another user's file");
        if (!link && !OtherUsersLocks::possible()) continue;
        TempDir dir;
        const std::string path = dir.file("a.lock");
        const std::string guard = path + ".guard"; // where an older version kept its guard
        if (link) {
            ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), guard.c_str()), 0);
        } else {
            TempDir::write(guard, "");
            ASSERT_EQ(::chown(guard.c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0);
        }
        LockFile lock(path);
        EXPECT_EQ(lock.status(), Status::Held) << lock.error();
        EXPECT_EQ(LockFile(path).status(), Status::InUse);
    }
}

// A program of the user's that may not be looked into (not dumpable, as a setgid one) holds the
// lock: that is a program of the user's, never a hold to replace. Run as a user who cannot look
// into it, as root could.
TEST(LockFile, aHoldOfTheUsersOwnThatCannotBeLookedIntoIsInUse) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0);
    const std::string path = dir.file("a.lock");
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t user = ::fork();
    if (user == 0) {
        // As the user: a program of his that is not dumpable holds the lock, then another tries.
        int status = -1;
        int ready[2];
        if (::setgroups(0, nullptr) == 0 && ::setgid(OtherUsersLocks::kOtherUser) == 0 &&
            ::setuid(OtherUsersLocks::kOtherUser) == 0 && ::pipe(ready) == 0) {
            const pid_t holder = ::fork();
            if (holder == 0) {
                ::prctl(PR_SET_DUMPABLE, 0);
                const LockFile lock(path);
                const char held = lock.status() == Status::Held ? 'y' : 'n';
                (void)::write(ready[1], &held, 1);
                for (;;)
                    ::pause();
            }
            char held = 0;
            if (::read(ready[0], &held, 1) == 1 && held == 'y')
                status = static_cast<int>(LockFile(path).status());
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        (void)::write(result[1], &status, sizeof status);
        ::_exit(0);
    }
    ::close(result[1]);
    int status = -1;
    ASSERT_EQ(::read(result[0], &status, sizeof status), static_cast<ssize_t>(sizeof status));
    ::close(result[0]);
    ::waitpid(user, nullptr, 0);
    EXPECT_EQ(status, static_cast<int>(Status::InUse)) << "-1: the holder did not hold it";
}

// Runs what in a process of a new process namespace with its /proc of its own, as
// `unshare --pid --fork --mount-proc` does: the system lists no lock holder outside it there. Its
// result, or nullopt when no such namespace can be made here (that takes root).
std::optional<int> inProcessNamespaceOfItsOwn(const std::function<int()>& what) {
    int result[2];
    if (::pipe(result) != 0) return std::nullopt;
    const pid_t outer = ::fork();
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(1);
        const pid_t inner = ::fork(); // the first process of the namespace
        if (inner == 0) {
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ::_exit(1);
            const int r = what();
            (void)::write(result[1], &r, sizeof r);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(inner, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::close(result[1]);
    int r = 0;
    const bool told = ::read(result[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::close(result[0]);
    ::waitpid(outer, nullptr, 0);
    return told ? std::optional<int>(r) : std::nullopt;
}

// Where the holders cannot be seen, a file that others could have opened (left open to them by an
// older version) is taken for another user's hold and replaced; a private one is held by a program
// of the user's.
TEST(LockFile, aHoldThatCannotBeSeen_isAnotherUsersOnAFileOthersCouldOpen_andTheUsersOwnOnAPrivateOne) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file("a.lock");
    TempDir::write(path, "");
    ::chmod(path.c_str(), 0644);
    OtherUsersLocks other({path});
    ASSERT_EQ(other.held(), std::vector<int>{0});
    const auto status = [&path] { return static_cast<int>(LockFile(path).status()); };
    const std::optional<int> his = inProcessNamespaceOfItsOwn(status);
    if (!his) GTEST_SKIP() << "no process namespace can be made here";
    EXPECT_EQ(*his, static_cast<int>(Status::Held));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(other.openNow(), std::vector<int>{EACCES});

    HeldInChild mine([&path] { return (new LockFile(path))->status() == Status::Held; });
    ASSERT_TRUE(mine.held());
    EXPECT_EQ(inProcessNamespaceOfItsOwn(status), static_cast<int>(Status::InUse));
}

// Whatever its mode (one he keeps from the user too), and wherever it is.
TEST(LockFile, anotherUsersFileIsRefusedNamingHim_neverTakenForAProgramOfTheUsers) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    for (const mode_t folderMode : {0755, 01777, 0777})
        for (const mode_t fileMode : {0644, 0600}) {
            SCOPED_TRACE(testing::Message() << std::oct << "folder " << folderMode << ", file " << fileMode);
            TempDir dir;
            ::chmod(dir.path().c_str(), folderMode);
            const std::string path = dir.file(platform::FolderLock::FileName);
            TempDir::write(path, "");
            ::chmod(path.c_str(), fileMode);
            ASSERT_EQ(::chown(path.c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0);
            OtherUsersLocks other({path});
            ASSERT_EQ(other.held(), std::vector<int>{0});

            // As the user who is not root, for whom the file he keeps cannot be opened.
            int status = -1;
            int result[2];
            ASSERT_EQ(::pipe(result), 0);
            const pid_t user = ::fork();
            if (user == 0) {
                if (::setgroups(0, nullptr) == 0 && ::setgid(1000) == 0 && ::setuid(1000) == 0) {
                    const platform::FolderLock lock(dir.path().string());
                    const bool told = lock.error() == path + " belongs to another user (" +
                                                          platform::userName(OtherUsersLocks::kOtherUser) +
                                                          ").";
                    status = lock.status() == platform::FolderLock::Status::Unavailable && told &&
                             LockFile(path).refused();
                }
                (void)::write(result[1], &status, sizeof status);
                ::_exit(0);
            }
            ::close(result[1]);
            ASSERT_EQ(::read(result[0], &status, sizeof status), static_cast<ssize_t>(sizeof status));
            ::close(result[0]);
            ::waitpid(user, nullptr, 0);
            EXPECT_EQ(status, 1) << "-1: the user could not be taken on; 0: not told as his";
            EXPECT_EQ(modeOf(path), fileMode) << "his file is left as it is";
        }
}

TEST(LockFile, anotherUsersLinkIsRefusedNamingItAndWhereItPoints) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const std::string link = f.plant("ports.lock");
    LockFile lock(link);
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_TRUE(lock.refused());
    EXPECT_EQ(lock.error(),
              platform::RefusedLink(link, f.secret(), f.shared(), ForeignLink::kOtherUser).what());
    f.expectUntouched(link);
}

TEST(LockFile, aFolderThatCannotHoldTheFileIsUnavailableWithTheReason) {
    TempDir dir;
    const LockFile lock(dir.file("missing/a.lock"));
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_EQ(lock.error(), dir.file("missing/a.lock") + " cannot be opened: No such file or directory.");
    EXPECT_FALSE(lock.refused());
}

} // namespace
