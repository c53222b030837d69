// The spreadsheet of the program: LibreOffice Calc, reached over the office's UNO API. A book is
// an open Calc document (its title is the name, its file the full name); a chart sheet is a sheet
// that holds only a chart, since Calc has no sheets of that kind of its own.
#pragma once

#include "excel/backend.h"

#include <functional>
#include <string>
#include <vector>

namespace excel::calc {

struct CalcOptions {
    // The office profile whose running office is used; empty: the user's own.
    std::string profileUrl;
    // The office's start command and what New Book adds to it when no office runs.
    std::string soffice = "soffice";
    std::vector<std::string> startArguments;
    // How long a call may take before the office counts as busy (a new connection four times
    // that), how long an office may take to open our pipe, and how long New Book waits for a
    // starting office.
    int probeMs = 250;
    int connectMs = 5000;
    int startMs = 60000;
    // New Book's wait for a starting office, step by step (lets the program's other work run);
    // false gives up. Empty: plain sleeps.
    std::function<bool(int elapsedMs)> startWait;
};

class CalcBackend : public Backend {
  public:
    explicit CalcBackend(CalcOptions options = {});
    ~CalcBackend() override;

    std::unique_ptr<Application> attach() override;
    bool newBook() override;

    const CalcOptions& options() const { return options_; }

  private:
    CalcOptions options_;
};

} // namespace excel::calc
