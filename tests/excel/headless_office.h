// A headless office of the tests' own: a private profile in a temporary folder, started without
// an acceptor (the export reaches it the way it reaches the user's office) and ended afterwards.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class HeadlessOffice {
  public:
    // Starts the office, with the umask given (a user's usual one by default, whatever the
    // test's), and waits until it answers on its pipe. An office that ends before it answers is
    // started again (twice at most); throws, with what the office printed, when none answers.
    explicit HeadlessOffice(mode_t umask = 022);
    ~HeadlessOffice();
    HeadlessOffice(const HeadlessOffice&) = delete;
    HeadlessOffice& operator=(const HeadlessOffice&) = delete;

    const std::string& profileUrl() const { return profileUrl_; }
    const std::string& folder() const { return folder_; }
    // Freezes and thaws the office (a busy office that answers nothing meanwhile). A signal to
    // stop takes effect once each thread of the office gets its turn, which on a busy machine may
    // come after a call has gone out and been answered: freeze returns once every thread of the
    // office's processes is stopped (throws when they are not within a minute).
    void freeze();
    void thaw();
    // Ends the office now (as a user closing it).
    void end();

    // A profile folder where no office runs.
    static std::string unusedProfileUrl(const std::string& folder);

    // The office's process group (for signals to the whole office).
    pid_t group() const { return group_; }

  private:
    // Starts the office; false when it could not be started at all.
    bool spawn();
    // What the office printed so far (its last lines).
    std::string output() const;
    // The threads of the office's processes (its process group) that are not stopped, as /proc
    // shows them: "pid/tid state" each.
    std::vector<std::string> unstopped() const;

    std::string folder_;
    std::string profileUrl_;
    mode_t umask_ = 022;
    pid_t group_ = 0;
    pid_t launcher_ = 0;
};
