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

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::LockFile;
using Status = LockFile::Status;

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(LockFile, isMadeOrNarrowedTo0600WhateverTheUmask) {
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
    // Still one lock for the user's programs: the fresh file.
    EXPECT_EQ(LockFile(path).status(), Status::InUse);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.lock"}) << "nothing left beside it";
}

TEST(LockFile, anotherUsersFileIsRefusedNamingHim_neverTakenForAProgramOfTheUsers) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file(platform::FolderLock::FileName);
    TempDir::write(path, "");
    ::chmod(path.c_str(), 0644);
    ASSERT_EQ(::chown(path.c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0);
    OtherUsersLocks other({path});
    ASSERT_EQ(other.held(), std::vector<int>{0});

    const platform::FolderLock lock(dir.path().string());
    EXPECT_EQ(lock.status(), platform::FolderLock::Status::Unavailable);
    EXPECT_EQ(lock.error(),
              path + " belongs to another user (" + platform::userName(OtherUsersLocks::kOtherUser) + ").");
    EXPECT_EQ(modeOf(path), 0644u) << "his file is left as it is";
    EXPECT_TRUE(LockFile(path).refusedForAnotherUser());
}

TEST(LockFile, anotherUsersLinkIsRefusedNamingItAndWhereItPoints) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const std::string link = f.plant("ports.lock");
    LockFile lock(link);
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_TRUE(lock.refusedForAnotherUser());
    EXPECT_EQ(lock.error(), platform::RefusedLink(link, f.secret(), f.shared()).what());
    f.expectUntouched(link);
}

TEST(LockFile, aFolderThatCannotHoldTheFileIsUnavailableWithTheReason) {
    TempDir dir;
    const LockFile lock(dir.file("missing/a.lock"));
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_EQ(lock.error(), dir.file("missing/a.lock") + " cannot be opened: No such file or directory.");
    EXPECT_FALSE(lock.refusedForAnotherUser());
}

} // namespace
