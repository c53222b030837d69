// The main window's exports to the spreadsheet: one exposure's row (or the rows of a group of
// light readings), all rows of the log, clearing and rewriting rows for undo and redo, and an
// exposure's waveforms with their chart. Rows go to the book and sheet chosen in the panel, from
// its start cell, which moves down one row per exposure written.
//
// Each export is one job on the office's thread (see OfficeJobs), after the jobs handed over
// before it: the window hands it over and goes on, and so does the receive poll, whose automatic
// exports of arriving exposures are handed over once the exposure has been answered. A job reads
// the panel, the log and the settings on the window's thread when its turn comes, and sets the
// start cell and the exposures' placement there as its rows are written; its messages appear
// there without being waited for.
//
// Threads: the public members run on the window's thread; the members marked for the jobs' thread
// run inside those jobs, and what they do on the window they hand there (onWindow, toWindow). The
// references to the window's state (the context, the log, the formats, the panel and its state)
// are used on the window's thread only. The program keeps the export where the jobs' thread keeps
// it (OfficeThread::keep), so a job never finds it gone.
#pragma once

#include "excel/automation.h"
#include "excel/office_jobs.h"
#include "excel/panel_view.h"
#include "model/context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class clsData;
class clsExposure;
class clsXlFormats;

namespace excel {

// The book and sheet a user's export goes to: those the panel showed when he asked for it.
struct Destination {
    std::string book, sheet;
};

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

    // automation is used on the jobs' thread; everything else given here on the window's.
    SpreadsheetExport(Automation& automation, OfficeJobs& jobs, ProgramContext& ctx, LogFn log,
                      const clsXlFormats& formats, PanelView& view, PanelState state);

    void setCurves(const CurveChoice* curves) { curves_ = curves; }
    Automation& automation() { return automation_; }

    // --- ExcelHooks ---
    bool ExcelConnected() const override { return state_.ExcelConnected; }
    // Writes, or with UnDo clears, the row of exposure n (1-based), or of the group of light
    // readings that ends with it.
    // These go to the book and sheet the panel shows when their turn comes; the user's exports
    // carry the ones he chose (to), when his press saw a book and sheet to carry.
    void DataToExcel(int32_t n, bool AskFirst = false, bool UnDo = false) override;
    void DataToExcel(int32_t n, bool AskFirst, const std::optional<Destination>& to);
    void QueueDataToExcel(int32_t n) override { DataToExcel(n); }

    void ExportAllExposures(bool askFirst, std::optional<Destination> to = std::nullopt);
    // The waveforms of exposure n into "ChartData" with a chart sheet.
    void ExportChartToSheet(int32_t n, std::optional<Destination> to = std::nullopt);
    // The automatic waveform export of an arriving exposure n.
    void QueueChartToSheet(int32_t n, std::optional<Destination> to = std::nullopt);
    // Takes the start cell from the box; false (after the message) when its text is invalid.
    bool ApplyStartCell();
    // The cells of an exposure's row, commas already turned into points.
    std::vector<CellText> exposureRow(const clsExposure& e) const;

    // True while an export (or other office work) waits or runs.
    bool exporting() const { return !jobs_.idle(); }

    static constexpr const char* kNotReachable = "The selected Excel Book or Sheet could not be opened";
    // Rows written at once by ExportAllExposures (the progress bar moves block by block).
    static constexpr size_t kBlockRows = 50;

  private:
    using ExpRef = std::shared_ptr<clsExposure>;
    // The panel's book and sheet (and start cell) as a job found them when its turn came.
    struct Target {
        std::string book, sheet, cell;
    };
    // One exposure's waveforms, worked out on the window: the curves in block order after the time
    // column, with their values, and the chart over them (its source still open).
    struct WaveBlock {
        std::vector<std::pair<std::string, std::vector<double>>> curves;
        std::vector<double> times;
        int32_t width = 2;
        ChartSpec chart;
        int32_t step = 3; // how far the ChartData column moves on after the block
    };

    // Hands an export over to the jobs' thread; what goes wrong inside it ends it with a message.
    void post(std::function<void()> work);
    // The group of light readings that ends with exposure n (or n alone).
    std::vector<std::shared_ptr<clsExposure>> groupEndingAt(int32_t n);

    // --- on the jobs' thread ---
    // CheckTarget with its message; true when book and sheet can be written.
    bool targetReachable(const std::string& book, const std::string& sheet);
    void writeGroup(const std::vector<ExpRef>& group, bool AskFirst, bool UnDo,
                    const std::optional<Destination>& to);
    void exportAll(const std::vector<ExpRef>& all, bool askFirst, const std::optional<Destination>& to);
    void exportChart(const ExpRef& e, int32_t n, const std::optional<Destination>& to);
    void writeWaveBlock(const WaveBlock& b, const std::string& book);
    bool confirm(const std::string& question);
    void tell(const std::string& text, platform::MsgIcon icon);

    // --- on the window ---
    // The panel's book and sheet, or those of to.
    Target target(bool applyStartCell, const std::optional<Destination>& to);
    std::optional<WaveBlock> waveBlock(clsExposure& e, int32_t n);
    void showStartCell();
    void message(const std::string& text, platform::MsgIcon icon);
    static void place(clsExposure& e, int32_t col, int32_t row, int32_t lastCol);
    static void unplace(clsExposure& e);

    Automation& automation_;
    OfficeJobs& jobs_;
    ProgramContext& ctx_;
    LogFn log_;
    const clsXlFormats& formats_;
    PanelView& view_;
    PanelState state_;
    const CurveChoice* curves_ = nullptr;
    CurveChoice defaultCurves_;
};

} // namespace excel
