// The spreadsheet of the program: LibreOffice Calc, reached over the office's UNO API. A book is
// an open Calc document (its title is the name, its file the full name); a chart sheet is a sheet
// that holds only a chart, since Calc has no sheets of that kind of its own.
//
// Every call into the office runs on one thread of the backend's own and has a time limit; the
// caller handles its own events meanwhile (see pumpEvents), so an office that is busy, frozen,
// starting or waiting for the caller never stops it.
#pragma once

#include "excel/backend.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace excel::calc {

struct CalcOptions {
    // The office profile whose running office is used; empty: the user's own.
    std::string profileUrl;
    // The office's start command and what New Book adds to it when no office runs.
    std::string soffice = "soffice";
    std::vector<std::string> startArguments;
    // How long one call may take before the office counts as busy, how long reaching the office
    // may take (its own pipe, our pipe and the connection, all together), how long New Book may
    // take to make its document and how long it waits for a starting office.
    int probeMs = 250;
    int connectMs = 1000;
    int createMs = 10000;
    int startMs = 60000;
    // Handles the caller's pending events while a call is under way (the program's event loop);
    // empty: the caller blocks until the answer or the time limit.
    std::function<void()> pumpEvents;
    // New Book's wait for a starting office, step by step (lets the program's other work run);
    // false gives up. Empty: plain sleeps.
    std::function<bool(int elapsedMs)> startWait;
};

class CalcBackend : public Backend {
  public:
    explicit CalcBackend(CalcOptions options = {});
    ~CalcBackend() override;

    std::unique_ptr<Application> attach() override;
    std::string newBook() override;

    const CalcOptions& options() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace excel::calc
