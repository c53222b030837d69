#include "headless_office.h"

#include "excel/calc/office_pipe.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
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

HeadlessOffice::HeadlessOffice(mode_t umask) : umask_(umask) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelon-office-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder for the office");
    folder_ = pattern;
    profileUrl_ = "file://" + folder_ + "/profile";
    const auto pipes = excel::calc::officePipes(profileUrl_);
    // A first start makes the profile and may end on its own on a loaded machine; the office is
    // started again then, a limited number of times. An office needs some seconds of processor
    // time to start: beside the suite's other offices on a busy machine that is minutes.
    constexpr int kStarts = 3;
    constexpr std::chrono::seconds kLimit(300);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (int start = 1; start <= kStarts; ++start) {
        if (!spawn())
            throw std::runtime_error("soffice could not be started (is libreoffice-calc installed?)");
        bool ended = false;
        const bool runs = waitFor(
            [&] {
                int status = 0;
                if (::waitpid(launcher_, &status, WNOHANG) == launcher_) {
                    ended = true;
                    return true;
                }
                return excel::calc::officeState(pipes, 1000) == excel::calc::OfficeState::Runs;
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                  std::chrono::steady_clock::now()));
        if (runs && !ended) return;
        if (ended) {
            // Whatever the launcher left behind goes with it.
            ::kill(-group_, SIGKILL);
            group_ = 0;
            launcher_ = 0;
            continue;
        }
        const std::string printed = output();
        end();
        throw std::runtime_error("the headless office did not start within " +
                                 std::to_string(kLimit.count()) + " s; it printed:\n" + printed);
    }
    const std::string printed = output();
    throw std::runtime_error("the headless office ended " + std::to_string(kStarts) +
                             " times before it answered; it printed:\n" + printed);
}

bool HeadlessOffice::spawn() {
    // The office makes its pipes with the umask it starts with; a shell sets it.
    char mask[8];
    std::snprintf(mask, sizeof(mask), "%03o", static_cast<unsigned>(umask_ & 0777));
    std::vector<std::string> args{"/bin/sh",
                                  "-c",
                                  std::string("umask ") + mask + " && exec soffice \"$@\"",
                                  "soffice",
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
    // The office's output goes to a file of its folder: it must not hold the test's output open
    // after the test, and it says why an office did not start.
    const std::string log = folder_ + "/office-output.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A process group of its own, so ending it ends the launcher and the office alike.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = ::posix_spawn(&launcher_, "/bin/sh", &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    group_ = launcher_;
    return true;
}

std::string HeadlessOffice::output() const {
    std::ifstream in(folder_ + "/office-output.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 4000) text = text.substr(text.size() - 4000);
    return text.empty() ? "(nothing)" : text;
}

HeadlessOffice::~HeadlessOffice() {
    end();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

namespace {

// What stands after the command name in a /proc stat line: the state, then the parent and the
// process group; empty when the task is gone.
std::string statFields(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() ? std::string() : line.substr(name + 2);
}

bool isNumber(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::vector<std::string> HeadlessOffice::unstopped() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (!isNumber(pid)) continue;
        std::istringstream fields(statFields(process.path() / "stat"));
        char state = 0;
        pid_t parent = 0, group = 0;
        if (!(fields >> state >> parent >> group) || group != group_) continue;
        std::error_code tasksEc;
        for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", tasksEc)) {
            const std::string fieldsOfTask = statFields(task.path() / "stat");
            // Stopped, or ended (a zombie answers nothing either).
            if (fieldsOfTask.empty() ||
                std::string_view("tTZX").find(fieldsOfTask[0]) != std::string_view::npos)
                continue;
            out.push_back(pid + "/" + task.path().filename().string() + " " + fieldsOfTask[0]);
        }
    }
    return out;
}

void HeadlessOffice::freeze() {
    ::kill(-group_, SIGSTOP);
    if (!waitFor([this] { return unstopped().empty(); }, std::chrono::seconds(60))) {
        std::string left;
        for (const std::string& t : unstopped())
            left += " " + t;
        throw std::runtime_error("the office did not stop within a minute:" + left);
    }
}

void HeadlessOffice::thaw() {
    ::kill(-group_, SIGCONT);
}

void HeadlessOffice::end() {
    if (group_ == 0) return;
    ::kill(-group_, SIGCONT);
    ::kill(-group_, SIGTERM);
    const auto pipes = excel::calc::officePipes(profileUrl_);
    int status = 0;
    bool reaped = false;
    // The launcher can outlive its office (seen on a loaded machine: it never reaped an office
    // that had ended), so it is waited for within the same bound and then ended by force.
    const bool ended = waitFor(
        [&] {
            reaped = reaped || ::waitpid(launcher_, &status, WNOHANG) == launcher_;
            return reaped && excel::calc::officeState(pipes, 200) == excel::calc::OfficeState::None;
        },
        std::chrono::seconds(20));
    if (!ended) {
        ::kill(-group_, SIGKILL);
        if (!reaped) ::waitpid(launcher_, &status, 0);
    }
    group_ = 0;
}

std::string HeadlessOffice::unusedProfileUrl(const std::string& folder) {
    return "file://" + folder + "/no-office-profile";
}
