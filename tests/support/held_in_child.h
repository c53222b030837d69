// Another program of the user's (a child process) that takes a lock and holds it until the
// object ends, when it is killed the hard way, as a program may end.
#pragma once

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

class HeldInChild {
  public:
    // take runs in the child and tells whether it holds what it took; the child never returns
    // from there, so what take makes may simply be left allocated.
    explicit HeldInChild(const std::function<bool()>& take) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const char c = take() ? 'y' : 'n';
            (void)::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        char c = 0;
        held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~HeldInChild() { end(); }
    HeldInChild(const HeldInChild&) = delete;
    HeldInChild& operator=(const HeldInChild&) = delete;

    bool held() const { return held_; }
    // Kills the child: the system drops its locks.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};
