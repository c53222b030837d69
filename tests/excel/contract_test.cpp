// One contract, two spreadsheets: every case runs against the in-memory spreadsheet and against
// LibreOffice Calc in a headless office, and reads its result back from the saved book.
#include "excel/calc/calc_backend.h"
#include "excel/calc/office_pipe.h"
#include "model/exposure.h"
#include "model/xl_formats.h"
#include "platform/numbers.h"
#include "sheet_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

using testing::ElementsAre;

namespace {

class SheetContract : public testing::TestWithParam<SheetKind> {
  protected:
    void SetUp() override { w = std::make_unique<SheetWorld>(GetParam()); }
    excel::Automation& a() { return *w->automation; }
    std::unique_ptr<SheetWorld> w;
};

INSTANTIATE_TEST_SUITE_P(Spreadsheets, SheetContract, testing::Values(SheetKind::Memory, SheetKind::Calc),
                         kindName);

TEST_P(SheetContract, runningWithoutBook_probeSaysBusyAndListSaysNoBook) {
    EXPECT_EQ(a().ExcelIsBusy(), -4); // no window to answer from
    EXPECT_THAT(a().GetBookNames(), ElementsAre("No Book Found"));
    EXPECT_EQ(a().CheckTarget("Untitled 1", "Sheet1"), -4);
}

TEST_P(SheetContract, booksSheetsAndTargetChecks) {
    const std::string book = w->newBook();
    EXPECT_EQ(a().ExcelIsBusy(), 0);
    EXPECT_THAT(a().GetBookNames(), ElementsAre("No Book Selected", book));
    EXPECT_EQ(a().GetBookFullName(book), book); // never saved: its name
    EXPECT_EQ(a().GetBookFullName("Nothing.ods"), "");

    a().EnsureSheet(book, "ChartData");
    a().WriteCell(book, "ChartData", 1, 1, "kept", "");
    a().EnsureSheet(book, "ChartData"); // once: the second call changes nothing
    excel::ChartSpec chart;
    chart.title = "Exposure 1";
    chart.source = {"ChartData", 1, 1, 2, 2};
    EXPECT_EQ(a().AddChart(book, chart), "Exposure 1");
    EXPECT_THAT(a().GetSheetNames(book), ElementsAre("Sheet2", "Sheet1", "ChartData", "Exposure 1"));
    EXPECT_EQ(w->book(book)->cell("ChartData", 1, 1).text, "kept");

    struct Case {
        std::string book, sheet;
        int32_t code;
    };
    for (const Case& c :
         {Case{book, "Sheet1", 0}, Case{book, "ChartData", 0}, Case{book, "Exposure 1", -3},
          Case{book, "Nope", -3}, Case{book, "No Sheet Selected", -3}, Case{book, "No Sheet Found", -3},
          Case{"Nope.ods", "Sheet1", -2}, Case{"No Book Selected", "Sheet1", -2},
          Case{"No Book Found", "Sheet1", -2}, Case{"No Excel Found", "Sheet1", -1}})
        EXPECT_EQ(a().CheckTarget(c.book, c.sheet), c.code) << c.book << " / " << c.sheet;
    EXPECT_THAT(a().GetSheetNames("Nope.ods"), ElementsAre("No Sheet Found"));

    // A chart's sheet name is free among all sheets, worksheets too, whatever their letter case.
    a().EnsureSheet(book, "Exposure 2");
    chart.title = "exposure 2";
    EXPECT_EQ(a().AddChart(book, chart), "exposure 2_a");
}

TEST_P(SheetContract, cellsColumnsFormatsAndTexts) {
    const std::string book = w->newBook();
    a().WriteCell(book, "Sheet1", 8, 2, "marker", "");
    a().WriteColumn(book, "Sheet1", 3, 2, {1.5, 2, 3, 4, 5.25});
    a().WriteCell(book, "Sheet1", 1, 1, "1.5", "0.00");
    a().WriteCell(book, "Sheet1", 1, 1, "2.25", ""); // an empty format keeps the cell's format
    const std::vector<std::pair<std::string, bool>> texts{
        {"=1+1", false},
        {"+SUM(A1)", false},
        {"-check", false},
        {"@home", false},
        {"12abc", false},
        {"-1.5", true},
        {"2E3", true},
        {"1.5.1", false},
        {"+1+2", false},
        {"@SUM(1;2)", false},
        {"=HYPERLINK(\"http://example.org\";\"x\")", false}};
    for (size_t i = 0; i < texts.size(); ++i)
        a().WriteCell(book, "Sheet1", 20, static_cast<int32_t>(i) + 1, texts[i].first, "");

    auto saved = w->savedCopy(book);
    for (int32_t row = 3; row <= 7; ++row)
        EXPECT_TRUE(saved->cell("Sheet1", row, 2).isNumber) << row;
    EXPECT_EQ(saved->cell("Sheet1", 7, 2).number, 5.25);
    EXPECT_EQ(saved->cell("Sheet1", 8, 2).text, "marker");
    EXPECT_TRUE(saved->cell("Sheet1", 2, 2).empty);
    const auto a1 = saved->cell("Sheet1", 1, 1);
    EXPECT_EQ(a1.number, 2.25);
    EXPECT_EQ(a1.format, "0.00");
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto c = saved->cell("Sheet1", 20, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(c.isNumber, texts[i].second) << texts[i].first;
        if (!texts[i].second) {
            EXPECT_EQ(c.text, texts[i].first); // as typed, never a formula's result
        }
    }
}

TEST_P(SheetContract, exposureRow_includeSettingsKeepColumnsAndCommasBecomePoints) {
    const std::string book = w->newBook();
    w->panel.book = book;
    w->panel.sheet = "Sheet1";
    addRecords(*w, {"record_v600_rf.txt"});
    auto e = w->log->Exposure(1);
    e->ExpComment = "left, right";
    const int32_t values = w->formats.XlStrings(*e).Count();
    const size_t cells = w->exporter->exposureRow(*e).size();

    w->exporter->DataToExcel(1); // every Include setting off
    w->ctx.IncludeExposureNr = w->ctx.IncludeSerial = w->ctx.IncludeExposureDate =
        w->ctx.IncludeExposureSettings = true;
    EXPECT_EQ(w->exporter->exposureRow(*e).size(), cells);
    w->exporter->DataToExcel(1);
    EXPECT_EQ(w->panel.startCell, "A3");
    EXPECT_EQ(w->startRow, 3);
    EXPECT_TRUE(e->xlExist);
    EXPECT_EQ(e->xlRowStart, 2);
    EXPECT_EQ(e->xlColEnd, static_cast<int32_t>(cells));

    auto saved = w->savedCopy(book);
    const int32_t nr = values + 1, serial = values + 2, date = values + 3, time = values + 4,
                  settings = values + 5;
    for (int32_t col : {nr, serial, date, time, settings})
        EXPECT_TRUE(saved->cell("Sheet1", 1, col).empty) << col;
    EXPECT_TRUE(saved->cell("Sheet1", 2, nr).isNumber);
    EXPECT_EQ(saved->cell("Sheet1", 2, nr).number, e->ExpNumber);
    EXPECT_EQ(saved->cell("Sheet1", 2, serial).text,
              vb::IntText(e->ExpTavoSerial) + " / " + vb::IntText(e->ExpEdSerial));
    EXPECT_FALSE(saved->cell("Sheet1", 2, date).empty);
    EXPECT_FALSE(saved->cell("Sheet1", 2, time).empty);
    EXPECT_EQ(saved->cell("Sheet1", 2, settings).text.rfind("Sensor:", 0), 0u);
    // The comment sits at the same column in both rows, its comma now a point.
    bool found = false;
    for (int32_t col = settings; col <= static_cast<int32_t>(cells); ++col)
        if (saved->cell("Sheet1", 1, col).text == "left. right") {
            found = true;
            EXPECT_EQ(saved->cell("Sheet1", 2, col).text, "left. right");
        }
    EXPECT_TRUE(found);
    // The first value cell is a number, whatever the user's decimal separator made of it.
    EXPECT_TRUE(saved->cell("Sheet1", 1, 1).isNumber);
}

TEST_P(SheetContract, decimalCommaValuesArriveAsNumbers) {
    vb::setDecimalSeparator(',');
    const std::string book = w->newBook();
    w->panel.book = book;
    w->panel.sheet = "Sheet1";
    addRecords(*w, {"record_v600_rf.txt"});
    w->exporter->DataToExcel(1);
    auto saved = w->savedCopy(book);
    vb::setDecimalSeparator('.');
    const auto first = w->exporter->exposureRow(*w->log->Exposure(1)).front();
    EXPECT_TRUE(saved->cell("Sheet1", 1, 1).isNumber) << first.text;
}

TEST_P(SheetContract, lightGroupOfThree_rowsAndTheirUndo) {
    const std::string book = w->newBook();
    w->panel.book = book;
    w->panel.sheet = "Sheet1";
    w->panel.startCell = "B5";
    addRecords(*w, {"record_v600_light.txt"});
    ASSERT_EQ(w->log->ExpCount(), 3);
    ASSERT_EQ(w->log->Exposure(3)->ValueIndexSelect, 3);

    w->exporter->DataToExcel(3);
    EXPECT_EQ(w->panel.startCell, "B8");
    {
        auto saved = w->savedCopy(book);
        for (int32_t row = 5; row <= 7; ++row)
            EXPECT_FALSE(saved->cell("Sheet1", row, 2).empty) << row;
        EXPECT_TRUE(saved->cell("Sheet1", 8, 2).empty);
        EXPECT_TRUE(saved->cell("Sheet1", 4, 2).empty);
    }

    w->exporter->DataToExcel(3, false, true); // the spreadsheet side of its undo
    EXPECT_EQ(w->panel.startCell, "B5");
    auto book2 = w->book(book);
    for (int32_t row = 5; row <= 7; ++row)
        EXPECT_TRUE(book2->cell("Sheet1", row, 2).empty) << row;
}

TEST_P(SheetContract, chartDataBlocksAndChartSheets) {
    const std::string book = w->newBook();
    w->panel.book = book;
    w->panel.sheet = "Sheet1";
    w->ctx.DisplayReferenceKv = true; // the kV curve is usable
    addRecords(*w, {"record_v600_rf.txt", "record_v600_mas.txt"});
    auto rf = w->log->Exposure(1);
    ASSERT_TRUE(rf->IsV123());

    w->exporter->ExportChartToSheet(1);
    EXPECT_EQ(w->chartDataColumn, 5);
    w->exporter->ExportChartToSheet(1); // the same exposure again: "_a"
    w->exporter->ExportChartToSheet(2); // the mAs probe: two columns
    EXPECT_EQ(w->chartDataColumn, 12);
    w->chartDataColumn = 1; // as after a restart: the sheet says where the next block goes
    w->exporter->ExportChartToSheet(2);
    EXPECT_THAT(w->prompt.texts(), testing::IsEmpty());

    auto saved = w->savedCopy(book);
    const auto text = [&](int32_t row, int32_t col) { return saved->cell("ChartData", row, col).text; };
    EXPECT_EQ(text(1, 2), "Exposure 1");
    EXPECT_EQ(text(2, 2), "Time ms");
    EXPECT_EQ(text(2, 3), "kV");
    EXPECT_EQ(text(2, 4), "Radiation %");
    EXPECT_EQ(text(1, 6), "Exposure 1_a"); // next block in F
    EXPECT_EQ(text(1, 10), "Exposure 2");  // the mAs block in J..K
    EXPECT_EQ(text(2, 10), "Time ms");
    EXPECT_EQ(text(2, 11), "mA");
    EXPECT_EQ(text(1, 13), "Exposure 2_a"); // after the restart: one column after the last block
    EXPECT_TRUE(saved->cell("ChartData", 1, 12).empty);

    const double x0 = rf->ExpTrigDelay + rf->ExpkVpDelay;
    EXPECT_DOUBLE_EQ(saved->cell("ChartData", 3, 2).number, std::round(x0 * 100) / 100);
    EXPECT_DOUBLE_EQ(saved->cell("ChartData", 4, 2).number, std::round((x0 + 1.0 / 9) * 100) / 100);

    const auto charts = saved->charts();
    ASSERT_EQ(charts.size(), 4u);
    int32_t lastRow = 3;
    while (!saved->cell("ChartData", lastRow + 1, 2).empty)
        ++lastRow;
    const excel::ChartInfo& c = charts[0];
    EXPECT_EQ(c.sheetName, "Exposure 1");
    EXPECT_TRUE(c.scatterLines);
    EXPECT_EQ(c.source, (excel::CellRange{"ChartData", 3, 2, lastRow, 4})); // ends at the last data row
    EXPECT_EQ(c.title, "Exposure 1");
    EXPECT_THAT(c.seriesNames, ElementsAre("kV", "Radiation %"));
    EXPECT_THAT(c.seriesSecondary, ElementsAre(false, true));
    EXPECT_EQ(c.timeAxisTitle, "Time ms");
    EXPECT_EQ(c.valueAxisTitle, "kV");
    EXPECT_EQ(c.secondaryAxisTitle, "Radiation %");
    EXPECT_EQ(c.timeAxisMin, x0);
    EXPECT_EQ(c.valueAxisMin, 0.0);
    EXPECT_EQ(c.secondaryAxisMin, 0.0);
    EXPECT_EQ(charts[1].sheetName, "Exposure 1_a");
    EXPECT_EQ(charts[2].sheetName, "Exposure 2");
    EXPECT_THAT(charts[2].seriesNames, ElementsAre("mA"));
    EXPECT_EQ(charts[2].valueAxisTitle, "mA");
    EXPECT_EQ(charts[2].timeAxisMin, 0.0);
    EXPECT_EQ(charts[2].source.firstCol, 10);
    EXPECT_EQ(charts[2].source.lastCol, 11);
}

TEST_P(SheetContract, bookClosedDuringExport_endsWithTheMessage) {
    const std::string book = w->newBook();
    w->panel.book = book;
    w->panel.sheet = "Sheet1";
    // Rows go in blocks of 50: the book closes after the first block.
    addRecords(*w, std::vector<std::string>(60, "record_v600_rf.txt"));
    w->prompt.script({platform::MsgResult::Ok});
    w->panel.onProgress = [&](int32_t i) {
        if (i == 50) w->book(book)->close();
    };
    w->exporter->ExportAllExposures(true);
    EXPECT_THAT(w->prompt.texts(),
                ElementsAre(testing::StartsWith("Export all exposures"), excel::kClosedMessage));
    EXPECT_EQ(w->prompt.calls.back().title, "Mirelon (error 424)");
    EXPECT_EQ(w->startRow, 51); // the rows written before the book went
    EXPECT_THAT(a().GetBookNames(), testing::Not(testing::Contains(book)));
}

// With no spreadsheet running every operation is quiet, and none starts one.
void expectQuietWithoutApplication(excel::Backend& backend) {
    ScriptedPrompt prompt;
    CountingWait wait;
    excel::Automation a(backend, prompt, wait);
    EXPECT_EQ(a.ExcelIsBusy(), 0);
    EXPECT_EQ(a.CheckTarget("Untitled 1", "Sheet1"), -1);
    EXPECT_THAT(a.GetBookNames(), ElementsAre("No Excel Found"));
    EXPECT_THAT(a.GetSheetNames("Untitled 1"), ElementsAre("No Excel Found"));
    EXPECT_EQ(a.GetBookFullName("Untitled 1"), "");
    a.WriteCell("Untitled 1", "Sheet1", 1, 1, "x", "");
    a.EnsureSheet("Untitled 1", "ChartData");
    EXPECT_THAT(prompt.texts(), testing::IsEmpty());
    EXPECT_EQ(backend.attach(), nullptr);
}

TEST(SheetContractWithoutApplication, memory) {
    excel::MemorySpreadsheet m;
    expectQuietWithoutApplication(m);
    EXPECT_FALSE(m.running);
}

TEST(SheetContractWithoutApplication, calc_noOfficeIsStarted) {
    TempDir dir;
    excel::calc::CalcOptions o;
    o.profileUrl = HeadlessOffice::unusedProfileUrl(dir.path().string());
    excel::calc::CalcBackend calc(o);
    expectQuietWithoutApplication(calc);
    EXPECT_EQ(excel::calc::officeState(excel::calc::officePipes(o.profileUrl), 500),
              excel::calc::OfficeState::None);
}

TEST(CalcOffice, aFrozenOfficeIsBusyAndAnswersAgainWhenThawed) {
    HeadlessOffice office;
    excel::calc::CalcOptions o;
    o.profileUrl = office.profileUrl();
    o.connectMs = 20000;
    excel::calc::CalcBackend calc(o);
    ScriptedPrompt prompt;
    CountingWait wait;
    excel::Automation a(calc, prompt, wait);
    ASSERT_FALSE(calc.newBook().empty());
    ASSERT_EQ(a.ExcelIsBusy(), 0);
    office.freeze();
    o.probeMs = 250; // the program's own limits
    o.connectMs = 1000;
    excel::calc::CalcBackend probing(o);
    excel::Automation b(probing, prompt, wait);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.ExcelIsBusy(), -4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    office.thaw();
    EXPECT_EQ(a.ExcelIsBusy(), 0);
}

// A new book of a headless office, reached as an operation reaches it.
struct OfficeBook {
    explicit OfficeBook(const excel::calc::CalcOptions& o) : calc(o), name(calc.newBook()) {
        app = calc.attach();
        book = app && !name.empty() ? app->book(name) : nullptr;
    }
    excel::calc::CalcBackend calc;
    std::string name;
    std::unique_ptr<excel::Application> app;
    std::unique_ptr<excel::Book> book;
};

// A call of a frozen office: broken off as a busy office.
void expectBusy(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "a frozen office answered";
    } catch (const excel::Fault& f) {
        EXPECT_EQ(f.code(), excel::fault::Busy);
    }
}

