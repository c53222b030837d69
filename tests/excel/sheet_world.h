// The two spreadsheets the export's contract is checked against: the in-memory one and
// LibreOffice Calc in a headless office of the test's own. Each test gets a fresh world.
#pragma once

#include "excel/automation.h"
#include "excel/memory_sheets.h"
#include "excel/office_jobs.h"
#include "excel/spreadsheet_export.h"
#include "headless_office.h"
#include "model/context.h"
#include "model/data.h"
#include "model/xl_formats.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

enum class SheetKind { Memory, Calc };

inline std::string kindName(const testing::TestParamInfo<SheetKind>& info) {
    return info.param == SheetKind::Memory ? "Memory" : "Calc";
}

// Busy waits that count their steps and move a test clock (when given one) by their 100 ms;
// cancels after cancelAfter steps.
class CountingWait : public excel::BusyWait {
  public:
    int pauses = 0;
    int cancelAfter = -1;
    int64_t* clockMs = nullptr;
    std::function<void()> duringPause;
    bool pause(int64_t) override {
        ++pauses;
        if (clockMs) *clockMs += 100;
        if (duringPause) duringPause();
        return cancelAfter < 0 || pauses < cancelAfter;
    }
};

// The panel's controls as plain members.
class TestPanel : public excel::PanelView {
  public:
    std::string book, sheet, startCell = "A1";
    int selected = 0;
    std::vector<int32_t> progress;
    std::function<void(int32_t)> onProgress;
    bool highBand = false;
    std::string strBook() override { return book; }
    std::string strSheet() override { return sheet; }
    std::string startCellBoxText() override { return startCell; }
    void setStartCellBoxText(const std::string& text) override { startCell = text; }
    void selectStartCellBox() override { ++selected; }
    void setProgress(int32_t v) override {
        progress.push_back(v);
        if (onProgress) onProgress(v);
    }
    bool highBandwidth() override { return highBand; }
};

class SheetWorld {
  public:
    explicit SheetWorld(SheetKind kind);

    excel::Backend& backend() { return *backend_; }
    excel::MemorySpreadsheet* memory() { return memory_; }
    HeadlessOffice* office() { return office_.get(); }

    // A new book ("Untitled n": Sheet2, Sheet1); its name.
    std::string newBook();
    // The book saved to a file of the test's folder and opened again: what a user would find.
    std::unique_ptr<excel::Book> savedCopy(const std::string& book);
    std::unique_ptr<excel::Book> book(const std::string& name);

    TempDir dir;
    ScriptedPrompt prompt;
    CountingWait wait;
    TestPanel panel;
    ProgramContext ctx;
    clsXlFormats formats;
    std::unique_ptr<clsData> log;
    int32_t startRow = 1, startCol = 1, chartDataColumn = 1;
    // The export's clock: only the busy waits (and a test) move it.
    int64_t clockMs = 0;
    bool connected = true;
    // The export's jobs run at once, on the test's thread.
    excel::InlineJobs jobs;
    std::unique_ptr<excel::WindowPrompt> officePrompt;
    std::unique_ptr<excel::Automation> automation;
    std::unique_ptr<excel::SpreadsheetExport> exporter;

  private:
    std::unique_ptr<HeadlessOffice> office_;
    std::unique_ptr<excel::Backend> backend_;
    excel::MemorySpreadsheet* memory_ = nullptr;
};

// Adds the records to the world's log, as received ones.
void addRecords(SheetWorld& w, const std::vector<std::string>& fixtureNames);
