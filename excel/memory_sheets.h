// A spreadsheet application held in memory: books, worksheets and chart sheets with what the
// export writes. The test suites run the export against it beside the real one; tests also make
// it busy, close a book in the middle of an operation or refuse a write.
#pragma once

#include "excel/backend.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace excel {

class MemorySpreadsheet : public Backend {
  public:
    struct Sheet {
        std::string name;
        bool isChart = false;
        std::map<std::pair<int32_t, int32_t>, CellValue> cells; // (row, col)
        ChartInfo chart;
    };
    struct Workbook {
        std::string name;
        std::string fullName;
        std::vector<Sheet> sheets;
        size_t activeSheet = 0;
        std::pair<int32_t, int32_t> selection{1, 1}; // (row, col)
        bool selectionIsRange = true;
    };

    bool running = false;
    // False: the application does not answer the busy probe (busy, or no window).
    bool answering = true;
    std::vector<std::shared_ptr<Workbook>> books;
    int32_t rows = 1048576, columns = 1024;
    // Cells (row, col) of every sheet that refuse writes, as protected cells do: a write or
    // clear of a block holding one is refused as a whole (fault::Refused).
    std::set<std::pair<int32_t, int32_t>> protectedCells;
    // Called before every call that reaches the application, with the call's name ("writeRow",
    // "bookNames", ...); it may throw a Fault or change the books (close one) to show what a
    // real application can do at any moment.
    std::function<void(const std::string& call)> beforeCall;
    // Calls made, in order, for tests that count round trips.
    std::vector<std::string> callLog;
    // newBook starts the application when it is not running; how many times it did.
    int32_t starts = 0;

    std::unique_ptr<Application> attach() override;
    std::string newBook() override;

    // Test helpers: a book with worksheets (and chart sheets, named in chartSheets).
    Workbook& addBook(const std::string& name, std::vector<std::string> worksheets,
                      std::vector<std::string> chartSheets = {});
    Workbook* find(const std::string& name);
    void closeBook(const std::string& name);

    void call(const std::string& name);
};

} // namespace excel