// The sheets a thawed office gives once it answers again (20 s at most); the last failure's text
// in lastError.
std::vector<std::string> sheetsOnceThawed(const std::function<std::vector<std::string>()>& sheets,
                                          std::string& lastError) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        try {
            if (auto names = sheets(); !names.empty()) return names;
        } catch (const excel::Fault& f) {
            lastError = f.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
}

// An office frozen in the middle of an operation, then thawed: the operation's book is reached
// again on a new connection while the application object of the broken one is still held (the
// program's runtime knows an office object by its identity, whatever the connection it came by),
// and the watch's questions to the office meanwhile leave the work alone.
TEST(CalcOffice, aBookBrokenOffIsReachedAgain_whileItsApplicationIsStillHeld) {
    HeadlessOffice office;
    excel::calc::CalcOptions o;
    o.profileUrl = office.profileUrl();
    o.connectMs = 20000;
    o.answerMs = 50; // the office is asked whether it is alive at every pause of the work
    o.aliveMs = 2000;
    OfficeBook b(o);
    ASSERT_TRUE(b.book);
    b.book->writeColumn("Sheet1", 1, 1, std::vector<double>(20000, 2.5));

    office.freeze();
    expectBusy([&] { b.book->sheetNames(); });
    office.thaw();
    std::string lastError;
    EXPECT_EQ(sheetsOnceThawed([&] { return b.book->sheetNames(); }, lastError).size(), 2u) << lastError;
    EXPECT_EQ(b.book->cell("Sheet1", 20000, 1).number, 2.5);
    EXPECT_THAT(b.app->bookNames(), testing::Contains(b.name))
        << "the application reaches the office again too";
}

