/*
 * Implements Backend in memory. MemorySpreadsheet owns the books as shared Workbooks; attach hands
 * out a MemoryApplication, which hands out MemoryBook views of one Workbook each. Most operations
 * first go through MemorySpreadsheet::call, which logs the name and lets a test's beforeCall throw
 * or close books. Every book access then passes through live(), so a book closed meanwhile, or a
 * stopped application, yields fault::Gone. Cell texts are stored as numbers or text according to
 * numberOf.
 */
#include "excel/memory_sheets.h"

#include "excel/cell_text.h"

#include <algorithm>
#include <filesystem>

namespace excel {

namespace {

// Compares byte by byte with std::tolower, so texts of different length never match. The unsigned
// char cast keeps bytes above 127 valid for tolower.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The shared_ptr keeps the Workbook alive after closeBook drops it from app_.books. live()
// therefore detects the closure by its absence there instead of touching freed memory.
class MemoryBook : public Book {
  public:
    MemoryBook(MemorySpreadsheet& app, std::shared_ptr<MemorySpreadsheet::Workbook> book)
        : app_(app), book_(std::move(book)) {}

    // call runs before live(), so a beforeCall that closes this book makes the same operation fail
    // with fault::Gone.
    std::string fullName() override {
        app_.call("fullName");
        return live().fullName;
    }
    std::vector<std::string> sheetNames() override {
        app_.call("sheetNames");
        std::vector<std::string> out;
        for (const auto& s : live().sheets)
            out.push_back(s.name);
        return out;
    }
    bool isWorksheet(const std::string& sheet) override {
        app_.call("isWorksheet");
        const auto* s = find(sheet);
        return s != nullptr && !s->isChart;
    }
    int32_t maxRow() override { return app_.rows; }
    int32_t maxColumn() override { return app_.columns; }

