/*
 * Writes exposures from the log into the spreadsheet, each export as one job on the office thread.
 * Every public entry point runs on the window thread, takes the exposures it needs by shared
 * pointer and posts a job. The job reads the target book, sheet and start cell on the window
 * through onWindow, checks that the target can be reached and may ask the user first. It then
 * writes rows through the automation and, back on the window, records each exposure's placement
 * and moves the start cell down. Row cells are built on the window thread from the formats and the
 * context's switches. A failure ends only its own export, with a message.
 */
#include "excel/spreadsheet_export.h"

#include "excel/columns.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/xl_formats.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <algorithm>
#include <cassert>

namespace excel {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// A date is formatted with the given function, a stored text is returned unchanged, and any other
// alternative of the variant gives an empty cell.
std::string stamp(const ExpStamp& s, std::string (*format)(vb::Date)) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return format(*d);
    if (const auto* t = std::get_if<std::string>(&s)) return *t; // loaded from a log file: its own text
    return "";
}

// A non-light exposure shows its own number. A light reading shows its selected value index when
// that is 1 or more, otherwise the ValueIndex of Values().Item(1), or nothing when it has no
// values.
std::string numberCell(const clsExposure& e) {
    if (e.ExpSensor != sensor::Light) return vb::Format(e.ExpNumber, "0");
    if (e.ValueIndexSelect >= 1) return vb::Format(e.ValueIndexSelect, "0");
    return e.Values().Count() > 0 ? vb::Format(e.Values().Item(1)->ValueIndex, "0") : "";
}

// Splits the settings text at each ";;;;". For "a;;;;b;;;;" the pieces are "a", "b" and "",
// because a trailing delimiter leaves an empty last piece. An empty text gives one empty piece, so
// there is always one more piece than delimiters.
std::vector<std::string> settingsPieces(const clsExposure& e) {
    static const std::string delimiter = ";;;;";
    const std::string text = e.SettingsStr(false, delimiter);
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t end = text.find(delimiter, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + delimiter.size();
    }
    return pieces;
}

// A declared checksum that differs from the computed one: the record is damaged.
bool badChecksum(const clsExposure& e) {
    // A zero crcExp declares no checksum, so such a record is never counted as damaged.
    return e.crcExp != 0 && e.crcExp != e.crcCalc;
}

} // namespace

SpreadsheetExport::SpreadsheetExport(Automation& automation, OfficeJobs& jobs, ProgramContext& ctx, LogFn log,
                                     const clsXlFormats& formats, PanelView& view, PanelState state)
    : automation_(automation), jobs_(jobs), ctx_(ctx), log_(std::move(log)), formats_(formats), view_(view),
      state_(state) {}

// Does nothing when the context has no prompt.
void SpreadsheetExport::message(const std::string& text, MsgIcon icon) {
    assert(jobs_.onWindowThread());
    if (ctx_.prompt) ctx_.prompt->showMessage(text, MsgButtons::Ok, icon, "Mirelon");
}

// Text and icon are copied into the closure because the window runs it later, after this call has
// returned.
void SpreadsheetExport::tell(const std::string& text, MsgIcon icon) {
    assert(jobs_.onJobThread());
    jobs_.toWindow([this, text, icon] { message(text, icon); });
}

bool SpreadsheetExport::confirm(const std::string& question) {
    assert(jobs_.onJobThread());
    // The job waits for the answer; the window and the link go on meanwhile.
    return jobs_.whenAnswered<MsgResult>([this, question](std::function<void(MsgResult)> answer) {
        // With no prompt the question counts as answered with Ok, so the export goes on unasked.
        if (!ctx_.prompt) return answer(MsgResult::Ok);
        ctx_.prompt->showMessage(question, MsgButtons::OkCancel, MsgIcon::Question, "Mirelon",
                                 std::move(answer));
    }) == MsgResult::Ok;
}

