// The spreadsheet behind the export: one interface, an in-memory spreadsheet for tests and
// LibreOffice Calc for the program. Every operation of the export attaches afresh, works on what
// it finds and lets go again, so the user may close the spreadsheet at any time.
//
// Failures the export reacts to come as a Fault with the code of the error policy; a backend maps
// what its spreadsheet reports onto these codes. Names of books and sheets and paths are UTF-8;
// cell texts are the program's Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace excel {

namespace fault {
constexpr int32_t Gone = 424;       // the book or the application went away during the work
constexpr int32_t Refused = 1004;   // the spreadsheet refused a cell write (e.g. a protected cell)
constexpr int32_t Busy = 50290;     // the spreadsheet cannot take calls now
constexpr int32_t NameTaken = 1005; // a new sheet's name clashes with another sheet's
constexpr int32_t Other = 440;      // any other automation failure
} // namespace fault

class Fault : public std::runtime_error {
  public:
    Fault(int32_t code, const std::string& description, std::string source = "Mirelon")
        : std::runtime_error(description), code_(code), source_(std::move(source)) {}
    int32_t code() const { return code_; }
    const std::string& source() const { return source_; }

  private:
    int32_t code_;
    std::string source_;
};

// One cell of a row: its text (bytes, Windows-1252 as everywhere in the program) and its number
// format ("" leaves the cell's format alone).
struct CellText {
    std::string text;
    std::string format;
};

// A cell read back from a sheet.
struct CellValue {
    bool empty = true;
    bool isNumber = false;
    double number = 0;
    std::string text;   // the text content (empty for a number)
    std::string format; // the number format's code ("General" when none was set)
};

// A rectangle of cells on one sheet, 1-based and inclusive.
struct CellRange {
    std::string sheet;
    int32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    bool operator==(const CellRange&) const = default;
};

// An XY chart (lines, no markers) on a sheet of its own.
struct ChartSpec {
    std::string sheetName; // the chart sheet's (unique) name
    CellRange source;      // first column: the times, then one column per series
    bool plotByRows = false;
    // With decorate false the chart keeps the spreadsheet's own title, series names and axes.
    bool decorate = true;
    std::string title;
    double x0 = 0; // where the time axis starts and the value axes cross it
    struct Series {
        std::string name;
        bool secondaryAxis = false;
    };
    std::vector<Series> series; // series names also title their value axes
    // The row above the source block whose cells hold the series' names (0: none); a
    // spreadsheet that names series by cell takes them from there.
    int32_t nameRow = 0;
};

// A chart read back from a book.
struct ChartInfo {
    std::string sheetName;
    bool scatterLines = false; // XY chart with lines and no markers
    CellRange source;
    std::string title;
    std::vector<std::string> seriesNames;
    std::vector<bool> seriesSecondary;
    std::string timeAxisTitle, valueAxisTitle, secondaryAxisTitle;
    std::optional<double> timeAxisMin, valueAxisMin, secondaryAxisMin;
};

// An open book, for the length of one operation.
class Book {
  public:
    virtual ~Book() = default;
    // The path of the book's file, or its name when it was never saved.
    virtual std::string fullName() = 0;
    // Every sheet, chart sheets too, in order.
    virtual std::vector<std::string> sheetNames() = 0;
    // True when the sheet exists and holds cells (a chart sheet is no worksheet).
    virtual bool isWorksheet(const std::string& sheet) = 0;
    // The last row and column a sheet of this book has.
    virtual int32_t maxRow() = 0;
    virtual int32_t maxColumn() = 0;

    // Writes rows of cells from (row, col) to the right and down, one call for the whole block;
    // every row has the same number of cells. A text that is a number ("-1.5", "2E3") goes in as
    // a number, any other text as text; "" empties the cell.
    virtual void writeRows(const std::string& sheet, int32_t row, int32_t col,
                           const std::vector<std::vector<CellText>>& rows) = 0;
    // Empties count cells from (row, col) to the right; their formats stay.
    virtual void clearRow(const std::string& sheet, int32_t row, int32_t col, int32_t count) = 0;
    // Numbers down one column from (row, col), one call for the whole block.
    virtual void writeColumn(const std::string& sheet, int32_t row, int32_t col,
                             const std::vector<double>& values) = 0;
    // Adds a worksheet after the last worksheet; fault::NameTaken when another sheet has the name
    // (whatever its letter case).
    virtual void addWorksheet(const std::string& name) = 0;
    // The last column holding anything on the sheet, 0 for an empty sheet.
    virtual int32_t lastUsedColumn(const std::string& sheet) = 0;
    // Adds a chart sheet; fault::NameTaken when a sheet has the name.
    virtual void addChartSheet(const ChartSpec& chart) = 0;
    // Removes the sheet of that name (exactly), when there is one.
    virtual void removeSheet(const std::string& name) = 0;

    // Reading back, for checks of what was written.
    virtual CellValue cell(const std::string& sheet, int32_t row, int32_t col) = 0;
    virtual std::vector<ChartInfo> charts() = 0;
    // Saves the book to path (its own file format) and opens the saved copy as another book; the
    // result is that copy's name.
    virtual std::string saveCopyAndOpen(const std::string& path) = 0;
    virtual void close() = 0;
};

// The running spreadsheet application, attached for one operation.
class Application {
  public:
    virtual ~Application() = default;
    // Whether the application answers a call within the probe's time and has a window to answer
    // from (an open book).
    virtual bool answers() = 0;
    // The open books' names, in the application's order.
    virtual std::vector<std::string> bookNames() = 0;
    // The open book of that name, or null.
    virtual std::unique_ptr<Book> book(const std::string& name) = 0;
    // The top-left cell of the selection on the active sheet; nullopt when there is none (no
    // book, a chart sheet, a selection that is no cell range).
    virtual std::optional<std::pair<int32_t, int32_t>> activeCell() = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    // The running application, or null when none runs. Never starts one.
    virtual std::unique_ptr<Application> attach() = 0;
    // New Book: the running application or, when none runs, a new one shown to the user; adds a
    // book with a further worksheet in front of its first one and shows it. The new book's name,
    // or "" when that failed.
    virtual std::string newBook() = 0;
    // Any thread: the program closes. What is being asked of the application now is broken off,
    // so that no thread stays held in it.
    virtual void breakOff() {}
    // Who is told, with a text for the user, when the application is not used because reaching it
    // would not be safe (attach then finds none). Called on the thread that attaches; it must not
    // wait. An empty function: nobody is told.
    virtual void onRefused(std::function<void(const std::string&)> tell) { (void)tell; }
};

} // namespace excel
