// The program started where /proc cannot be read (a container or sandbox without it), from a folder
// holding someone else's libquillon.so: nothing of that folder is loaded, and the program says that
// its helper library cannot be loaded, and why.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kMark = "planted-library-ran";
constexpr int kNoNamespace = 120;

// Runs the program in a mount namespace of its own with an empty /proc, from folder, until its
// output holds until (or it ends, or a minute passes); that output. exitCode: the child's exit
// code when it ended by itself, else -1.
std::string runWithoutProc(const std::string& folder, const std::string& until, int& exitCode) {
    const std::string program = MIRELON_BIN_DIR "/mirelon";
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "HOME=" + folder,
                                 "XDG_CONFIG_HOME=" + folder + "/config", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "mirelon";
    char* argv[] = {name.data(), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(kNoNamespace);
        if (::chdir(folder.c_str()) != 0 || ::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0)
            ::_exit(kNoNamespace);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (text.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    exitCode = ::waitpid(child, &status, WNOHANG) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode < 0) {
        // Still showing its message: it is ended here.
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return text;
}

TEST(ProgramFolder, withoutProc_noLibraryOfTheStartFolderIsLoaded_andTheProgramSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc takes a mount namespace of its own, which takes root";
    TempDir start;
    std::filesystem::copy_file(MIRELON_BIN_DIR "/planted/libquillon.so", start.file("libquillon.so"));

    // The planted library does leave its mark when it is loaded.
    const pid_t loader = ::fork();
    if (loader == 0) {
        const bool loaded =
            ::chdir(start.path().c_str()) == 0 && ::dlopen("./libquillon.so", RTLD_NOW) != nullptr;
        ::_exit(loaded ? 0 : 1);
    }
    int status = 0;
    ::waitpid(loader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(start.file(kMark)));
    std::filesystem::remove(start.file(kMark));

    int exitCode = -1;
    const std::string said = runWithoutProc(start.path().string(), "Cannot load libquillon.so", exitCode);
    if (exitCode == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_NE(
        said.find("Cannot load libquillon.so: the folder of the program cannot be found (/proc/self/exe "
                  "cannot be read"),
        std::string::npos)
        << said;
    EXPECT_EQ(exitCode, -1) << "the program ended instead of showing its message:\n" << said;
    EXPECT_FALSE(std::filesystem::exists(start.file(kMark))) << "the planted library ran";
}

} // namespace
