// Writing the whole log to LibreOffice Calc: 1,000 exposures, one row each, into a headless
// office of the benchmark's own. Aim: below 5 s.
#include "excel/automation.h"
#include "excel/calc/calc_backend.h"
#include "excel/headless_office.h" // tests/excel
#include "excel/spreadsheet_export.h"
#include "model/data.h"
#include "model/xl_formats.h"
#include "platform/prompt.h"
#include "support/record_builder.h"

#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public platform::Prompt {
  public:
    platform::MsgResult messageBox(const std::string&, platform::MsgButtons, platform::MsgIcon,
                                   const std::string&) override {
        return platform::MsgResult::Ok;
    }
};

class NoWait : public excel::BusyWait {
  public:
    bool pause(int64_t) override { return true; }
};

class Panel : public excel::PanelView {
  public:
    std::string book, startCell = "A1";
    std::string strBook() override { return book; }
    std::string strSheet() override { return "Sheet1"; }
    std::string startCellBoxText() override { return startCell; }
    void setStartCellBoxText(const std::string& t) override { startCell = t; }
};

void ExportAllExposures_1000IntoCalc(benchmark::State& state) {
    HeadlessOffice office;
    excel::calc::CalcOptions o;
    o.profileUrl = office.profileUrl();
    o.probeMs = 10000;
    o.connectMs = 20000;
    excel::calc::CalcBackend calc(o);
    SilentPrompt prompt;
    NoWait wait;
    excel::Automation automation(calc, prompt, wait);
    ProgramContext ctx;
    ctx.prompt = &prompt;
    ctx.IncludeExposureNr = ctx.IncludeSerial = ctx.IncludeExposureDate = ctx.IncludeExposureSettings = true;
    clsData log(ctx);
    const std::string record = recordbuilder::readFixture("record_v600_rf.txt");
    for (int i = 0; i < 1000; ++i)
        log.ParseData(record, true, false);
    clsXlFormats formats;
    Panel panel;
    int32_t row = 1, col = 1, chartData = 1;
    bool connected = true;
    excel::SpreadsheetExport exporter(automation, ctx, [&]() -> clsData& { return log; }, formats, panel,
                                      {row, col, chartData, connected});
    if (!calc.newBook()) {
        state.SkipWithError("no book in the office");
        return;
    }
    panel.book = calc.attach()->bookNames().back();
    for (auto _ : state) {
        panel.startCell = "A1";
        exporter.ExportAllExposures(false);
    }
    if (row != 1001) state.SkipWithError("not every row was written");
    state.counters["rows"] = 1000;
}
BENCHMARK(ExportAllExposures_1000IntoCalc)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
