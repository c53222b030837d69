// Where a write lands: the rule on links, links followed one by one, and the platform's own writers
// (INI files, the registry store, the folder lock) before another user's link.
#include "platform/folder_lock.h"
#include "platform/ini.h"
#include "platform/open_file.h"
#include "platform/registry.h"
#include "platform/write_target.h"
#include "support/foreign_link.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::mayFollowLink;

struct FollowCase {
    uid_t linkOwner;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t user;
    bool follows;
    const char* why;
};

// The rule, case by case: only the user's own links where others may write to the folder.
const FollowCase kFollowCases[] = {
    {1000, 01777, 0, 1000, true, "the user's own link in /tmp"},
    {1001, 01777, 0, 1000, false, "another user's link in /tmp"},
    {1001, 01777, 0, 0, false, "another user's link in /tmp, followed by root"},
    {0, 01777, 0, 1000, false, "a link of the folder's owner in /tmp"},
    {1001, 01777, 1001, 1000, false, "a link of the owner of a shared folder of his"},
    {1001, 01777, 1002, 1000, false, "a link of a third user in a shared folder"},
    {1001, 00777, 1000, 1000, false, "a folder of ours made world-writable, not sticky"},
    {1001, 00775, 1000, 1000, false, "a folder of ours that the group may write to"},
    {1001, 01775, 0, 1000, false, "sticky, writable by the group"},
    {1001, 00755, 1001, 1000, false, "another user's link in his own folder, which he may open up"},
    {1001, 01755, 0, 1000, true, "root's folder, not writable by others"},
    {1001, 00700, 1000, 1000, true, "another user's link in a private folder of ours"},
    {1000, 01777, 1001, 1000, true, "our link in another user's shared folder"},
    {1000, 00777, 1000, 1000, true, "our link in a folder of ours open to everyone"},
};

TEST(WriteTarget, followRule_onlyTheUsersOwnLinksWhereOthersMayWrite) {
    for (const auto& c : kFollowCases)
        EXPECT_EQ(mayFollowLink(c.linkOwner, c.folderMode, c.folderOwner, c.user), c.follows) << c.why;
}

// Whether the kernel lets user open link in a folder of that mode and owner (link owned by
// linkOwner, aimed at a file everyone may read): a child process takes the user's identity.
bool kernelFollows(const FollowCase& c) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("folder"), target = dir.file("target"), link = folder + "/link";
    std::filesystem::create_directory(folder);
    TempDir::write(target, "x");
    ::chmod(target.c_str(), 0644);
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    EXPECT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (c.user != 0 && (::setgid(c.user) != 0 || ::setuid(c.user) != 0)) ::_exit(2);
        const int fd = ::open(link.c_str(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << c.why << ": the open failed otherwise";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Never looser than the kernel's protected-links rule: a link the kernel refuses, the program
// refuses too.
TEST(WriteTarget, followRule_followsOnlyWhereTheRunningKernelFollows) {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int protectedLinks = 0;
    setting >> protectedLinks;
    if (protectedLinks != 1)
        GTEST_SKIP() << "the kernel here does not protect links (fs.protected_symlinks=0)";
    if (::geteuid() != 0) GTEST_SKIP() << "links and folders of other users take root";
    for (const auto& c : kFollowCases) {
        if (c.follows) {
            EXPECT_TRUE(kernelFollows(c)) << c.why;
        }
    }
}

TEST(WriteTarget, ownLinksAreFollowedToTheEnd) {
    TempDir dir;
    const std::string real = dir.file("real.txt");
    TempDir::write(real, "x");
    EXPECT_EQ(platform::writeTarget(real), real) << "no link: the name itself";
    EXPECT_EQ(platform::writeTarget(dir.file("missing.txt")), dir.file("missing.txt"));

    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink("../real.txt", dir.file("sub/relative"));
    std::filesystem::create_symlink(dir.file("sub/relative"), dir.file("chain"));
    EXPECT_EQ(std::filesystem::path(platform::writeTarget(dir.file("chain"))).lexically_normal().string(),
              real);
    std::filesystem::create_symlink("new.txt", dir.file("dangling"));
    EXPECT_EQ(platform::writeTarget(dir.file("dangling")), dir.file("new.txt"))
        << "a link to a missing file leads to that file";

    std::filesystem::create_symlink("loop", dir.file("loop"));
    try {
        platform::writeTarget(dir.file("loop"));
        ADD_FAILURE() << "a loop of links has no end";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ELOOP);
    }
}

TEST(WriteTarget, anotherUsersLinkIsRefused_namingItAndWhereItPoints) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const std::string planted = f.plant("log1.xml");
    // Also at the end of a chain that starts with a link of ours.
    const std::string ours = f.own() + "/mine.xml";
    std::filesystem::create_symlink(planted, ours);
    for (const std::string& name : {planted, ours}) {
        try {
            platform::writeTarget(name);
            ADD_FAILURE() << name << " was followed";
        } catch (const platform::RefusedLink& e) {
            EXPECT_EQ(e.link(), planted);
            EXPECT_EQ(e.target(), f.secret());
            const std::string text = e.what();
            EXPECT_NE(text.find(planted), std::string::npos) << text;
            EXPECT_NE(text.find(f.secret()), std::string::npos) << text;
            EXPECT_EQ(e.code().value(), EACCES);
        }
        EXPECT_THROW(::close(platform::openFile(name, O_WRONLY | O_CREAT | O_TRUNC)), platform::RefusedLink);
    }
    f.expectUntouched(planted);
}