    void writeRows(const std::string& sheet, int32_t row, int32_t col,
                   const std::vector<std::vector<CellText>>& rows) override {
        app_.call("writeRow");
        // rows must not be empty; the block's width is taken from the first row. For example, row
        // 3, col 2 with two rows of three cells checks rows 3–4 and columns 2–4. The check runs
        // before anything is written, so a refused write changes nothing.
        refuseProtected(row, col, row + static_cast<int32_t>(rows.size()) - 1,
                        col + static_cast<int32_t>(rows.front().size()) - 1);
        auto& s = worksheet(sheet);
        for (size_t r = 0; r < rows.size(); ++r)
            writeCells(s, row + static_cast<int32_t>(r), col, rows[r]);
    }
    // protectedCells carry no sheet, so a listed cell refuses writes on every sheet.
    void refuseProtected(int32_t row, int32_t col, int32_t lastRow, int32_t lastCol) {
        for (const auto& [r, c] : app_.protectedCells)
            if (r >= row && r <= lastRow && c >= col && c <= lastCol)
                throw Fault(fault::Refused, "The cell is protected");
    }
    static void writeCells(MemorySpreadsheet::Sheet& s, int32_t row, int32_t col,
                           const std::vector<CellText>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto key = std::make_pair(row, col + static_cast<int32_t>(i));
            // An existing cell's format is kept unless the new cell brings one. Empty text yields
            // no number, so the cell is stored as empty text. "2E3" is stored as the number 2000
            // with its text cleared.
            CellValue v = s.cells.count(key) ? s.cells[key] : CellValue{};
            v.empty = cells[i].text.empty();
            const auto number = numberOf(cells[i].text);
            v.isNumber = number.has_value();
            v.number = number.value_or(0);
            v.text = number ? "" : cells[i].text;
            if (!cells[i].format.empty()) v.format = cells[i].format;
            if (v.format.empty()) v.format = "General";
            s.cells[key] = v;
        }
    }
    // Cells never written are skipped. Existing ones lose their contents but keep their format. A
    // count of 0 checks an empty range and clears nothing.
    void clearRow(const std::string& sheet, int32_t row, int32_t col, int32_t count) override {
        app_.call("clearRow");
        refuseProtected(row, col, row, col + count - 1);
        auto& s = worksheet(sheet);
        for (int32_t i = 0; i < count; ++i) {
            const auto key = std::make_pair(row, col + i);
            auto it = s.cells.find(key);
            if (it == s.cells.end()) continue;
            const std::string format = it->second.format;
            it->second = CellValue{};
            it->second.format = format;
        }
    }
    // Unlike writeRows, no protection check is made. operator[] creates missing cells, and an
    // existing format is kept.
    void writeColumn(const std::string& sheet, int32_t row, int32_t col,
                     const std::vector<double>& values) override {
        app_.call("writeColumn");
        auto& s = worksheet(sheet);
        for (size_t i = 0; i < values.size(); ++i) {
            CellValue& v = s.cells[{row + static_cast<int32_t>(i), col}];
            v.empty = false;
            v.isNumber = true;
            v.number = values[i];
            v.text.clear();
            if (v.format.empty()) v.format = "General";
        }
    }
    // The new sheet goes right after the last worksheet, before any trailing chart sheets:
    // [Sheet1, Chart1] becomes [Sheet1, New, Chart1]. With no worksheet at all, last equals rend
    // and base() is begin, so the sheet goes first.
    void addWorksheet(const std::string& name) override {
        app_.call("addWorksheet");
        auto& sheets = live().sheets;
        for (const auto& s : sheets)
            if (sameIgnoringCase(s.name, name))
                throw Fault(fault::NameTaken, "A sheet named " + name + " exists");
        auto last = std::find_if(sheets.rbegin(), sheets.rend(), [](const auto& s) { return !s.isChart; });
        MemorySpreadsheet::Sheet sheet;
        sheet.name = name;
        sheets.insert(last.base(), sheet);
    }
    // Returns 0 when every cell is empty. Cells that were cleared but kept their format do not
    // count.
    int32_t lastUsedColumn(const std::string& sheet) override {
        app_.call("lastUsedColumn");
        int32_t last = 0;
        for (const auto& [key, v] : worksheet(sheet).cells)
            if (!v.empty) last = std::max(last, key.second);
        return last;
    }
    // Chart sheets are appended at the end. Undecorated, the series count is lastCol - firstCol:
    // columns 1 to 4 give "Column 1" to "Column 3". Decorated, each axis title ends up as the name
    // of the last series on that axis.
    void addChartSheet(const ChartSpec& chart) override {
        app_.call("addChartSheet");
        auto& sheets = live().sheets;
        for (const auto& s : sheets)
            if (sameIgnoringCase(s.name, chart.sheetName))
                throw Fault(fault::NameTaken, "A sheet named " + chart.sheetName + " exists");
        MemorySpreadsheet::Sheet sheet;
        sheet.name = chart.sheetName;
        sheet.isChart = true;
        ChartInfo& c = sheet.chart;
        c.sheetName = chart.sheetName;
        c.scatterLines = true;
        c.source = chart.source;
        const int32_t n = chart.source.lastCol - chart.source.firstCol;
        if (chart.decorate) {
            c.title = chart.title;
            c.timeAxisTitle = "Time ms";
            c.timeAxisMin = chart.x0;
            for (const auto& s : chart.series) {
                c.seriesNames.push_back(s.name);
                c.seriesSecondary.push_back(s.secondaryAxis);
                if (s.secondaryAxis) {
                    c.secondaryAxisTitle = s.name;
                    c.secondaryAxisMin = 0;
                } else {
                    c.valueAxisTitle = s.name;
                    c.valueAxisMin = 0;
                }
            }
        } else {
            for (int32_t i = 1; i <= n; ++i) {
                c.seriesNames.push_back("Column " + std::to_string(i));
                c.seriesSecondary.push_back(false);
            }
        }
        sheets.push_back(sheet);
    }

    // Matches names exactly, unlike find. It removes every match and does nothing when there is
    // none.
    void removeSheet(const std::string& name) override {
        app_.call("removeSheet");
        auto& sheets = live().sheets;
        sheets.erase(
            std::remove_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.name == name; }),
            sheets.end());
    }

    // Skips call, so it is neither logged nor seen by beforeCall; it still fails with Gone through
    // worksheet. A cell never written reads as empty with format "General".
    CellValue cell(const std::string& sheet, int32_t row, int32_t col) override {
        auto& s = worksheet(sheet);
        auto it = s.cells.find({row, col});
        if (it == s.cells.end()) {
            CellValue v;
            v.format = "General";
            return v;
        }
        return it->second;
    }
    std::vector<ChartInfo> charts() override {
        std::vector<ChartInfo> out;
        for (const auto& s : live().sheets)
            if (s.isChart) out.push_back(s.chart);
        return out;
    }
    // Copies the whole Workbook, cells included, under the file name of path. The original stays
    // open and the copy becomes the last book, which activeCell treats as active.
    std::string saveCopyAndOpen(const std::string& path) override {
        auto copy = std::make_shared<MemorySpreadsheet::Workbook>(live());
        copy->name = std::filesystem::path(path).filename().string();
        copy->fullName = path;
        app_.books.push_back(copy);
        return copy->name;
    }
    void close() override { app_.closeBook(book_->name); }

  private:
    MemorySpreadsheet::Workbook& live() {
        // A book closed meanwhile is gone, as the real application's objects are.
        if (std::find(app_.books.begin(), app_.books.end(), book_) == app_.books.end() || !app_.running)
            throw Fault(fault::Gone, "The book was closed");
        return *book_;
    }
    MemorySpreadsheet::Sheet* find(const std::string& name) {
        for (auto& s : live().sheets)
            if (sameIgnoringCase(s.name, name)) return &s;
        return nullptr;
    }
    MemorySpreadsheet::Sheet& worksheet(const std::string& name) {
        auto* s = find(name);
        if (s == nullptr || s->isChart) throw Fault(fault::Other, "No worksheet " + name);
        return *s;
    }

    MemorySpreadsheet& app_;
    std::shared_ptr<MemorySpreadsheet::Workbook> book_;
};

