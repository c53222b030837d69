// What the export does when the spreadsheet is busy, goes away or refuses, and the panel's own
// rules (start cell, confirmation, checksums, undo of rows never written, queued exports).
#include "excel/columns.h"
#include "model/exposure.h"
#include "sheet_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Each test gets its own in-memory spreadsheet with a new book chosen on the panel at Sheet1 and
// two logged exposures, so Exposure(1) and Exposure(2) exist and nothing has been written yet.
class ExportPolicy : public testing::Test {
  protected:
    ExportPolicy() : w(SheetKind::Memory) {
        book = w.newBook();
        w.panel.book = book;
        w.panel.sheet = "Sheet1";
        // The records are added after the panel points at the book and sheet, so both exposures
        // are ready to export there.
        addRecords(w, {"record_v600_rf.txt", "record_v600_rf.txt"});
    }
    excel::MemorySpreadsheet& m() { return *w.memory(); }
    // A row counts as written when its column 1 on Sheet1 holds something; an undone or skipped
    // row reads as empty there.
    bool written(int32_t row) { return !w.book(book)->cell("Sheet1", row, 1).empty; }
    // Makes the next n calls of that name busy.
    void busyFor(const std::string& call, int n) {
        // The count is captured by value in a mutable lambda, so it lives in the hook: with n = 3
        // the first three calls of that name throw Busy and the fourth goes through. Any earlier
        // hook is replaced.
        m().beforeCall = [call, n](const std::string& c) mutable {
            if (c == call && n-- > 0) throw excel::Fault(excel::fault::Busy, "busy");
        };
    }

    SheetWorld w;
    std::string book;
};

// Three Busy faults give three pauses, then the same row is tried again, so row 1 is written once
// and the start row moves by exactly one, to 2.
TEST_F(ExportPolicy, busySpreadsheet_isWaitedForThenWritten) {
    busyFor("writeRow", 3);
    w.exporter->DataToExcel(1);
    EXPECT_EQ(w.wait.pauses, 3);
    EXPECT_TRUE(written(1));
    EXPECT_FALSE(written(2)) << "the row tried again is the same row";
    EXPECT_EQ(w.startRow, 2);
    EXPECT_THAT(w.prompt.texts(), IsEmpty());
}

// The office made the chart sheet, then the call was broken off before its answer came: the try
// again makes that sheet anew instead of a second one.
TEST_F(ExportPolicy, chartTriedAgainAfterABrokenOffCall_makesOneChartSheet) {
    bool first = true;
    m().beforeCall = [&](const std::string& call) {
        // Only the first addChartSheet call plays the broken-off answer; later calls run normally.
        if (call != "addChartSheet" || !first) return;
        first = false;
        excel::MemorySpreadsheet::Sheet partial;
        partial.name = "Exposure 1";
        partial.isChart = true;
        // The sheet is added before the throw, as if the office had done the work and only the
        // answer was lost.
        m().find(book)->sheets.push_back(partial);
        throw excel::Fault(excel::fault::Busy, "The office did not answer in time");
    };
    w.exporter->ExportChartToSheet(1);
    const auto charts = w.book(book)->charts();
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].sheetName, "Exposure 1");
    EXPECT_EQ(charts[0].title, "Exposure 1") << "the chart made whole";
    EXPECT_EQ(w.book(book)->cell("ChartData", 1, 2).text, "Exposure 1");
    EXPECT_EQ(w.wait.pauses, 1);
    EXPECT_THAT(w.prompt.texts(), IsEmpty());
}

