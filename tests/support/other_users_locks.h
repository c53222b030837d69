// Another user's program (uid 65534, nobody) that opens files and folders read-only, as anyone may
// where their modes let him, and holds flock(LOCK_EX) on each for as long as it lives: what must
// hold up neither the window nor the start. Becoming that user takes root; tests skip without it.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class OtherUsersLocks {
  public:
    static constexpr uid_t kOtherUser = 65534;
    static bool possible() { return ::geteuid() == 0; }
    static constexpr const char* kSkipReason =
        "acting as another user takes root (setuid); CI runs these tests as root";

    // Opens and locks each path as the other user; held() tells how each went.
    explicit OtherUsersLocks(std::vector<std::string> paths) : paths_(std::move(paths)) {
        int down[2], up[2];
        if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) return;
        std::vector<const char*> names;
        for (const std::string& p : paths_)
            names.push_back(p.c_str());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            child(names, down[0], up[1]); // never returns
        }
        ::close(down[0]);
        ::close(up[1]);
        toChild_ = down[1];
        fromChild_ = up[0];
        held_ = results();
    }
    ~OtherUsersLocks() { end(); }
    // Ends his program: the system drops his locks.
    void end() {
        if (pid_ <= 0) return;
        ::close(toChild_);
        ::close(fromChild_);
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    OtherUsersLocks(const OtherUsersLocks&) = delete;
    OtherUsersLocks& operator=(const OtherUsersLocks&) = delete;

    // For each path: 0 when the other user opened and locked it, else the errno of the failed step.
    const std::vector<int>& held() const { return held_; }
    // Opens each path read-only anew as the other user (and closes it): 0 or the errno.
    std::vector<int> openNow() {
        const char ask = 'o';
        if (::write(toChild_, &ask, 1) != 1) return {};
        return results();
    }
    // Whether the other user still holds them: the program has all that while.
    bool alive() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

    // Runs what as the other user, in a child process; its result (0 or an errno), or -1 when he
    // could not be taken on. what may only make calls that are safe after fork.
    static int asOtherUser(const std::function<int()>& what) {
        int result[2];
        if (::pipe2(result, O_CLOEXEC) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            int r = -1;
            if (::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0)
                r = what();
            (void)::write(result[1], &r, sizeof r);
            ::_exit(0);
        }
        ::close(result[1]);
        int r = -1;
        if (pid < 0 || ::read(result[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = -1;
        ::close(result[0]);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        return r;
    }

  private:
    std::vector<int> results() {
        std::vector<int> out(paths_.size(), -1);
        for (int& r : out)
            if (::read(fromChild_, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = -1;
        return out;
    }

    // Only calls that are safe after fork in a process with threads.
    [[noreturn]] static void child(const std::vector<const char*>& names, int in, int out) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(2);
        for (const char* name : names) {
            int result = 0;
            const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) result = errno; // the descriptor stays open
            if (::write(out, &result, sizeof result) != static_cast<ssize_t>(sizeof result)) ::_exit(3);
        }
        char c;
        while (::read(in, &c, 1) == 1) {
            for (const char* name : names) {
                const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                const int result = fd < 0 ? errno : 0;
                if (fd >= 0) ::close(fd);
                if (::write(out, &result, sizeof result) != static_cast<ssize_t>(sizeof result)) ::_exit(3);
            }
        }
        ::_exit(0);
    }

    std::vector<std::string> paths_;
    std::vector<int> held_;
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};
