// The main window's exports to the spreadsheet: one exposure's row (or the rows of a group of
// light readings), all rows of the log, clearing and rewriting rows for undo and redo, and an
// exposure's waveforms with their chart. Rows go to the book and sheet chosen in the panel, from
// its start cell, which moves down one row per exposure written.
//
// Exports never nest: one asked for while another waits for a busy spreadsheet (an exposure
// arriving meanwhile, a menu click) is queued and runs when the first has ended. The automatic
// exports of an arriving exposure are always queued and run once the receive poll's tick is over,
// so neither the spreadsheet nor a message box of theirs holds the instrument's answer.
#pragma once

#include "excel/automation.h"
#include "excel/panel_view.h"
#include "model/context.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class clsData;
class clsExposure;
class clsXlFormats;

namespace excel {

// The panel's state, kept by the main window.
struct PanelState {
    int32_t& startRow;
    int32_t& startCol;
    int32_t& ChartDataColumn;
    bool& ExcelConnected;
};

class SpreadsheetExport : public ExcelHooks {
  public:
    using LogFn = std::function<clsData&()>;

    SpreadsheetExport(Automation& automation, ProgramContext& ctx, LogFn log, const clsXlFormats& formats,
                      PanelView& view, PanelState state);

    void setCurves(const CurveChoice* curves) { curves_ = curves; }
    // How queued exports get their turn: later(f) runs f once the work in progress is over (the
    // window's event loop). Unset: at once.
    void setLater(std::function<void(std::function<void()>)> later) { later_ = std::move(later); }
    Automation& automation() { return automation_; }

    // --- ExcelHooks ---
    bool ExcelConnected() const override { return state_.ExcelConnected; }
    // Writes, or with UnDo clears, the row of exposure n (1-based), or of the group of light
    // readings that ends with it.
    void DataToExcel(int32_t n, bool AskFirst = false, bool UnDo = false) override;
    void QueueDataToExcel(int32_t n) override;

    void ExportAllExposures(bool askFirst);
    // The waveforms of exposure n into "ChartData" with a chart sheet.
    void ExportChartToSheet(int32_t n);
    // The automatic waveform export of an arriving exposure n, queued like QueueDataToExcel.
    void QueueChartToSheet(int32_t n);
    // Takes the start cell from the box; false (after the message) when its text is invalid.
    bool ApplyStartCell();
    // Writes or clears one exposure's row at (row, col); the start cell does not move.
    void ExportExposureRow(clsExposure& e, int32_t col, int32_t row, bool clear);
    // The cells of an exposure's row, commas already turned into points.
    std::vector<CellText> exposureRow(const clsExposure& e) const;

    // True while an export runs (a further one is queued).
    bool exporting() const { return running_; }

    static constexpr const char* kNotReachable = "The selected Excel Book or Sheet could not be opened";
    // Rows written at once by ExportAllExposures (the progress bar moves block by block).
    static constexpr size_t kBlockRows = 50;

  private:
    using ExpRef = std::shared_ptr<clsExposure>;
    // Runs job now, or after the export in progress; queued: after the work in progress too.
    void run(std::function<void()> job, bool queued = false);
    void drain();
    // The group of light readings that ends with exposure n (or n alone).
    std::vector<std::shared_ptr<clsExposure>> groupEndingAt(int32_t n);
    // CheckTarget with its message; true when book and sheet can be written.
    bool targetReachable(const std::string& book, const std::string& sheet);
    void writeGroup(const std::vector<ExpRef>& group, bool AskFirst, bool UnDo);
    void exportAll(const std::vector<ExpRef>& all, bool askFirst);
    void exportChart(const ExpRef& e, int32_t n);
    void exportWaveforms(clsExposure& e, int32_t n, const std::string& book);
    void exportMilliamperes(clsExposure& e, int32_t n, const std::string& book);
    void showStartCell();
    static void place(clsExposure& e, int32_t col, int32_t row, int32_t lastCol);
    bool confirm(const std::string& question);
    void message(const std::string& text, int icon);

    Automation& automation_;
    ProgramContext& ctx_;
    LogFn log_;
    const clsXlFormats& formats_;
    PanelView& view_;
    PanelState state_;
    const CurveChoice* curves_ = nullptr;
    CurveChoice defaultCurves_;
    bool running_ = false;
    bool drainPending_ = false;
    std::deque<std::function<void()>> queued_;
    std::function<void(std::function<void()>)> later_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace excel
