#include "excel/spreadsheet_export.h"

#include "excel/columns.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/xl_formats.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <algorithm>

namespace excel {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

std::string stamp(const ExpStamp& s, std::string (*format)(vb::Date)) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return format(*d);
    if (const auto* t = std::get_if<std::string>(&s)) return *t; // loaded from a log file: its own text
    return "";
}

std::string numberCell(const clsExposure& e) {
    if (e.ExpSensor != sensor::Light) return vb::Format(e.ExpNumber, "0");
    if (e.ValueIndexSelect >= 1) return vb::Format(e.ValueIndexSelect, "0");
    return e.Values().Count() > 0 ? vb::Format(e.Values().Item(1)->ValueIndex, "0") : "";
}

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
    return e.crcExp != 0 && e.crcExp != e.crcCalc;
}

} // namespace

SpreadsheetExport::SpreadsheetExport(Automation& automation, ProgramContext& ctx, LogFn log,
                                     const clsXlFormats& formats, PanelView& view, PanelState state)
    : automation_(automation), ctx_(ctx), log_(std::move(log)), formats_(formats), view_(view),
      state_(state) {}

void SpreadsheetExport::message(const std::string& text, int icon) {
    if (ctx_.prompt) ctx_.prompt->messageBox(text, MsgButtons::Ok, static_cast<MsgIcon>(icon), "Mirelon");
}

bool SpreadsheetExport::confirm(const std::string& question) {
    return !ctx_.prompt || ctx_.prompt->messageBox(question, MsgButtons::OkCancel, MsgIcon::Question,
                                                   "Mirelon") == MsgResult::Ok;
}

void SpreadsheetExport::run(std::function<void()> job, bool queued) {
    queued_.push_back(std::move(job));
    if (running_) return;
    if (!queued || !later_) return drain();
    if (drainPending_) return;
    drainPending_ = true;
    later_([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        drainPending_ = false;
        drain();
    });
}

void SpreadsheetExport::drain() {
    if (running_) return;
    running_ = true;
    automation_.exportRunning(true);
    while (!queued_.empty()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        // Whatever happens inside one export ends that export only: the next ones still run.
        try {
            next();
        } catch (const Aborted&) {
            // Its message was shown; the export ends here.
        } catch (const Fault& f) {
            message("The spreadsheet reported an error (" + vb::IntText(f.code()) + "):\r\n" + f.what(),
                    static_cast<int>(MsgIcon::Exclamation));
        } catch (const std::exception& e) {
            message(std::string("The export to the spreadsheet failed:\r\n") + e.what(),
                    static_cast<int>(MsgIcon::Exclamation));
        } catch (...) {
            message("The export to the spreadsheet failed.", static_cast<int>(MsgIcon::Exclamation));
        }
        view_.setMousePointer(0);
        view_.hideProgress();
    }
    automation_.exportRunning(false);
    running_ = false;
}

bool SpreadsheetExport::ApplyStartCell() {
    const auto cell = parseStartCell(view_.startCellBoxText());
    if (!cell) {
        message(kInvalidStartCell, static_cast<int>(MsgIcon::Exclamation));
        view_.selectStartCellBox();
        return false;
    }
    state_.startCol = cell->col;
    state_.startRow = cell->row;
    return true;
}

void SpreadsheetExport::showStartCell() {
    view_.setStartCellBoxText(startCellText(state_.startCol, state_.startRow));
}

bool SpreadsheetExport::targetReachable(const std::string& book, const std::string& sheet) {
    const int32_t code = automation_.CheckTarget(book, sheet);
    if (code == 0) return true;
    // -4: the check found the spreadsheet busy; no second probe is needed to tell.
    message(code == -4 ? kBusyMessage : kNotReachable, static_cast<int>(MsgIcon::Exclamation));
    return false;
}

