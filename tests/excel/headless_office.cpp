#include "headless_office.h"

#include "excel/calc/office_pipe.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

} // namespace

HeadlessOffice::HeadlessOffice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelon-office-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder for the office");
    folder_ = pattern;
    profileUrl_ = "file://" + folder_ + "/profile";
    std::vector<std::string> args{"soffice",
                                  "--headless",
                                  "--invisible",
                                  "--norestore",
                                  "--nologo",
                                  "--nolockcheck",
                                  "-env:UserInstallation=" + profileUrl_};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The office's output goes nowhere: it must not hold the test's output open after the test.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A process group of its own, so ending it ends the launcher and the office alike.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = ::posix_spawnp(&launcher_, "soffice", &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) throw std::runtime_error("soffice could not be started (is libreoffice-calc installed?)");
    group_ = launcher_;
    const auto pipes = excel::calc::officePipes(profileUrl_);
    if (!waitFor([&] { return excel::calc::officeState(pipes, 1000) == excel::calc::OfficeState::Runs; },
                 std::chrono::seconds(120))) {
        end();
        throw std::runtime_error("the headless office did not start");
    }
}

HeadlessOffice::~HeadlessOffice() {
    end();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void HeadlessOffice::freeze() {
    ::kill(-group_, SIGSTOP);
}

void HeadlessOffice::thaw() {
    ::kill(-group_, SIGCONT);
}

void HeadlessOffice::end() {
    if (group_ == 0) return;
    ::kill(-group_, SIGCONT);
    ::kill(-group_, SIGTERM);
    const auto pipes = excel::calc::officePipes(profileUrl_);
    if (!waitFor([&] { return excel::calc::officeState(pipes, 200) == excel::calc::OfficeState::None; },
                 std::chrono::seconds(20)))
        ::kill(-group_, SIGKILL);
    int status = 0;
    ::waitpid(launcher_, &status, 0);
    group_ = 0;
}

std::string HeadlessOffice::unusedProfileUrl(const std::string& folder) {
    return "file://" + folder + "/no-office-profile";
}
