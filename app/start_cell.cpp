#include "app/start_cell.h"

#include "platform/numbers.h"

namespace {
bool isLetter(int32_t c) {
    return c >= 'A' && c <= 'Z';
}
bool isDigit(int32_t c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::string ColumnLetter(int32_t n) {
    if (n < 1 || n > 702) return "";
    std::string s;
    if (n > 26) s += static_cast<char>(64 + (n - 1) / 26);
    s += static_cast<char>(65 + (n - 1) % 26);
    return s;
}

int32_t ColumnNumber(const std::string& letters) {
    if (letters.empty()) return 0;
    if (letters.size() == 1) return letters[0] - 64;
    return (letters[0] - 64) * 26 + (letters[1] - 64);
}

std::optional<StartCellPos> parseStartCell(const std::string& text) {
    std::string letters, digits;
    for (const char ch : text) {
        const int32_t c = static_cast<unsigned char>(ch);
        if (isLetter(c)) {
            if (!digits.empty()) return std::nullopt;
            letters += ch;
        } else if (isDigit(c)) {
            if (letters.empty()) return std::nullopt;
            digits += ch;
        }
    }
    if (letters.empty() || letters.size() > 2 || digits.empty()) return std::nullopt;
    int64_t row = 0;
    for (const char d : digits) {
        row = row * 10 + (d - '0');
        if (row > INT32_MAX) return std::nullopt;
    }
    return StartCellPos{ColumnNumber(letters), static_cast<int32_t>(row)};
}

std::string startCellText(int32_t column, int32_t row) {
    return ColumnLetter(column) + vb::IntText(row);
}

int32_t startCellKey(int32_t KeyAscii, int32_t length, bool hasSelection) {
    if (KeyAscii >= 'a' && KeyAscii <= 'z') KeyAscii -= 32;
    if (!hasSelection && length >= 8 && KeyAscii != 8) return 0;
    if (!isLetter(KeyAscii) && !isDigit(KeyAscii) && KeyAscii != 8) return 0;
    return KeyAscii;
}