std::vector<CellText> SpreadsheetExport::exposureRow(const clsExposure& e) const {
    std::vector<CellText> row;
    const auto add = [&row](std::string text, std::string format = "") {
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

void SpreadsheetExport::ExportExposureRow(clsExposure& e, int32_t col, int32_t row, bool clear) {
    const auto cells = exposureRow(e);
    const std::string book = view_.strBook(), sheet = view_.strSheet();
    const int32_t last = col + static_cast<int32_t>(cells.size()) - 1;
    if (clear) {
        e.xlExist = false;
        e.xlColStart = e.xlColEnd = e.xlRowStart = e.xlRowEnd = -1;
        automation_.ClearRow(book, sheet, row, col, static_cast<int32_t>(cells.size()));
        return;
    }
    // Recorded only once the row is really there, so an undo never clears a row never written.
    if (automation_.WriteRow(book, sheet, row, col, cells)) place(e, col, row, last);
}

void SpreadsheetExport::place(clsExposure& e, int32_t col, int32_t row, int32_t lastCol) {
    e.xlExist = true;
    e.xlColStart = col;
    e.xlRowStart = e.xlRowEnd = row;
    e.xlColEnd = lastCol;
}

std::vector<SpreadsheetExport::ExpRef> SpreadsheetExport::groupEndingAt(int32_t n) {
    clsData& log = log_();
    if (n < 1 || n > log.ExpCount()) return {};
    const ExpRef last = log.Exposure(n);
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
    auto group = groupEndingAt(n);
    if (group.empty()) return;
    run([this, group, AskFirst, UnDo] { writeGroup(group, AskFirst, UnDo); });
}

void SpreadsheetExport::QueueDataToExcel(int32_t n) {
    auto group = groupEndingAt(n);
    if (group.empty()) return;
    run([this, group] { writeGroup(group, false, false); }, true);
}

void SpreadsheetExport::writeGroup(const std::vector<ExpRef>& group, bool AskFirst, bool UnDo) {
    const std::string book = view_.strBook(), sheet = view_.strSheet();
    ApplyStartCell();
    if (!targetReachable(book, sheet)) return;
    if (AskFirst && !confirm("Export exposure to excel at cell " + view_.startCellBoxText() + "\r\n" +
                             "in book: " + book + " , sheet: " + sheet))
        return;
    for (const auto& e : group) {
        if (badChecksum(*e)) continue;
        if (UnDo) {
            if (!e->xlExist) continue; // nothing of it reached the sheet
            state_.startRow -= 1;
            ExportExposureRow(*e, state_.startCol, state_.startRow, true);
        } else {
            ExportExposureRow(*e, state_.startCol, state_.startRow, false);
            state_.startRow += 1;
        }
        showStartCell();
    }
}

void SpreadsheetExport::ExportAllExposures(bool askFirst) {
    clsData& log = log_();
    if (log.ExpCount() == 0) {
        message("No exposures to export", static_cast<int>(MsgIcon::Information));
        return;
    }
    std::vector<ExpRef> all(log.data.begin(), log.data.end());
    run([this, all, askFirst] { exportAll(all, askFirst); });
}

void SpreadsheetExport::exportAll(const std::vector<ExpRef>& all, bool askFirst) {
    const std::string book = view_.strBook(), sheet = view_.strSheet();
    ApplyStartCell();
    if (!targetReachable(book, sheet)) return;
    if (askFirst && !confirm("Export all exposures to excel starting at cell " + view_.startCellBoxText() +
                             "\r\n" + "in book: " + book + " , sheet: " + sheet))
        return;
    const auto count = static_cast<int32_t>(all.size());
    if (count > 1) view_.showProgress(1, count, 1);
    view_.setMousePointer(11);
    // Rows of one length go in one block: the same cells as row by row, in far fewer calls.
    std::vector<ExpRef> block;
    std::vector<std::vector<CellText>> rows;
    int32_t done = 0;
    const auto flush = [&] {
        if (block.empty()) return;
        const bool written = automation_.WriteRows(book, sheet, state_.startRow, state_.startCol, rows);
        for (const auto& e : block) {
            if (written)
                place(*e, state_.startCol, state_.startRow,
                      state_.startCol + static_cast<int32_t>(rows[0].size()) - 1);
            state_.startRow += 1;
        }
        showStartCell();
        if (count > 1) view_.setProgress(done);
        block.clear();
        rows.clear();
    };
    for (int32_t i = 1; i <= count; ++i) {
        const ExpRef& e = all[static_cast<size_t>(i - 1)];
        if (badChecksum(*e)) continue;
        auto cells = exposureRow(*e);
        if (!rows.empty() && (cells.size() != rows[0].size() || rows.size() >= kBlockRows)) flush();
        block.push_back(e);
        rows.push_back(std::move(cells));
        done = i;
    }
    flush();
    view_.setMousePointer(0);
    view_.hideProgress();
}

void SpreadsheetExport::ExportChartToSheet(int32_t n) {
    clsData& log = log_();
    if (log.ExpCount() == 0) {
        message("No exposure data or chart to copy", static_cast<int>(MsgIcon::Exclamation));
        return;
    }
    if (n < 1 || n > log.ExpCount()) return;
    const ExpRef e = log.Exposure(n);
    run([this, e, n] { exportChart(e, n); });
}

void SpreadsheetExport::QueueChartToSheet(int32_t n) {
    clsData& log = log_();
    if (n < 1 || n > log.ExpCount()) return;
    const ExpRef e = log.Exposure(n);
    run([this, e, n] { exportChart(e, n); }, true);
}

} // namespace excel