class MemoryApplication : public Application {
  public:
    explicit MemoryApplication(MemorySpreadsheet& app) : app_(app) {}

    // An application with no open book does not answer, even while running.
    bool answers() override { return app_.running && app_.answering && !app_.books.empty(); }
    std::vector<std::string> bookNames() override {
        app_.call("bookNames");
        std::vector<std::string> out;
        for (const auto& b : app_.books)
            out.push_back(b->name);
        return out;
    }
    std::unique_ptr<Book> book(const std::string& name) override {
        app_.call("book");
        for (const auto& b : app_.books)
            if (b->name == name) return std::make_unique<MemoryBook>(app_, b);
        return nullptr;
    }
    // The last book in books stands for the active one; selection is (row, col).
    std::optional<std::pair<int32_t, int32_t>> activeCell() override {
        app_.call("activeCell");
        if (app_.books.empty()) return std::nullopt;
        const auto& b = *app_.books.back();
        if (b.sheets.empty() || b.sheets[b.activeSheet].isChart || !b.selectionIsRange) return std::nullopt;
        return b.selection;
    }

  private:
    MemorySpreadsheet& app_;
};

} // namespace

// The name is logged even when the application is not running. beforeCall only runs for a running
// one.
void MemorySpreadsheet::call(const std::string& name) {
    callLog.push_back(name);
    if (!running) throw Fault(fault::Gone, "The application was closed");
    if (beforeCall) beforeCall(name);
}

std::unique_ptr<Application> MemorySpreadsheet::attach() {
    if (!running) return nullptr;
    return std::make_unique<MemoryApplication>(*this);
}

// Starts the application when needed and picks the lowest free "Untitled N": with "Untitled 1"
// open, the new book is "Untitled 2". Its first sheet, Sheet2, is active.
std::string MemorySpreadsheet::newBook() {
    if (!running) {
        running = true;
        ++starts;
    }
    int32_t n = 1;
    while (find("Untitled " + std::to_string(n)) != nullptr)
        ++n;
    auto& b = addBook("Untitled " + std::to_string(n), {"Sheet2", "Sheet1"});
    b.activeSheet = 0;
    return b.name;
}

// Worksheets come before chart sheets, fullName equals name, and duplicate names are not checked.
// The reference stays valid while the book is in books.
MemorySpreadsheet::Workbook& MemorySpreadsheet::addBook(const std::string& name,
                                                        std::vector<std::string> worksheets,
                                                        std::vector<std::string> chartSheets) {
    auto b = std::make_shared<Workbook>();
    b->name = name;
    b->fullName = name;
    for (auto& w : worksheets)
        b->sheets.push_back({w, false, {}, {}});
    for (auto& c : chartSheets) {
        Sheet s{c, true, {}, {}};
        s.chart.sheetName = c;
        b->sheets.push_back(s);
    }
    books.push_back(b);
    return *b;
}

MemorySpreadsheet::Workbook* MemorySpreadsheet::find(const std::string& name) {
    for (auto& b : books)
        if (b->name == name) return b.get();
    return nullptr;
}

// Every book of that name is removed; MemoryBooks still holding one then get fault::Gone.
void MemorySpreadsheet::closeBook(const std::string& name) {
    books.erase(std::remove_if(books.begin(), books.end(), [&](const auto& b) { return b->name == name; }),
                books.end());
}

} // namespace excel
