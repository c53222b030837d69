// The automation link: the only place that talks to the spreadsheet. Each operation attaches to
// the running application, does its work and lets go; none starts the application.
//
// Error policy of the work after attaching: while the spreadsheet is busy the step is retried
// every 100 ms (letting the program's other work run), for 30 s at most and only while the user
// does not cancel; a book or application that went away ends the operation with a message; a
// refused cell write leaves the cell as it was; any other fault reaches the caller as a Fault.
// A busy give-up, a vanished book and a cell beyond the sheet end the whole export: the
// operation shows its message and throws Aborted.
#pragma once

#include "excel/backend.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Prompt;
}

namespace excel {

// The list sentinels.
inline constexpr const char* kNoExcelFound = "No Excel Found";
inline constexpr const char* kNoBookFound = "No Book Found";
inline constexpr const char* kNoBookSelected = "No Book Selected";
inline constexpr const char* kNoSheetFound = "No Sheet Found";
inline constexpr const char* kNoSheetSelected = "No Sheet Selected";

inline constexpr const char* kBusyMessage =
    "Mirelon could not connect to Excel.\r\n\r\nMake sure that none of the "
    "open Excel Work Books\r\nare in edit formula or edit cell mode.";
inline constexpr const char* kClosedMessage =
    "Excel or the workbook used was\r\nclosed when Mirelon tried to update data.";

// The export ended early; its message was shown.
struct Aborted {};

// How a busy wait passes its time: wait about 100 ms while the program's other work runs; false
// when the user cancelled the wait. elapsedMs: the time waited so far in this operation. Called on
// the automation's thread.
class BusyWait {
  public:
    virtual ~BusyWait() = default;
    virtual bool pause(int64_t elapsedMs) = 0;
    // The wait is over (the spreadsheet answered, or the wait was given up).
    virtual void done() {}
};

// Threads: every member runs on the thread of the spreadsheet's jobs (see OfficeJobs), one call
// at a time; the backend, prompt and busy wait it is given must outlive every call (the program
// keeps them with the jobs' thread).
class Automation {
  public:
    static constexpr int64_t kBusyLimitMs = 30000;

    Automation(Backend& backend, platform::Prompt& prompt, BusyWait& wait)
        : backend_(backend), prompt_(prompt), wait_(wait) {}

    Backend& backend() { return backend_; }
    // The clock (ms) the busy limit is measured with; tests give one of their own.
    void setClock(std::function<int64_t()> now) { now_ = std::move(now); }

    // While an export runs, a book that is no longer there when a write attaches has gone away in
    // the middle of it: the export ends with the message, as when it goes during a write.
    void exportRunning(bool running) { exportRunning_ = running; }

    int32_t ExcelIsBusy(); // 0, or -4 when it does not answer
    int32_t CheckTarget(const std::string& book, const std::string& sheet); // 0, -1 .. -4
    std::string GetBookFullName(const std::string& book);                   // "" when not open
    std::vector<std::string> GetBookNames();
    std::vector<std::string> GetSheetNames(const std::string& book);
    // One cell, or one row of cells from (row, col) to the right in one call.
    void WriteCell(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                   const std::string& value, const std::string& format);
    // WriteRow: true when the row was written. WriteRows: rows of one length at once.
    bool WriteRow(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                  const std::vector<CellText>& cells);
    bool WriteRows(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                   const std::vector<std::vector<CellText>>& rows);
    // Empties count cells of a row and keeps their formats.
    void ClearRow(const std::string& book, const std::string& sheet, int32_t row, int32_t col, int32_t count);
    void WriteColumn(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                     const std::vector<double>& values);
    // Adds the worksheet unless one has exactly this name.
    void EnsureSheet(const std::string& book, const std::string& name);
    // The last column holding anything on the sheet; 0 when empty or not reachable.
    int32_t LastUsedColumn(const std::string& book, const std::string& sheet);
    // Adds the chart on a sheet of its own named title, or title_a, title_b, ... when a sheet has
    // that name; the name is chosen once, so a try repeated after a busy spreadsheet makes the
    // same sheet again. The chart's name, or "" when the book or its data sheet cannot be reached.
    std::string AddChart(const std::string& book, ChartSpec chart);

  private:
    // Attaches (app null when nothing runs); -4 when the application is busy or has no window to
    // answer from, else 0.
    int32_t attachAnswering(std::unique_ptr<Application>& app);
    // Runs one step under the error policy. refusedIsSilent: a refused write ends the step quietly.
    void policy(const std::function<void()>& step, bool refusedIsSilent = false);
    // Attaches and finds the book; null (nothing shown) when either is not there, unless a write
    // of a running export finds its book gone.
    std::unique_ptr<Book> locate(std::unique_ptr<Application>& app, const std::string& book,
                                 bool write = true);
    [[noreturn]] void gone(int32_t code);
    void checkLimits(Book& b, int32_t row, int32_t col, int32_t lastRow, int32_t lastCol);

    Backend& backend_;
    platform::Prompt& prompt_;
    BusyWait& wait_;
    bool exportRunning_ = false;
    std::function<int64_t()> now_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
};

} // namespace excel
