// A recording stand-in for the spreadsheet export: notes every DataToExcel call and keeps the
// rows it would have written, so tests can check both the calls and the sheet that results.
#pragma once

#include "model/context.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ExcelCall {
    int32_t n;
    bool AskFirst;
    bool UnDo;
    bool operator==(const ExcelCall&) const = default;
};

class FakeExcel : public ExcelHooks {
  public:
    bool connected = true;
    std::vector<ExcelCall> calls;
    // The sheet: one text per written row, oldest first. What a row holds is up to the test.
    std::vector<std::string> rows;
    // Makes the text of the row for exposure n; by default the index itself.
    std::function<std::string(int32_t)> rowText;

    bool ExcelConnected() const override { return connected; }
    void DataToExcel(int32_t n, bool AskFirst = false, bool UnDo = false) override {
        calls.push_back({n, AskFirst, UnDo});
        if (UnDo) {
            // The next free row moves up and that row is cleared.
            if (!rows.empty()) rows.pop_back();
        } else {
            rows.push_back(rowText ? rowText(n) : std::to_string(n));
        }
    }
};