void SpreadsheetExport::post(std::function<void()> work) {
    assert(jobs_.onWindowThread());
    jobs_.post([this, work = std::move(work)] {
        // A Stopped rethrow leaves the job before the reset below, so neither it nor the window
        // cleanup runs then.
        automation_.exportRunning(true);
        // Whatever happens inside one export ends that export only: the next ones still run.
        try {
            work();
        } catch (const Stopped&) {
            throw; // the program closes: nothing more to show
        } catch (const Aborted&) {
            // Its message was shown; the export ends here.
        } catch (const Fault& f) {
            tell("The spreadsheet reported an error (" + vb::IntText(f.code()) + "):\r\n" + f.what(),
                 MsgIcon::Exclamation);
        } catch (const std::exception& e) {
            tell(std::string("The export to the spreadsheet failed:\r\n") + e.what(), MsgIcon::Exclamation);
        } catch (...) {
            tell("The export to the spreadsheet failed.", MsgIcon::Exclamation);
        }
        automation_.exportRunning(false);
        // Runs after every export that was not stopped, including those ended by an error, whose
        // own reset of the pointer and progress bar was skipped.
        jobs_.toWindow([this] {
            view_.setMousePointer(0);
            view_.hideProgress();
        });
    });
}

// Parses the box text; on failure the message is shown, the box is selected and the stored start
// cell stays as it was.
bool SpreadsheetExport::ApplyStartCell() {
    assert(jobs_.onWindowThread());
    const auto cell = parseStartCell(view_.startCellBoxText());
    if (!cell) {
        message(kInvalidStartCell, MsgIcon::Exclamation);
        view_.selectStartCellBox();
        return false;
    }
    state_.startCol = cell->col;
    state_.startRow = cell->row;
    return true;
}

void SpreadsheetExport::showStartCell() {
    assert(jobs_.onWindowThread());
    view_.setStartCellBoxText(startCellText(state_.startCol, state_.startRow));
}

SpreadsheetExport::Target SpreadsheetExport::target(bool applyStartCell,
                                                    const std::optional<Destination>& to) {
    assert(jobs_.onWindowThread());
    // A given destination overrides the panel's selection, which is otherwise read now, when the
    // job's turn comes.
    Target t = to ? Target{to->book, to->sheet, ""} : Target{view_.strBook(), view_.strSheet(), ""};
    if (applyStartCell) {
        ApplyStartCell(); // an invalid text is told; the export goes on from the cell before
        // The box text as typed is used for the confirmation, even when it did not parse.
        t.cell = view_.startCellBoxText();
    }
    return t;
}

bool SpreadsheetExport::targetReachable(const std::string& book, const std::string& sheet) {
    assert(jobs_.onJobThread());
    // Code 0 means the book and sheet can be written; any other code ends the export with a
    // message.
    const int32_t code = automation_.CheckTarget(book, sheet);
    if (code == 0) return true;
    // -4: the check found the spreadsheet busy; no second probe is needed to tell.
    tell(code == -4 ? kBusyMessage : kNotReachable, MsgIcon::Exclamation);
    return false;
}

// Cells in order: the formats' strings, number, serials, date, time, the settings pieces, the
// comment, the error text, one empty separator cell, then the extras.
std::vector<CellText> SpreadsheetExport::exposureRow(const clsExposure& e) const {
    std::vector<CellText> row;
    const auto add = [&row](std::string text, std::string format = "") {
        // Every cell, including the formatted ones, gets its commas turned into points.
        std::replace(text.begin(), text.end(), ',', '.');
        row.push_back({std::move(text), std::move(format)});
    };
    for (const auto& cell : formats_.XlStrings(e))
        add(cell->StringValue, cell->Format);
    // A group that is switched off keeps its cells, empty, so later columns never move.
    add(ctx_.IncludeExposureNr ? numberCell(e) : "");
    add(ctx_.IncludeSerial ? vb::IntText(e.ExpTavoSerial) + " / " + vb::IntText(e.ExpEdSerial) : "");
    add(ctx_.IncludeExposureDate ? stamp(e.ExpDate, vb::ShortDateText) : "");
    add(ctx_.IncludeExposureDate ? stamp(e.ExpTime, vb::LongTimeText) : "");
    for (auto& piece : settingsPieces(e))
        add(ctx_.IncludeExposureSettings ? piece : "");
    add(e.ExpComment);
    add(e.error() ? "Error: " + e.ErrorString() : "");
    add("");
    clsStrings extras;
    formats_.XlStringsAddExtras(e, extras);
    for (const auto& cell : extras)
        add(cell->StringValue, cell->Format);
    return row;
}

// A placement always spans one row, from col to lastCol.
void SpreadsheetExport::place(clsExposure& e, int32_t col, int32_t row, int32_t lastCol) {
    e.xlExist = true;
    e.xlColStart = col;
    e.xlRowStart = e.xlRowEnd = row;
    e.xlColEnd = lastCol;
}

