/*
 * Gives the settings dialog and the main window the spreadsheet export's column, parsing and key
 * rules, only converting types and key codes between the two.
 */
#include "app/start_cell.h"

#include "excel/columns.h"

// One rule for every start-cell box: the spreadsheet export's.
std::string ColumnLetter(int32_t n) {
    return excel::ColumnLetter(n);
}

int32_t ColumnNumber(const std::string& letters) {
    return excel::ColumnNumber(letters);
}

std::optional<StartCellPos> parseStartCell(const std::string& text) {
    const auto cell = excel::parseStartCell(text);
    if (!cell) return std::nullopt;
    return StartCellPos{cell->col, cell->row};
}

std::string startCellText(int32_t column, int32_t row) {
    return excel::startCellText(column, row);
}

int32_t startCellKey(int32_t KeyAscii, int32_t length, bool hasSelection) {
    // Codes outside 1 to 127 cannot become a char unchanged, and Enter belongs to the caller, so
    // these are dropped as 0 before the shared filter sees them.
    if (KeyAscii < 1 || KeyAscii > 127 || KeyAscii == excel::kEnter) return 0;
    const auto key = excel::startCellKey(static_cast<char>(KeyAscii), length, hasSelection);
    return key ? *key : 0;
}