// The threads of this process now, once their number has stopped changing for half a second.
size_t settledThreadCount() {
    const auto count = [] {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                 std::filesystem::directory_iterator()));
    };
    size_t last = count();
    for (int same = 0, tries = 0; same < 5 && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t now = count();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

TEST(CalcOffice, aCallOutOfTimeIsBrokenOff_andLeavesNoThreadBehind) {
    HeadlessOffice office;
    excel::calc::CalcOptions o;
    o.profileUrl = office.profileUrl();
    o.probeMs = o.answerMs = 2000; // time enough for a loaded machine, short enough for the test
    o.connectMs = 5000;
    OfficeBook b(o);
    ASSERT_TRUE(b.book);
    ASSERT_EQ(b.book->sheetNames().size(), 2u);
    const size_t threads = settledThreadCount();

    office.freeze();
    const auto start = std::chrono::steady_clock::now();
    expectBusy([&] { b.book->sheetNames(); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The connection broken off is gone with its threads; only the worker stays.
    b.book.reset();
    b.app.reset();
    EXPECT_LE(settledThreadCount(), threads);
    office.thaw();
    // Thawed, the office is reached again: the broken-off connection leaves nothing in the way.
    std::string lastError;
    const auto thawed = std::chrono::steady_clock::now();
    const auto names = sheetsOnceThawed(
        [&] {
            auto again = b.calc.attach();
            auto book = again ? again->book(b.name) : nullptr;
            return book ? book->sheetNames() : std::vector<std::string>{};
        },
        lastError);
    EXPECT_EQ(names.size(), 2u) << lastError;
    ::testing::Test::RecordProperty("reached_again_ms",
                                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - thawed)
                                                         .count()));
}

} // namespace
