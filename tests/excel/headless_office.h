// A headless office of the tests' own: a private profile in a temporary folder, started without
// an acceptor (the export reaches it the way it reaches the user's office) and ended afterwards.
#pragma once

#include <string>
#include <sys/types.h>

class HeadlessOffice {
  public:
    // Starts the office and waits until it answers on its pipe; throws when it does not.
    HeadlessOffice();
    ~HeadlessOffice();
    HeadlessOffice(const HeadlessOffice&) = delete;
    HeadlessOffice& operator=(const HeadlessOffice&) = delete;

    const std::string& profileUrl() const { return profileUrl_; }
    const std::string& folder() const { return folder_; }
    // Freezes and thaws the office (a busy office that answers nothing meanwhile).
    void freeze();
    void thaw();
    // Ends the office now (as a user closing it).
    void end();

    // A profile folder where no office runs.
    static std::string unusedProfileUrl(const std::string& folder);

  private:
    std::string folder_;
    std::string profileUrl_;
    pid_t group_ = 0;
    pid_t launcher_ = 0;
};
