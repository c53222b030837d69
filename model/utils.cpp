/*
 * Free helpers for numbers and byte texts, with no state shared between them.
 */
#include "model/utils.h"

#include "platform/numbers.h"

#include <cmath>

double SafeDivide(double a, double b) {
    // Any zero divisor, 0 or -0, gives 0, even for 0 / 0; an infinite a over a finite b still
    // throws.
    if (b == 0.0) return 0.0;
    double q = a / b;
    if (!std::isfinite(q)) throw vb::Overflow("Overflow");
    return q;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::vector<uint8_t> HexToBytes(std::string_view text) {
    if (text.size() < 2) return {};
    // Upper index length / 2 - 1 rounded half to even, as the element count was always taken.
    const int32_t upper = vb::CLng(static_cast<double>(text.size()) / 2.0 - 1.0);
    std::vector<uint8_t> bytes(static_cast<size_t>(upper) + 1, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int value = 0;
        // The bound on text.size() stops the last element of an odd length at the text's end; with
        // 7 characters the 3 elements read the first 6 and the seventh is never read.
        for (size_t k = 2 * i; k < 2 * i + 2 && k < text.size(); ++k) {
            int d = hexDigit(text[k]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        bytes[i] = static_cast<uint8_t>(value);
    }
    return bytes;
}

std::string BytesToHex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string FixDecimalSeparator(std::string_view text) {
    std::string out(text);
    const char sep = vb::decimalSeparator();
    // Whichever of "," and "." is not the user's separator is replaced, thousands separators too:
    // with "," as separator "1,234.5" becomes "1,234,5".
    const char other = sep == ',' ? '.' : ',';
    for (char& c : out)
        if (c == other) c = sep;
    return out;
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Parts are views into text, so text must outlive them; a trailing separator gives an
        // empty last part ("a;" has two).
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string MicroSign() {
    return std::string(1, static_cast<char>(MicroSignCode()));
}
