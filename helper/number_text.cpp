/*
 * Reads numbers from a length-bounded text at a given position without the locale. Integers are
 * scanned by hand with saturation, and reals go through std::from_chars, which ignores the locale.
 * This code handles what from_chars does not: leading blanks, a separate sign and the 0x prefix.
 * Out-of-range reals are judged as overflow or underflow from their own digits and exponent.
 */
#include "helper/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillon_impl {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int32_t skipBlanks(const char* text, int32_t length, int32_t p) {
    while (p < length && isBlank(text[p]))
        ++p;
    return p;
}

// Saturating exponent of a matched number text ("e-12", "p+3"); 0 without one.
long exponentOf(const char* first, const char* last, char mark) {
    const char* p = first;
    // The mark matches in either case, so 'e' also finds 'E'.
    while (p < last && *p != mark && *p != (mark - 'a' + 'A'))
        ++p;
    if (p == last) return 0;
    ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long e = 0;
    // The exponent stops growing at 100000000, so a very long run of exponent digits cannot
    // overflow long.
    for (; p < last && isDigit(*p); ++p)
        e = e < 100000000 ? e * 10 + (*p - '0') : e;
    return negative ? -e : e;
}

// Decides whether an out-of-range match is too large (true) or too small: the position of its
// leading significant digit plus its exponent, in the digit's own scale.
bool overflows(const char* first, const char* last, bool hex) {
    const char mark = hex ? 'p' : 'e';
    bool seenPoint = false, seenDigit = false;
    long intDigits = 0, fracZeros = 0;
    for (const char* p = first; p < last; ++p) {
        const char c = *p;
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (c == mark || c == mark - 'a' + 'A' || !(hex ? isHexDigit(c) : isDigit(c))) break;
        if (!seenPoint) {
            if (seenDigit || c != '0') {
                seenDigit = true;
                ++intDigits;
            }
        } else if (!seenDigit) {
            if (c != '0') {
                seenDigit = true;
                break;
            }
            ++fracZeros;
        }
    }
    // For "5e400" lead is 0, and 0 + 400 > 0 gives overflow. For "0.0001e-400" three zeros after
    // the point give lead -4, and -404 gives underflow. Each hex digit counts four bits.
    const long lead = intDigits > 0 ? intDigits - 1 : -(fracZeros + 1); // power of the leading digit
    const long scale = hex ? 4 : 1;
    return lead * scale + exponentOf(first, last, mark) > 0;
}

} // namespace

bool scanInt(const char* text, int32_t length, int32_t* pos, int32_t* value) {
    int32_t p = skipBlanks(text, length, *pos);
    bool negative = false;
    if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= length || !isDigit(text[p])) return false;
    int64_t v = 0;
    // The cap is 2^31, so "-2147483648" yields INT32_MIN exactly, and any larger magnitude stops
    // growing near the cap.
    const int64_t cap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; p < length && isDigit(text[p]); ++p)
        v = v < cap ? v * 10 + (text[p] - '0') : v;
    if (v > cap) v = cap;
    v = negative ? -v : v;
    // A positive value at the cap, such as "2147483648", is cut to INT32_MAX.
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    *value = static_cast<int32_t>(v);
    *pos = p;
    return true;
}

namespace {

template <typename T> bool scanReal(const char* text, int32_t length, int32_t* pos, T* value) {
    int32_t p = skipBlanks(text, length, *pos);
    bool negative = false;
    if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    // from_chars takes a sign of its own; a second one is no number.
    if (p >= length || text[p] == '+' || text[p] == '-') return false;
    const char* first = text + p;
    const char* last = text + length;
    T v = 0;
    std::from_chars_result r{};
    bool hex = false;
    // from_chars takes no 0x prefix, so the prefix is stepped over. A text of exactly "0x" has
    // length 2, goes to the general branch and reads only the 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        r = std::from_chars(first + 2, last, v, std::chars_format::hex);
        hex = r.ec != std::errc::invalid_argument;
        if (!hex) // "0x" without digits: only the zero counts
            r = std::from_chars(first, first + 1, v);
    } else {
        r = std::from_chars(first, last, v, std::chars_format::general);
    }
    if (r.ec == std::errc::invalid_argument) return false;
    // The overflow check covers only the span from_chars matched, from after any prefix up to
    // r.ptr.
    if (r.ec == std::errc::result_out_of_range)
        v = overflows(hex ? first + 2 : first, r.ptr, hex) ? std::numeric_limits<T>::max() : T{0};
    if (std::isnan(v)) return false;
    if (std::isinf(v)) v = std::numeric_limits<T>::max();
    *value = negative ? -v : v;
    *pos = static_cast<int32_t>(r.ptr - text);
    return true;
}

} // namespace

bool scanDouble(const char* text, int32_t length, int32_t* pos, double* value) {
    return scanReal(text, length, pos, value);
}

float toFloat(double value) {
    constexpr double big = std::numeric_limits<float>::max();
    // NaN becomes 0 rather than being passed on.
    if (std::isnan(value)) return 0.0f;
    if (value > big) return std::numeric_limits<float>::max();
    if (value < -big) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// Reading stops at the first text that is not a number, so "1 2 x 3" fills two values and returns
// 2.
int scanFloats(const char* text, int32_t length, float* values, int wanted) {
    int32_t p = 0;
    int read = 0;
    float v = 0;
    while (read < wanted && scanReal(text, length, &p, &v))
        values[read++] = v;
    return read;
}

} // namespace quillon_impl
