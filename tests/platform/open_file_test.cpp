// No file the program opens can hang it or lead it astray: what is no regular file at one of its
// names is refused by name without waiting for a pipe's other end, also when it is put there after
// the look; another user's file where others may write is refused naming him, and never cut short.
#include "platform/ini.h"
#include "platform/lock_file.h"
#include "platform/open_file.h"

#include "support/other_users_locks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Opened {
    bool returned = false; // false: it waited (and was freed by the test)
    int fd = -1;
    std::string refusal;
};

// Runs open on a thread for at most 10 s. An open that waits for the pipe's other end is freed
// by opening that end, so the test ends either way.
Opened openBounded(const std::function<int()>& open, const std::string& pipe) {
    auto done = std::async(std::launch::async, [&] {
        Opened o;
        try {
            o.fd = open();
        } catch (const platform::RefusedFile& e) {
            o.refusal = e.what();
        }
        return o;
    });
    if (done.wait_for(10s) == std::future_status::ready) {
        Opened o = done.get();
        o.returned = true;
        // Left open, a pipe's end would keep the next opener waiting.
        if (o.fd >= 0) ::close(o.fd);
        return o;
    }
    const int other = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    Opened o = done.get();
    ::close(other);
    if (o.fd >= 0) ::close(o.fd);
    o.fd = -1;
    return o;
}

// A named pipe, a socket, a folder and a device at one of the program's names: refused by every
// opener, by name and kind.
TEST(OpenFile, whatIsNoRegularFileIsRefusedByName_byEveryOpener) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"exposures.tmp", "a named pipe (FIFO)",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"mirelon.ini", "a socket",
         [](const std::string& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             ASSERT_LT(p.size(), sizeof a.sun_path);
             std::copy(p.begin(), p.end(), a.sun_path);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         }},
        {"registry.ini", "a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        // A device node of its own, never one the system uses: an opener that took it for a file
        // would write there, or replace it.
        {"ports.lock", "a device",
         [](const std::string& p) { ::mknod(p.c_str(), S_IFCHR | 0600, ::makedev(1, 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        c.make(path);
        if (::access(path.c_str(), F_OK) != 0) continue; // no device made without root
        const std::string told = path + " is " + c.kind + ", not a regular file: Mirelon does not open it.";
        for (const int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_APPEND, O_WRONLY | O_CREAT | O_TRUNC}) {
            const Opened o = openBounded([&] { return platform::openFile(path, flags); }, path);
            EXPECT_TRUE(o.returned) << "the open waited";
            EXPECT_EQ(o.refusal, told);
            EXPECT_EQ(platform::refusalOf(path), told);
        }
        std::string read = "(waited)";
        EXPECT_TRUE(openBounded(
                        [&] {
                            read = platform::readFileBytes(path);
                            return -1;
                        },
                        path)
                        .returned);
        EXPECT_EQ(read, "");
        EXPECT_FALSE(platform::iniWrite(path, "Settings", "COM", "3"));
        const platform::LockFile lock(path);
        EXPECT_EQ(lock.status(), platform::LockFile::Status::Unavailable);
        EXPECT_TRUE(lock.refused());
        EXPECT_EQ(lock.error(), told);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced by a file";
    }
}

// A pipe put at the name after the look: the open neither waits nor takes it, for reading or
// writing; nor does the open of a file the user chose. (The program's own files are looked at by
// their open alone.)
TEST(OpenFile, aPipePutThereAfterTheLook_isRefusedOnceOpen_withoutWaiting) {
    TempDir dir;
    const std::string pipe = dir.file("exposures.tmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string told = pipe + " is a named pipe (FIFO), not a regular file: Mirelon does not open it.";
    const std::function<int()> opens[] = {
        [&] { return platform::openFile(pipe, O_RDONLY); },
        [&] { return platform::openFile(pipe, O_WRONLY | O_CREAT | O_APPEND); },
        [&] { return platform::openChosenFile(pipe, O_RDONLY); },
    };
    for (const auto& open : opens) {
        const Opened o = openBounded(open, pipe);
        EXPECT_TRUE(o.returned) << "the open waited";
        EXPECT_EQ(o.refusal, told);
    }
}

// A file of the user's that others could write (as an older version left the store under umask
// 000), stretched by truncate as far as the disk goes, as another user could meanwhile: the
// program's open puts a private copy in its place, with its bytes and its holes kept holes.
TEST(OpenFile, aFileOthersCouldWrite_isReplacedByAPrivateCopy_holesKept) {
    TempDir dir;
    const std::string path = dir.file("exposures.tmp");
    TempDir::write(path, "records\n");
    ::chmod(path.c_str(), 0666);
    constexpr off_t kStretched = off_t{1} << 30;
    ASSERT_EQ(::truncate(path.c_str(), kStretched), 0);
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = platform::openFile(path, O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "more", 4), 4);
    ::close(fd);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_size, kStretched + 4);
    EXPECT_LT(after.st_blocks * 512, 1 << 20) << "the hole was written out";
    std::string head(8, '\0');
    const int in = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::read(in, head.data(), head.size()), 8);
    ::close(in);
    EXPECT_EQ(head, "records\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"exposures.tmp"});
}

// A file the user chose is read only up to a bound: a larger one is not read at all (EFBIG), one
// at the bound is read whole.
TEST(OpenFile, aChosenFileIsReadOnlyWithinItsBound) {
    TempDir dir;
    const std::string path = dir.file("log.xml");
    TempDir::write(path, "0123456789");
    struct Case {
        size_t bound;
        std::optional<std::string> read;
    };
    for (const Case& c : {Case{SIZE_MAX, "0123456789"}, Case{10, "0123456789"}, Case{9, std::nullopt},
                          Case{0, std::nullopt}}) {
        SCOPED_TRACE(c.bound);
        errno = 0;
        EXPECT_EQ(platform::readChosenFile(path, c.bound), c.read);
        if (!c.read) {
            EXPECT_EQ(errno, EFBIG);
        }
    }
    TempDir::write(path, "");
    EXPECT_EQ(platform::readChosenFile(path, 0), std::string());
}

// What comes to the name of a chosen file while it is looked at is never opened unless it is a
// regular file: here a pipe and a file take turns at the name, and the pipe is watched for opens.
TEST(OpenFile, aPipeSwappedInWhileAChosenFileIsOpened_isNeverOpened) {
    TempDir dir;
    const std::string name = dir.file("log.xml"), pipe = dir.file("pipe"), file = dir.file("file");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TempDir::write(file, "<log/>");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, pipe.c_str(), IN_OPEN), 0);
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string next = dir.file("next");
        for (bool toPipe = true; !done; toPipe = !toPipe) {
            // Moved to the name in one step, each in turn.
            if (::link((toPipe ? pipe : file).c_str(), next.c_str()) == 0 &&
                ::rename(next.c_str(), name.c_str()) == 0)
                ++swaps;
        }
    });
    int opened = 0, refused = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while ((opened < 200 || refused < 200) && std::chrono::steady_clock::now() < until) {
        try {
            const int fd = platform::openChosenFile(name, O_RDONLY);
            if (fd >= 0) {
                ++opened;
                ::close(fd);
            }
        } catch (const platform::RefusedFile&) {
            ++refused;
        }
    }
    done = true;
    swapper.join();
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the pipe was opened";
    ::close(watch);
    EXPECT_GE(opened, 200) << "the file was opened when it was at the name (" << swaps << " swaps)";
    EXPECT_GE(refused, 200) << "the pipe was refused when it was at the name";
}

