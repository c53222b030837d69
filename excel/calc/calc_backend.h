// The spreadsheet of the program: LibreOffice Calc, reached over the office's UNO API. A book is
// an open Calc document (its title is the name, its file the full name); a chart sheet is a sheet
// that holds only a chart, since Calc has no sheets of that kind of its own.
//
// Calls into the office run on the caller's thread (the program's spreadsheet thread). Reaching
// the office has a bound of its own, the busy probe has its limit, and every other call may work
// as long as the office answers a probe on a connection of its own (see CallWatch): an office that
// is frozen, or never accepts a connection, is told within about a second, while one busy with long
// work is left to finish it.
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
    // The office's start command and what New Book adds to it when no office runs. The office is
    // started with umask 077, so that the pipes it makes are the user's alone.
    std::string soffice = "soffice";
    std::vector<std::string> startArguments;
    // The busy probe's limit; how long any other call goes unanswered before the office is asked
    // whether it is alive; how long reaching the office may take (its own pipe, our pipe and the
    // connection, all together); how long the office has to show it is alive; the most one call
    // may take however alive the office is; and how long New Book waits for a starting office.
    int probeMs = 250;
    int answerMs = 250;
    int connectMs = 1000;
    int aliveMs = 750;
    int workMs = 120000;
    int startMs = 60000;
};

class CalcBackend : public Backend {
  public:
    explicit CalcBackend(CalcOptions options = {});
    ~CalcBackend() override;

    std::unique_ptr<Application> attach() override;
    std::string newBook() override;
    void breakOff() override;
    void onRefused(std::function<void(const std::string&)> tell) override;

    const CalcOptions& options() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace excel::calc