TEST_F(ExportPolicy, busyWait_endsAfterThirtySecondsOrWhenCancelled) {
    // 30 s in all, whether each try answers at once or only after a second.
    struct Case {
        int64_t tryMs;
        int pauses;
    };
    // With 1000 ms tries, the clock must end at or past kBusyLimitMs but below kBusyLimitMs +
    // 1100. This bounds the overshoot to the last pause plus one try.
    for (const Case c : {Case{0, 300}, Case{1000, 27}}) {
        SheetWorld busy(SheetKind::Memory);
        busy.panel.book = busy.newBook();
        busy.panel.sheet = "Sheet1";
        addRecords(busy, {"record_v600_rf.txt"});
        // The simulated clock moves here by tryMs on each failed write, on top of whatever the
        // wait adds for its pauses.
        busy.memory()->beforeCall = [&](const std::string& call) {
            if (call != "writeRow") return;
            busy.clockMs += c.tryMs;
            throw excel::Fault(excel::fault::Busy, "busy");
        };
        busy.exporter->DataToExcel(1);
        EXPECT_EQ(busy.wait.pauses, c.pauses) << c.tryMs;
        EXPECT_GE(busy.clockMs, excel::Automation::kBusyLimitMs) << c.tryMs;
        EXPECT_LT(busy.clockMs, excel::Automation::kBusyLimitMs + 100 + c.tryMs) << c.tryMs;
        EXPECT_THAT(busy.prompt.texts(), ElementsAre(excel::kBusyMessage));
        // Giving up writes nothing, so the start row stays at 1 and only the busy message is
        // shown.
        EXPECT_EQ(busy.startRow, 1);
    }

    SheetWorld fresh(SheetKind::Memory);
    fresh.panel.book = fresh.newBook();
    fresh.panel.sheet = "Sheet1";
    addRecords(fresh, {"record_v600_rf.txt"});
    // The wait cancels after its fifth pause; the user sees the same busy message as when the time
    // runs out.
    fresh.wait.cancelAfter = 5;
    fresh.memory()->beforeCall = [](const std::string& c) {
        if (c == "writeRow") throw excel::Fault(excel::fault::Busy, "busy");
    };
    fresh.exporter->ExportAllExposures(false);
    EXPECT_EQ(fresh.wait.pauses, 5);
    EXPECT_THAT(fresh.prompt.texts(), ElementsAre(excel::kBusyMessage));
}

TEST_F(ExportPolicy, exportAskedForDuringABusyWait_runsAfterIt) {
    busyFor("writeRow", 2);
    // The first pause asks for exposure 2. The check runs on every pause, so the queued export
    // must not write while the first one still waits.
    w.wait.duringPause = [&] {
        if (w.wait.pauses == 1) w.exporter->DataToExcel(2); // an exposure arriving meanwhile
        EXPECT_FALSE(written(2)) << "nested";
    };
    w.exporter->DataToExcel(1);
    EXPECT_TRUE(written(1));
    EXPECT_TRUE(written(2));
    EXPECT_EQ(w.startRow, 3);
    // The queued export ran after the first one finished, so exposure 2 took the next row, 2, and
    // the start row ends at 3.
    EXPECT_EQ(w.log->Exposure(2)->xlRowStart, 2);
}

TEST_F(ExportPolicy, refusedCell_keepsItsContentAndTheRestOfTheRowsGoIn) {
    const auto cell = [&](int32_t row, int32_t col) { return w.book(book)->cell("Sheet1", row, col); };
    // Only row 1, column 2 refuses writes; the rest of that row and the whole of row 2 must still
    // go in.
    m().protectedCells = {{1, 2}}; // in the first row of the block of two
    w.exporter->ExportAllExposures(false);
    EXPECT_TRUE(cell(1, 2).empty);
    EXPECT_FALSE(cell(1, 1).empty);
    EXPECT_FALSE(cell(1, 3).empty);
    EXPECT_FALSE(cell(2, 2).empty) << "the other row of the block";
    EXPECT_EQ(w.startRow, 3);
    EXPECT_TRUE(w.log->Exposure(1)->xlExist);
    EXPECT_THAT(w.prompt.texts(), IsEmpty());

    // Undo clears what it may and moves the start row back as ever.
    m().protectedCells = {{2, 1}};
    // The third argument asks for an undo of exposure 2. Its protected column 1 keeps its content,
    // the rest is cleared, and the start row goes back from 3 to 2.
    w.exporter->DataToExcel(2, false, true);
    EXPECT_EQ(w.startRow, 2);
    EXPECT_FALSE(cell(2, 1).empty);
    EXPECT_TRUE(cell(2, 2).empty);

    // A write where every cell is refused writes nothing and still moves on.
    m().beforeCall = [](const std::string& c) {
        if (c == "writeRow") throw excel::Fault(excel::fault::Refused, "protected");
    };
    w.exporter->DataToExcel(1);
    EXPECT_EQ(w.startRow, 3);
    EXPECT_THAT(w.prompt.texts(), IsEmpty());
}

TEST_F(ExportPolicy, unexpectedErrorInAnExport_endsItWithAMessage_theQueueGoesOn) {
    // An exception that is not an excel::Fault still ends the export, shows its what() text, and
    // leaves the exporter free for the next call.
    m().beforeCall = [](const std::string& c) {
        if (c == "writeRow") throw std::out_of_range("strange index");
    };
    w.exporter->DataToExcel(1);
    ASSERT_EQ(w.prompt.texts().size(), 1u);
    EXPECT_THAT(w.prompt.texts()[0], testing::HasSubstr("strange index"));
    EXPECT_FALSE(w.exporter->exporting());
    EXPECT_EQ(w.startRow, 1);
    m().beforeCall = nullptr;
    w.exporter->DataToExcel(2);
    EXPECT_TRUE(written(1));
    // Because the failed export left the start row at 1, exposure 2 lands in row 1.
    EXPECT_TRUE(w.log->Exposure(2)->xlExist);
}

