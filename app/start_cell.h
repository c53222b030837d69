// The spreadsheet start cell as the user types it ("B12"): column letters (one to three) followed
// by the row number. Shared by the settings dialog and the main window's start-cell text; the
// rules are the spreadsheet export's (excel/columns.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Letters of column n: 1 "A", 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA"; empty below 1.
std::string ColumnLetter(int32_t n);
// Column number of one to three letters; 0 for any other text.
int32_t ColumnNumber(const std::string& letters);

struct StartCellPos {
    int32_t column = 1;
    int32_t row = 1;
    bool operator==(const StartCellPos&) const = default;
};

// The cell of text: letters A to Z first, then digits; any other character is skipped. Valid
// only with one to three letters and at least one digit; nullopt otherwise (and for a row
// number beyond 32 bits).
std::optional<StartCellPos> parseStartCell(const std::string& text);

// Letters and row, as the box shows them.
std::string startCellText(int32_t column, int32_t row);

// The key filter of a start-cell box: KeyAscii upper-cased, or 0 when the key is dropped. Only
// letters, digits and Backspace (8) pass, and with no text selected a box of 8 or more
// characters takes nothing but Backspace. Enter is the caller's.
int32_t startCellKey(int32_t KeyAscii, int32_t length, bool hasSelection);

// The message of an invalid start cell.
inline constexpr const char* kStartCellMessage = "The start cell must be in Excel format A1 to IZ999";
