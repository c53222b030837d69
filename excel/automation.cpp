/*
 * Carries out the export's spreadsheet operations through the Backend interface. Each public call
 * attaches, finds its book through locate, runs its reads and writes inside policy, and drops the
 * Application and Book objects when it returns. policy is the shared retry loop: Busy faults are
 * retried through the BusyWait until the clock passes kBusyLimitMs or the user cancels, Gone
 * faults show the closed message, and both of these throw Aborted. Writes check their whole block
 * against the sheet's last row and column before any cell is touched.
 */
#include "excel/automation.h"

#include "excel/columns.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <algorithm>
#include <cctype>

namespace excel {

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The four-iterator std::equal makes texts of different lengths unequal.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Only Fault is caught, Busy included, so callers cannot tell a busy application from none.
std::unique_ptr<Application> attachQuietly(Backend& backend) {
    try {
        return backend.attach();
    } catch (const Fault&) {
        return nullptr; // an application that cannot be reached (or answer) counts as none here
    }
}

} // namespace

void Automation::policy(const std::function<void()>& step, bool refusedIsSilent) {
    // A try at a busy spreadsheet can itself take a while: the limit is on the time, not the tries.
    const int64_t start = now_();
    // Records that pause was called, so the success and failure paths tell the BusyWait it is over
    // only after a wait began.
    bool waiting = false;
    for (;;) {
        try {
            step();
            if (waiting) wait_.done();
            return;
        } catch (const Fault& f) {
            if (f.code() == fault::Busy) {
                // Never wait forever: 30 s at most, and the user may give up sooner.
                const int64_t waited = now_() - start;
                // now_ is read once before the first try, so slow tries count too. Example: a step
                // that takes 31 s before failing Busy hits the limit at its first check, with no
                // pause at all.
                if (waited >= kBusyLimitMs || !wait_.pause(waited)) {
                    wait_.done();
                    prompt_.messageBox(kBusyMessage, MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
                    throw Aborted{};
                }
                waiting = true;
                continue;
            }
            if (waiting) wait_.done();
            // gone never returns, so the two lines below only see Refused and other codes.
            if (f.code() == fault::Gone) gone(f.code());
            if (f.code() == fault::Refused && refusedIsSilent) return;
            throw;
        }
    }
}

void Automation::gone(int32_t code) {
    prompt_.messageBox(kClosedMessage, MsgButtons::Ok, MsgIcon::Exclamation,
                       "Mirelon (error " + vb::IntText(code) + ")");
    throw Aborted{};
}

std::unique_ptr<Book> Automation::locate(std::unique_ptr<Application>& app, const std::string& book,
                                         bool write) {
    std::unique_ptr<Book> found;
    // A busy application is waited for like any busy step; every other failure to attach or to
    // find the book is silent.
    policy([&] {
        // Only Busy escapes to policy to be waited on. Any other fault, Gone included, leaves both
        // app and found null without a message.
        try {
            app = backend_.attach();
            found = app ? app->book(book) : nullptr;
        } catch (const Fault& f) {
            if (f.code() == fault::Busy) throw;
            app.reset();
            found.reset();
        }
    });
    // No Fault was caught here; fault::Gone only supplies the code shown in the message title.
    if (!found && write && exportRunning_) gone(fault::Gone);
    return found;
}

// A non-busy attach fault returns 0 and leaves app as passed (null in both callers), which reads
// as no application.
int32_t Automation::attachAnswering(std::unique_ptr<Application>& app) {
    try {
        app = backend_.attach();
    } catch (const Fault& f) {
        return f.code() == fault::Busy ? -4 : 0;
    }
    return app && !app->answers() ? -4 : 0;
}

int32_t Automation::ExcelIsBusy() {
    std::unique_ptr<Application> app;
    return attachAnswering(app);
}

int32_t Automation::CheckTarget(const std::string& book, const std::string& sheet) {
    // Codes: -1 no application, -2 no book, -3 no sheet, -4 not answering. Book sentinels are
    // tested first, so a book sentinel gives -2 whatever the sheet.
    if (book == kNoExcelFound) return -1;
    if (book == kNoBookFound || book == kNoBookSelected) return -2;
    if (sheet == kNoSheetFound || sheet == kNoSheetSelected) return -3;
    // The application that answered the probe is the one asked for the book: one attachment.
    std::unique_ptr<Application> app;
    if (attachAnswering(app) != 0) return -4;
    if (!app) return -1;
    // This runs outside policy: any fault here, Busy included, yields -2 at once.
    try {
        auto b = app->book(book);
        if (!b) return -2;
        // Only worksheets take rows: a chart sheet's name does not pass.
        return b->isWorksheet(sheet) ? 0 : -3;
    } catch (const Fault&) {
        return -2;
    }
}

std::string Automation::GetBookFullName(const std::string& book) {
    // The lists' sentinels name no book: nothing to ask the spreadsheet.
    if (book == kNoExcelFound || book == kNoBookFound || book == kNoBookSelected) return "";
    std::unique_ptr<Application> app;
    auto b = locate(app, book, false);
    if (!b) return "";
    std::string name;
    // A busy give-up or vanished book has already shown its message; the caller just gets "".
    try {
        policy([&] { name = b->fullName(); });
    } catch (const Aborted&) {
        return "";
    }
    return name;
}

std::vector<std::string> Automation::GetBookNames() {
    std::unique_ptr<Application> app;
    std::vector<std::string> names;
    // attachQuietly turns every attach fault into no application, so only a busy bookNames call is
    // retried.
    policy([&] {
        app = attachQuietly(backend_);
        if (app) names = app->bookNames();
    });
    if (!app) return {kNoExcelFound};
    if (names.empty()) return {kNoBookFound};
    // Example: open books A and B give {No Book Selected, A, B}.
    names.insert(names.begin(), kNoBookSelected);
    return names;
}

std::vector<std::string> Automation::GetSheetNames(const std::string& book) {
    std::unique_ptr<Application> app;
    auto b = locate(app, book, false);
    if (!app) return {kNoExcelFound};
    if (!b) return {kNoSheetFound};
    std::vector<std::string> names;
    policy([&] { names = b->sheetNames(); });
    if (names.empty()) return {kNoSheetFound};
    return names;
}

void Automation::checkLimits(Book& b, int32_t row, int32_t col, int32_t lastRow, int32_t lastCol) {
    int32_t maxRow = 0, maxCol = 0;
    policy([&] {
        maxRow = b.maxRow();
        maxCol = b.maxColumn();
    });
    // Example: start column 3 with 18 cells and maxColumn 16 gives badCol max(3, min(20, 17)) =
    // 17. Row 1 stays as given, so the message names the first cell past the edge.
    if (row >= 1 && col >= 1 && lastRow <= maxRow && lastCol <= maxCol) return;
    // Writing elsewhere would overwrite cells the user did not choose.
    const int32_t badCol = col < 1 || lastCol > maxCol ? std::max(col, std::min(lastCol, maxCol + 1)) : col;
    const int32_t badRow = row < 1 || lastRow > maxRow ? std::max(row, std::min(lastRow, maxRow + 1)) : row;
    prompt_.messageBox("The cell " + ColumnLetter(badCol) + vb::IntText(badRow) +
                           " lies beyond the last row or column of the sheet.\r\n\r\nPlease choose another "
                           "start cell.",
                       MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
    throw Aborted{};
}

void Automation::WriteCell(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                           const std::string& value, const std::string& format) {
    WriteRow(book, sheet, row, col, {CellText{value, format}});
}

bool Automation::WriteRow(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                          const std::vector<CellText>& cells) {
    return WriteRows(book, sheet, row, col, {cells});
}

bool Automation::WriteRows(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                           const std::vector<std::vector<CellText>>& rows) {
    // Empty input returns false without attaching. Every row is taken to be as long as the first
    // one, which is the length checkLimits uses.
    if (rows.empty() || rows.front().empty()) return false;
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return false;
    checkLimits(*b, row, col, row + static_cast<int32_t>(rows.size()) - 1,
                col + static_cast<int32_t>(rows.front().size()) - 1);
    // The Refused fault is caught inside the step so policy never rethrows it, and the
    // cell-by-cell pass below runs instead.
    bool written = false, refused = false;
    policy([&] {
        try {
            b->writeRows(sheet, row, col, rows);
            written = true;
        } catch (const Fault& f) {
            if (f.code() != fault::Refused) throw;
            refused = true;
        }
    });
    if (!refused) return written;
    // A refused cell (a protected one) keeps what it holds; the others of the block still go in.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            policy(
                [&] {
                    b->writeRows(sheet, row + static_cast<int32_t>(r), col + static_cast<int32_t>(c),
                                 {{rows[r][c]}});
                    written = true;
                },
                true);
    return written;
}

void Automation::ClearRow(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                          int32_t count) {
    // A count below 1 returns before attaching, as checkLimits would see a last column left of the
    // first.
    if (count < 1) return;
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return;
    checkLimits(*b, row, col, row, col + count - 1);
    bool refused = false;
    policy([&] {
        try {
            b->clearRow(sheet, row, col, count);
        } catch (const Fault& f) {
            if (f.code() != fault::Refused) throw;
            refused = true;
        }
    });
    if (!refused) return;
    // Cells are cleared one at a time so protected cells are skipped and the rest are still
    // emptied.
    for (int32_t c = 0; c < count; ++c)
        policy([&] { b->clearRow(sheet, row, col + c, 1); }, true);
}

void Automation::WriteColumn(const std::string& book, const std::string& sheet, int32_t row, int32_t col,
                             const std::vector<double>& values) {
    if (values.empty()) return;
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return;
    checkLimits(*b, row, col, row + static_cast<int32_t>(values.size()) - 1, col);
    policy([&] { b->writeColumn(sheet, row, col, values); });
}

void Automation::EnsureSheet(const std::string& book, const std::string& name) {
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return;
    policy([&] {
        const auto names = b->sheetNames();
        if (std::find(names.begin(), names.end(), name) == names.end()) b->addWorksheet(name);
    });
}

int32_t Automation::LastUsedColumn(const std::string& book, const std::string& sheet) {
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return 0;
    int32_t last = 0;
    policy([&] {
        // A chart sheet or a missing sheet leaves 0.
        if (b->isWorksheet(sheet)) last = b->lastUsedColumn(sheet);
    });
    return last;
}

std::string Automation::AddChart(const std::string& book, ChartSpec chart) {
    std::unique_ptr<Application> app;
    auto b = locate(app, book);
    if (!b) return "";
    bool reachable = false;
    // The data sheet must be a worksheet before any chart sheet is made; otherwise "" is returned
    // and the book is unchanged.
    policy([&] { reachable = b->isWorksheet(chart.source.sheet); });
    if (!reachable) return "";
    policy([&] {
        const auto names = b->sheetNames();
        if (chart.sheetName.empty()) {
            // Sheet names are unique whatever their letter case: a suffix finds a free one.
            const auto taken = [&](const std::string& n) {
                return std::any_of(names.begin(), names.end(),
                                   [&](const auto& s) { return sameIgnoringCase(s, n); });
            };
            std::string name = chart.title;
            // k counts up from 1, and each candidate is the title, an underscore and
            // ColumnLetter(k) with its capitals lowered by the transform.
            for (int32_t k = 1; taken(name); ++k) {
                std::string suffix = ColumnLetter(k);
                std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                               [](char c) { return c - 'A' + 'a'; });
                name = chart.title + "_" + suffix;
            }
            // chart is captured by reference, so a retry after Busy finds sheetName set and takes
            // the branch below, replacing the half-made sheet under the same name.
            chart.sheetName = name;
        } else if (std::find(names.begin(), names.end(), chart.sheetName) != names.end()) {
            // A try that was broken off made the sheet (with the chart whole or in part): made again,
            // never a second one.
            b->removeSheet(chart.sheetName);
        }
        b->addChartSheet(chart);
    });
    // The name chosen (or the one given), even if policy retried the step.
    return chart.sheetName;
}

} // namespace excel
