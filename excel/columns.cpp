/*
 * Converts between column numbers and letters, parses and formats the start-cell box's text and
 * filters the keys typed into that box.
 */
#include "excel/columns.h"

#include <limits>

namespace excel {

// The loop takes the last letter first. For example, 28 gives (27 % 26) = 1, so 'B'; then v = 27 /
// 26 = 1 gives 'A', making "AB". Zero or a negative number skips the loop and returns "".
std::string ColumnLetter(int32_t n) {
    std::string s;
    // Bijective base 26: there is no zero digit, "Z" is 26.
    for (int64_t v = n; v > 0; v = (v - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (v - 1) % 26));
    return s;
}

// The three-letter limit caps the result at "ZZZ" = 18278, so n cannot overflow. For example, "AB"
// gives 0*26+1 = 1, then 1*26+2 = 28.
int32_t ColumnNumber(std::string_view s) {
    if (s.empty() || s.size() > 3) return 0;
    int32_t n = 0;
    for (char c : s) {
        if (c < 'A' || c > 'Z') return 0;
        n = n * 26 + (c - 'A' + 1);
    }
    return n;
}

// Only upper-case letters and digits count; every other character, lower-case letters included, is
// skipped. So "a1" has no letters and gives nullopt, and "A1B" fails because a letter follows a
// digit.
std::optional<StartCell> parseStartCell(std::string_view text) {
    std::string letters, digits;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') {
            if (!digits.empty()) return std::nullopt;
            letters += c;
        } else if (c >= '0' && c <= '9') {
            if (letters.empty()) return std::nullopt;
            digits += c;
        }
    }
    if (letters.empty() || letters.size() > 3 || digits.empty()) return std::nullopt;
    int64_t row = 0;
    for (char c : digits) {
        row = row * 10 + (c - '0');
        // The check runs after each digit, so a long digit string stops before the int64
        // accumulator could overflow.
        if (row > std::numeric_limits<int32_t>::max()) return std::nullopt;
    }
    return StartCell{ColumnNumber(letters), static_cast<int32_t>(row)};
}

std::string startCellText(int32_t col, int32_t row) {
    return ColumnLetter(col) + std::to_string(row);
}

// Keys are upper-cased first. Enter and Backspace always pass. Other keys are dropped once the box
// holds 8 characters, unless a selection will be replaced by the key.
std::optional<char> startCellKey(char key, int length, bool selection) {
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key == kEnter || key == kBackspace) return key;
    if (!selection && length >= 8) return std::nullopt;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    return std::nullopt;
}

} // namespace excel