TEST_F(ExportPolicy, otherFaults_areReportedAndTheProgramGoesOn) {
    m().beforeCall = [](const std::string& c) {
        if (c == "writeRow") throw excel::Fault(excel::fault::Other, "strange");
    };
    w.exporter->DataToExcel(1);
    ASSERT_EQ(w.prompt.texts().size(), 1u);
    EXPECT_THAT(w.prompt.texts()[0], testing::HasSubstr("strange"));
    m().beforeCall = nullptr;
    // Exposure 1 is sent again after the fault and this time reaches row 1.
    w.exporter->DataToExcel(1);
    EXPECT_TRUE(written(1));
}

TEST_F(ExportPolicy, applicationClosedMidWay_endsTheExportOnce) {
    // The 2 records from the fixture plus these 58 make 60 rows, which go in two blocks: 1–50 and
    // 51–60.
    addRecords(w, std::vector<std::string>(58, "record_v600_rf.txt")); // 60 rows: two blocks
    int blocks = 0;
    m().beforeCall = [&](const std::string& c) {
        // The application is reported gone at the second block's write, so exactly one closed
        // message appears and only the first 50 rows count as written.
        if (c == "writeRow" && ++blocks == 2) m().running = false;
    };
    w.exporter->ExportAllExposures(false);
    EXPECT_THAT(w.prompt.texts(), ElementsAre(excel::kClosedMessage));
    EXPECT_EQ(w.startRow, 51);
    EXPECT_TRUE(w.log->Exposure(50)->xlExist);
    EXPECT_FALSE(w.log->Exposure(51)->xlExist);
}

TEST_F(ExportPolicy, undo_clearsOnlyRowsThatWereWritten) {
    w.exporter->DataToExcel(1);
    ASSERT_EQ(w.startRow, 2);
    // Undoing an exposure that never reached the sheet leaves the start row and row 1 as they
    // were.
    w.exporter->DataToExcel(2, false, true); // exposure 2 never reached the sheet
    EXPECT_EQ(w.startRow, 2);
    EXPECT_TRUE(written(1));
    w.exporter->DataToExcel(1, false, true);
    EXPECT_EQ(w.startRow, 1);
    EXPECT_FALSE(written(1));
    EXPECT_FALSE(w.log->Exposure(1)->xlExist);
    // A real undo clears the row and resets the exposure's sheet state, with -1 as its row start.
    EXPECT_EQ(w.log->Exposure(1)->xlRowStart, -1);
}

TEST_F(ExportPolicy, confirmationCancelled_writesNothing) {
    w.prompt.script({platform::MsgResult::Cancel});
    // The second argument asks for a confirmation first. Cancel stops the export before any write,
    // and the prompt text names the cell, the book and the sheet, separated by CRLF.
    w.exporter->DataToExcel(1, true);
    EXPECT_THAT(w.prompt.texts(),
                ElementsAre("Export exposure to excel at cell A1\r\nin book: " + book + " , sheet: Sheet1"));
    EXPECT_FALSE(written(1));
    EXPECT_EQ(w.startRow, 1);
}

TEST_F(ExportPolicy, damagedChecksum_isSkippedWithoutMovingTheStartCell) {
    auto e = w.log->Exposure(1);
    // A stored checksum that differs from the calculated one makes ExportAllExposures skip
    // exposure 1.
    e->crcExp = e->crcCalc + 1;
    w.exporter->ExportAllExposures(false);
    EXPECT_FALSE(written(2));
    EXPECT_TRUE(written(1)); // exposure 2 took the first row
    EXPECT_EQ(w.startRow, 2);
}

