// Spreadsheet column letters and the start-cell text of the spreadsheet panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace excel {

// Column letters of a column number: 1 "A", 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA" and on, as far as
// any sheet reaches; "" for a number below 1.
std::string ColumnLetter(int32_t n);
// The column number of one to three upper-case letters ("A" 1, "ZZ" 702, "XFD" 16384); 0 for
// anything else, so no text silently names another column.
int32_t ColumnNumber(std::string_view s);

// A start cell taken from the start-cell box.
struct StartCell {
    int32_t col = 1;
    int32_t row = 1;
    bool operator==(const StartCell&) const = default;
};
// Parses the box's text: letters first (one to three), then at least one digit; other characters
// are skipped ("A$1" is A1). nullopt for an invalid text or a row beyond 32 bits.
std::optional<StartCell> parseStartCell(std::string_view text);
// The box's text for a start cell ("A1").
std::string startCellText(int32_t col, int32_t row);

// The key filter of the start-cell box: the character to let through (upper-cased), or nullopt to
// drop it. length: the box's text length; selection: some of it is selected.
constexpr char kBackspace = 8;
constexpr char kEnter = 13;
std::optional<char> startCellKey(char key, int length, bool selection);

// The box's message for an invalid start cell.
inline constexpr const char* kInvalidStartCell = "The start cell must be in Excel format A1 to IZ999";

} // namespace excel