void SpreadsheetExport::unplace(clsExposure& e) {
    e.xlExist = false;
    // -1 in every bound marks an exposure that has no cells on the sheet.
    e.xlColStart = e.xlColEnd = e.xlRowStart = e.xlRowEnd = -1;
}

std::vector<SpreadsheetExport::ExpRef> SpreadsheetExport::groupEndingAt(int32_t n) {
    clsData& log = log_();
    // An out-of-range n gives an empty group, and the callers then post nothing.
    if (n < 1 || n > log.ExpCount()) return {};
    const ExpRef last = log.Exposure(n);
    // Example: exposure 10 is a light reading with ValueIndexSelect 3, so k is 3 and the group is
    // exposures 8, 9 and 10. For n 2 the same k would start at 0, and the check below keeps only 1
    // and 2.
    const int32_t k =
        last->ExpSensor == sensor::Light && last->ValueIndexSelect >= 1 ? last->ValueIndexSelect : 1;
    // The exposures themselves, not their indexes: a queued export must find the same ones even
    // when the log has changed meanwhile (an undo, or a repeated record replacing its first copy).
    std::vector<ExpRef> group;
    for (int32_t i = n - k + 1; i <= n; ++i)
        if (i >= 1) group.push_back(log.Exposure(i));
    return group;
}

void SpreadsheetExport::DataToExcel(int32_t n, bool AskFirst, bool UnDo) {
    assert(jobs_.onWindowThread());
    auto group = groupEndingAt(n);
    if (group.empty()) return;
    post([this, group, AskFirst, UnDo] { writeGroup(group, AskFirst, UnDo, std::nullopt); });
}

void SpreadsheetExport::DataToExcel(int32_t n, bool AskFirst, const std::optional<Destination>& to) {
    assert(jobs_.onWindowThread());
    auto group = groupEndingAt(n);
    if (group.empty()) return;
    post([this, group, AskFirst, to] { writeGroup(group, AskFirst, false, to); });
}

void SpreadsheetExport::writeGroup(const std::vector<ExpRef>& group, bool AskFirst, bool UnDo,
                                   const std::optional<Destination>& to) {
    assert(jobs_.onJobThread());
    // The target is fixed once per job; a selection changed during the job affects only later
    // jobs.
    const Target t = jobs_.onWindow([this, &to] { return target(true, to); });
    if (!targetReachable(t.book, t.sheet)) return;
    if (AskFirst && !confirm("Export exposure to excel at cell " + t.cell + "\r\n" + "in book: " + t.book +
                             " , sheet: " + t.sheet))
        return;
    struct Row {
        int32_t row, col;
        std::vector<CellText> cells;
    };
    for (const auto& e : group) {
        // Undo clears the row just above the start cell and moves the start cell back over it.
        const auto row = jobs_.onWindow([&]() -> std::optional<Row> {
            // A damaged record is neither written nor cleared.
            if (badChecksum(*e)) return std::nullopt;
            if (UnDo) {
                if (!e->xlExist) return std::nullopt; // nothing of it reached the sheet
                // Example: a start row of 12 becomes 11, and row 11 from the start column is
                // cleared for as many cells as the exposure's row has now.
                state_.startRow -= 1;
                unplace(*e);
                showStartCell();
            }
            return Row{state_.startRow, state_.startCol, exposureRow(*e)};
        });
        if (!row) continue;
        const auto count = static_cast<int32_t>(row->cells.size());
        if (UnDo) {
            // Whether the clear succeeded is not checked; the placement was already removed on the
            // window.
            automation_.ClearRow(t.book, t.sheet, row->row, row->col, count);
            continue;
        }
        // The write runs on the jobs' thread, outside onWindow, so the window stays free while the
        // spreadsheet works.
        const bool written = automation_.WriteRow(t.book, t.sheet, row->row, row->col, row->cells);
        jobs_.onWindow([&] {
            // Recorded only once the row is really there, so an undo never clears a row never written.
            if (written) place(*e, row->col, row->row, row->col + count - 1);
            // A start cell the user applied meanwhile stays.
            if (state_.startRow == row->row && state_.startCol == row->col) {
                state_.startRow += 1;
                showStartCell();
            }
        });
    }
}