// Another user's file is his, wherever it lies: he may change it at any time. Not read, not
// written, not cut short, in a folder others may write to (sticky or not) as in one of the user's.
TEST(OpenFile, anotherUsersFile_isRefusedNamingHim_whereverItLies) {
    if (!OtherUsersLocks::possible()) GTEST_SKIP() << OtherUsersLocks::kSkipReason;
    const std::string his = "[Settings]\r\nCOM=9\r\n";
    for (const mode_t folderMode : {0777, 01777, 0775, 0755}) {
        SCOPED_TRACE(testing::Message() << "folder " << std::oct << folderMode);
        TempDir dir;
        ::chmod(dir.path().c_str(), folderMode);
        const std::string path = dir.file("mirelon.ini");
        TempDir::write(path, his);
        ::chmod(path.c_str(), 0666);
        ASSERT_EQ(::chown(path.c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0);
        const std::string told =
            path + " belongs to another user (" + platform::userName(OtherUsersLocks::kOtherUser) + ").";
        EXPECT_EQ(platform::refusalOf(path), told);
        EXPECT_EQ(platform::iniRead(path, "Settings", "COM", "0"), "0");
        try {
            ::close(platform::openFile(path, O_WRONLY | O_TRUNC));
            ADD_FAILURE() << "opened";
        } catch (const platform::RefusedFile& e) {
            EXPECT_EQ(std::string(e.what()), told);
        }
        EXPECT_EQ(TempDir::read(path), his) << "cut short";
        EXPECT_FALSE(platform::iniWrite(path, "Settings", "COM", "3"));
        EXPECT_EQ(TempDir::read(path), his);
    }
}

} // namespace
