// Writing to LibreOffice Calc in a headless office of the benchmark's own: the whole log (1,000
// exposures, one row each; aim: below 5 s) and the row of one exposure as it arrives (the export
// that runs on the receive path; aim: well below the instrument's time between exposures).
#include "excel/automation.h"
#include "excel/calc/calc_backend.h"
#include "excel/headless_office.h" // tests/excel
#include "excel/office_jobs.h"
#include "excel/spreadsheet_export.h"
#include "model/data.h"
#include "model/xl_formats.h"
#include "platform/prompt.h"
#include "support/record_builder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Answers every message box with Ok without showing anything, so a prompt never halts a timed
// export.
class SilentPrompt : public platform::Prompt {
  public:
    platform::MsgResult messageBox(const std::string&, platform::MsgButtons, platform::MsgIcon,
                                   const std::string&) override {
        return platform::MsgResult::Ok;
    }
};

class NoWait : public excel::BusyWait {
  public:
    // Returns at once without pausing, so no waiting inside the exporter adds to the measured
    // time.
    bool pause(int64_t) override { return true; }
};

// Supplies the book, sheet and start cell that the exporter reads; setStartCellBoxText keeps what
// the exporter writes back, so the next read returns it.
class Panel : public excel::PanelView {
  public:
    std::string book, startCell = "A1";
    std::string strBook() override { return book; }
    std::string strSheet() override { return "Sheet1"; }
    std::string startCellBoxText() override { return startCell; }
    void setStartCellBoxText(const std::string& t) override { startCell = t; }
};

// An exporter writing into a new book of a headless office, with a log of n exposures.
struct CalcWorld {
    HeadlessOffice office;
    excel::calc::CalcOptions options;
    std::unique_ptr<excel::calc::CalcBackend> calc;
    SilentPrompt prompt;
    NoWait wait;
    excel::InlineJobs jobs;
    std::unique_ptr<excel::Automation> automation;
    ProgramContext ctx;
    std::unique_ptr<clsData> log;
    clsXlFormats formats;
    Panel panel;
    // The exporter's PanelState is built from these members, and the benchmarks read row
    // afterwards to count the rows written.
    int32_t row = 1, col = 1, chartData = 1;
    bool connected = true;
    std::unique_ptr<excel::SpreadsheetExport> exporter;

    explicit CalcWorld(int exposures) {
        options.profileUrl = office.profileUrl();
        options.probeMs = options.answerMs = 10000;
        options.connectMs = 20000;
        calc = std::make_unique<excel::calc::CalcBackend>(options);
        automation = std::make_unique<excel::Automation>(*calc, prompt, wait);
        ctx.prompt = &prompt;
        ctx.IncludeExposureNr = ctx.IncludeSerial = ctx.IncludeExposureDate = ctx.IncludeExposureSettings =
            true;
        log = std::make_unique<clsData>(ctx);
        const std::string record = recordbuilder::readFixture("record_v600_rf.txt");
        // Parsing the same fixture record n times gives a log of n exposures.
        for (int i = 0; i < exposures; ++i)
            log->ParseData(record, true, false);
        exporter = std::make_unique<excel::SpreadsheetExport>(
            *automation, jobs, ctx, [this]() -> clsData& { return *log; }, formats, panel,
            excel::PanelState{row, col, chartData, connected});
    }
    bool openBook() {
        // newBook gives the name of the new book; an empty name means no book was made, which the
        // benchmarks turn into a skip.
        panel.book = calc->newBook();
        return !panel.book.empty();
    }
};

void ExportAllExposures_1000IntoCalc(benchmark::State& state) {
    CalcWorld w(1000);
    if (!w.openBook()) {
        state.SkipWithError("no book in the office");
        return;
    }
    for (auto _ : state) {
        // Each run starts again at A1, so every iteration writes the same 1,000 rows over the
        // previous ones.
        w.panel.startCell = "A1";
        w.exporter->ExportAllExposures(false);
    }
    // After the last run, row points one past the 1,000th row, at 1001; any other value means that
    // rows were missing.
    if (w.row != 1001) state.SkipWithError("not every row was written");
    state.counters["rows"] = 1000;
}
// Three fixed iterations are enough, because each one writes the whole log.
BENCHMARK(ExportAllExposures_1000IntoCalc)->Unit(benchmark::kMillisecond)->Iterations(3);

void DataToExcel_OneExposureIntoCalc(benchmark::State& state) {
    CalcWorld w(1);
    if (!w.openBook()) {
        state.SkipWithError("no book in the office");
        return;
    }
    int32_t written = 0;
    for (auto _ : state) {
        // Each call appends exposure 1 as one more row, so row grows by one per iteration and must
        // end at 1 plus the count.
        w.exporter->DataToExcel(1);
        ++written;
    }
    if (w.row != 1 + written) state.SkipWithError("not every row was written");
}
BENCHMARK(DataToExcel_OneExposureIntoCalc)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