TEST_F(ExportPolicy, startCellBox_invalidTextKeepsTheCellBeyondTheSheetIsRefused) {
    w.panel.startCell = "C7";
    w.exporter->DataToExcel(1);
    // After a write the box shows the next row in the same column, so C7 becomes C8.
    EXPECT_EQ(w.panel.startCell, "C8");
    w.panel.startCell = "1A";
    w.exporter->DataToExcel(2); // the message, then the previous cell
    EXPECT_THAT(w.prompt.texts(), ElementsAre(excel::kInvalidStartCell));
    EXPECT_EQ(w.panel.selected, 1);
    // Exposure 2 went to C8, the cell kept from before the invalid text, which is row 8, column 3.
    EXPECT_TRUE(!w.book(book)->cell("Sheet1", 8, 3).empty);

    w.prompt.calls.clear();
    m().columns = 30;
    // AC is column 29. With 30 columns, a row starting there has room for only two cells, so the
    // write is refused and the start row stays at 1.
    w.panel.startCell = "AC1"; // the row would run past the last column
    w.exporter->DataToExcel(1);
    ASSERT_EQ(w.prompt.texts().size(), 1u);
    EXPECT_THAT(w.prompt.texts()[0], testing::HasSubstr("beyond the last row or column"));
    EXPECT_TRUE(w.book(book)->cell("Sheet1", 1, 29).empty);
    EXPECT_EQ(w.startRow, 1);
}

TEST_F(ExportPolicy, targetNotReachable_saysSoOrThatTheSpreadsheetIsBusy) {
    // Nope is not a sheet of the book, so the data export reports kNotReachable. The office not
    // answering then turns the chart export into the busy message, and the chart data column stays
    // at 1.
    w.panel.sheet = "Nope";
    w.exporter->DataToExcel(1);
    w.panel.sheet = "Sheet1";
    m().answering = false;
    w.exporter->ExportChartToSheet(1);
    EXPECT_THAT(w.prompt.texts(), ElementsAre(excel::SpreadsheetExport::kNotReachable, excel::kBusyMessage));
    EXPECT_EQ(w.chartDataColumn, 1);
}

TEST(WaveformExport, curvesFollowTheChartAndTheMatrix) {
    // The chart's choice of curves is fixed per case through the CurveChoice overrides.
    struct Curves : excel::CurveChoice {
        bool kv, rad, ma;
        Curves(bool k, bool r, bool m) : kv(k), rad(r), ma(m) {}
        bool DrawKvp() const override { return kv; }
        bool DrawRadiation() const override { return rad; }
        bool DrawmA() const override { return ma; }
    };
    struct Case {
        const char* record;
        Curves shown;
        std::vector<std::string> headers; // row 2 from the time column on
        std::vector<std::string> series;  // empty: the chart keeps the spreadsheet's own
        int32_t width;
    };
    const std::vector<Case> cases{
        // Just arrived, not drawn yet: its kV waveform turns out not usable (newer layout, no
        // reference kV), so radiation only.
        {"record_v600_rf.txt", {true, true, false}, {"Time ms", "Radiation %"}, {"Radiation %"}, 2},
        // An older layout has no mA column: kV alone.
        {"record_old_rf.txt", {true, false, true}, {"Time ms", "Relative kV"}, {"Relative kV"}, 2},
        // All three curves shown: the time column alone, whatever the matrix holds.
        {"record_old_rf.txt", {true, true, true}, {"Time ms"}, {}, 3},
    };
    for (const Case& c : cases) {
        SheetWorld w(SheetKind::Memory);
        const std::string book = w.newBook();
        w.panel.book = book;
        w.panel.sheet = "Sheet1";
        // The reference kV is not displayed, so it does not enter the chart.
        w.ctx.DisplayReferenceKv = false;
        addRecords(w, {c.record});
        auto e = w.log->Exposure(1);
        e->ExpSensor = sensor::RfHigh; // the older fixture names no sensor
        ASSERT_TRUE(e->kvInRange) << "fresh from decoding: the waveforms were not calculated yet";
        w.exporter->setCurves(&c.shown);
        w.exporter->ExportChartToSheet(1);
        auto b = w.book(book);
        std::vector<std::string> headers;
        // The headers are read from ChartData row 2, starting at column 2, up to the first empty
        // cell.
        for (int32_t col = 2; !b->cell("ChartData", 2, col).empty; ++col)
            headers.push_back(b->cell("ChartData", 2, col).text);
        EXPECT_EQ(headers, c.headers) << c.record;
        ASSERT_EQ(b->charts().size(), 1u);
        const auto chart = b->charts()[0];
        // The source width counts both ends, so the time column plus one curve gives 2.
        EXPECT_EQ(chart.source.lastCol - chart.source.firstCol + 1, c.width) << c.record;
        if (c.series.empty())
            EXPECT_EQ(chart.title, "") << "undecorated";
        else
            EXPECT_EQ(chart.seriesNames, c.series) << c.record;
    }
}

} // namespace