void SpreadsheetExport::ExportAllExposures(bool askFirst, std::optional<Destination> to) {
    assert(jobs_.onWindowThread());
    clsData& log = log_();
    if (log.ExpCount() == 0) {
        message("No exposures to export", MsgIcon::Information);
        return;
    }
    std::vector<ExpRef> all(log.data.begin(), log.data.end());
    post([this, all, askFirst, to] { exportAll(all, askFirst, to); });
}

void SpreadsheetExport::exportAll(const std::vector<ExpRef>& all, bool askFirst,
                                  const std::optional<Destination>& to) {
    assert(jobs_.onJobThread());
    const Target t = jobs_.onWindow([this, &to] { return target(true, to); });
    if (!targetReachable(t.book, t.sheet)) return;
    if (askFirst && !confirm("Export all exposures to excel starting at cell " + t.cell + "\r\n" +
                             "in book: " + t.book + " , sheet: " + t.sheet))
        return;
    const auto count = static_cast<int32_t>(all.size());
    jobs_.onWindow([&] {
        // A single exposure shows no progress bar, only the hourglass.
        if (count > 1) view_.showProgress(1, count, 1);
        view_.setMousePointer(11);
    });
    // Rows of one length go in one block: the same cells as row by row, in far fewer calls.
    struct Block {
        std::vector<ExpRef> exposures;
        std::vector<std::vector<CellText>> rows;
        int32_t row = 0, col = 0, done = 0;
    };
    size_t next = 0;
    for (;;) {
        const Block b = jobs_.onWindow([&] {
            Block block;
            // The exposure that ends a block is not consumed, because next is not advanced on
            // break, so it starts the next block. Example: 120 rows of one width go as blocks of
            // 50, 50 and 20, with progress at 50, 100 and 120.
            for (; next < all.size(); ++next) {
                const ExpRef& e = all[next];
                if (badChecksum(*e)) continue;
                auto cells = exposureRow(*e);
                if (!block.rows.empty() &&
                    (cells.size() != block.rows[0].size() || block.rows.size() >= kBlockRows))
                    break;
                block.exposures.push_back(e);
                block.rows.push_back(std::move(cells));
                // done counts the log positions passed so far, damaged records included, so the
                // bar reaches count only when the last record is kept.
                block.done = static_cast<int32_t>(next) + 1;
            }
            // The start cell is read at each block, so a start cell the user applied between
            // blocks is used for the next one.
            block.row = state_.startRow;
            block.col = state_.startCol;
            return block;
        });
        // An empty block means every remaining record was damaged or none remained.
        if (b.rows.empty()) break;
        const bool written = automation_.WriteRows(t.book, t.sheet, b.row, b.col, b.rows);
        jobs_.onWindow([&] {
            // Every row in a block has the width of its first row, so one last column serves them
            // all.
            const auto last = b.col + static_cast<int32_t>(b.rows[0].size()) - 1;
            for (size_t i = 0; i < b.exposures.size(); ++i)
                if (written) place(*b.exposures[i], b.col, b.row + static_cast<int32_t>(i), last);
            if (state_.startRow == b.row && state_.startCol == b.col) {
                state_.startRow += static_cast<int32_t>(b.rows.size());
                showStartCell();
            }
            if (count > 1) view_.setProgress(b.done);
        });
    }
    // Reached only when no block threw; otherwise the reset after the job in post covers it.
    jobs_.onWindow([this] {
        view_.setMousePointer(0);
        view_.hideProgress();
    });
}

// An empty log is reported here, while QueueChartToSheet ignores an out-of-range n silently.
void SpreadsheetExport::ExportChartToSheet(int32_t n, std::optional<Destination> to) {
    assert(jobs_.onWindowThread());
    clsData& log = log_();
    if (log.ExpCount() == 0) {
        message("No exposure data or chart to copy", MsgIcon::Exclamation);
        return;
    }
    QueueChartToSheet(n, std::move(to));
}

void SpreadsheetExport::QueueChartToSheet(int32_t n, std::optional<Destination> to) {
    assert(jobs_.onWindowThread());
    clsData& log = log_();
    if (n < 1 || n > log.ExpCount()) return;
    // The exposure is taken by pointer now, so the job finds the same one even if the log changes
    // before its turn.
    const ExpRef e = log.Exposure(n);
    post([this, e, n, to] { exportChart(e, n, to); });
}

} // namespace excel