// In a folder others may write to, sticky (as /tmp) or not (a data folder opened to everyone).
TEST(WriteTarget, iniFilesRegistryAndLock_readAndWriteNothingThroughAnotherUsersLink) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    for (const mode_t shared : {01777, 0777, 0775}) {
        SCOPED_TRACE(testing::Message() << "folder " << std::oct << shared);
        ForeignLink f;
        ::chmod(f.shared().c_str(), shared);
        const std::string settings = f.plant("mirelon.ini"), registry = f.plant("registry.ini");
        EXPECT_EQ(platform::readFileBytes(settings), "") << "read through his link";
        EXPECT_FALSE(platform::iniWrite(settings, "Settings", "COM", "3"));
        EXPECT_FALSE(
            platform::RegistryStore(registry).RegSetString(HKEY_LOCAL_MACHINE, "SOFTWARE", "LastFile", "x"));
        f.expectUntouched(settings);
        f.expectUntouched(registry);

        const std::string lock = f.plant(platform::FolderLock::FileName);
        ::unlink(f.secret().c_str()); // a link to a missing file would make it
        {
            platform::FolderLock held(f.shared());
            EXPECT_EQ(held.status(), platform::FolderLock::Status::Unavailable);
            EXPECT_NE(held.error().find(lock), std::string::npos) << held.error();
        }
        EXPECT_FALSE(std::filesystem::exists(f.secret()));
        f.expectSharedHolds(3);
    }
}

TEST(WriteTarget, iniFilesSaveIntoTheTargetOfOurOwnLink) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const std::string real = dir.file("real/mirelon.ini"), link = dir.file("mirelon.ini");
    TempDir::write(real, "[Settings]\r\nCOM=1\r\n");
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(platform::iniWrite(link, "Settings", "COM", "3"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::read(real), "[Settings]\r\nCOM=3\r\n");
    EXPECT_EQ(dir.names().size(), 2u) << "no temporary file left beside the link";
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path() / "real")->path().filename(), "mirelon.ini");
}

TEST(WriteTarget, iniWriteMakesItsTemporaryFileAfresh) {
    TempDir dir;
    const std::string path = dir.file("mirelon.ini"), elsewhere = dir.file("elsewhere.txt");
    TempDir::write(elsewhere, "keep");
    // A link where the temporary file goes is not written through.
    std::filesystem::create_symlink(elsewhere, path + ".tmp" + std::to_string(::getpid()));
    ASSERT_TRUE(platform::iniWrite(path, "Settings", "COM", "3"));
    EXPECT_EQ(TempDir::read(elsewhere), "keep");
    EXPECT_EQ(TempDir::read(path), "[Settings]\r\nCOM=3\r\n");
}

// Makes every change of a file's mode in this process fail with err (a file system that keeps no
// modes, say); false when the system offers no such filter.
bool modeChangesFail(int err) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A file made to take another's place that cannot be given its mode is not used: it is removed
// and the write is refused (the old file stays as it was). A file made without a mode to give
// back is made as before.
TEST(WriteTarget, aFileThatCannotBeGivenItsModeIsRemovedAndNotUsed) {
    TempDir dir;
    const std::string ini = dir.file("mirelon.ini");
    TempDir::write(ini, "[Settings]\r\nCOM=1\r\n");
    ::chmod(ini.c_str(), 0640);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (!modeChangesFail(EPERM)) ::_exit(10);
        std::string made;
        if (platform::makeFresh(dir.file("fresh-XXXXXX"), 0600, made) != -1 || errno != EPERM) ::_exit(11);
        if (platform::makeReplacement(dir.file("replacing-XXXXXX"), ini, made) != -1 || errno != EPERM)
            ::_exit(12);
        if (platform::iniWrite(ini, "Settings", "COM", "3")) ::_exit(13);
        const int fd = platform::makeReplacement(dir.file("new-XXXXXX"), dir.file("none.ini"), made);
        if (fd < 0) ::_exit(14);
        ::close(fd);
        ::unlink(made.c_str());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that went otherwise (see the child's exit codes)";
    EXPECT_EQ(TempDir::read(ini), "[Settings]\r\nCOM=1\r\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"mirelon.ini"}) << "no file made is left behind";
}

} // namespace
