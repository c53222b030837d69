/*
 * Checks the folder lock from outside the class. A FolderLock built on a folder reports Held,
 * InUse, Released or Unavailable. A second object on the same folder sees InUse, whether that
 * object lives in this process or in a forked child. The lock file stays in the folder after
 * release, and the folder is free again once its holder is killed or destroyed. A program spawned
 * by the holder does not keep the hold.
 */
#include "platform/folder_lock.h"

#include "support/held_in_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using platform::FolderLock;
using Status = FolderLock::Status;

TEST(FolderLock, onlyOneHolderAtATimeAndTheNextOneAfterItsRelease) {
    TempDir dir;
    auto first = std::make_unique<FolderLock>(dir.path().string());
    EXPECT_EQ(first->status(), Status::Held);
    FolderLock second(dir.path().string());
    EXPECT_EQ(second.status(), Status::InUse) << "a second lock in the same process as in another";
    first->release();
    EXPECT_EQ(first->status(), Status::Released);
    // A fresh object takes the lock while first still exists, so release() alone frees the folder
    // and the destructor is not needed for that.
    EXPECT_EQ(FolderLock(dir.path().string()).status(), Status::Held);
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(dir.file(FolderLock::FileName))) << "the file stays for the next";
}

// A program killed the hard way leaves no lock behind.
TEST(FolderLock, aKilledHolderLeavesTheFolderFree) {
    TempDir dir;
    HeldInChild held([&dir] { return (new FolderLock(dir.path().string()))->status() == Status::Held; });
    ASSERT_TRUE(held.held());
    EXPECT_EQ(FolderLock(dir.path().string()).status(), Status::InUse);
    held.end();
    EXPECT_EQ(FolderLock(dir.path().string()).status(), Status::Held);
}

// A program started by the holder (the spreadsheet application) does not keep the folder locked
// once the holder is gone.
TEST(FolderLock, aProgramStartedByTheHolderDoesNotInheritTheLock) {
    TempDir dir;
    auto held = std::make_unique<FolderLock>(dir.path().string());
    ASSERT_EQ(held->status(), Status::Held);
    pid_t sleeper = 0;
    char arg0[] = "sleep", arg1[] = "60";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
    // The sleep process keeps running past this point, so the Held result below shows that it
    // holds nothing on the folder.
    held.reset();
    EXPECT_EQ(FolderLock(dir.path().string()).status(), Status::Held);
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}

TEST(FolderLock, aFolderThatCannotHoldTheFileIsUnavailableWithTheReason) {
    TempDir dir;
    const FolderLock lock(dir.file("missing"));
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_EQ(lock.error(), dir.file("missing") + "/" + FolderLock::FileName +
                                " cannot be opened: No such file or directory.");
}

} // namespace
