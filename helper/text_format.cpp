/*
 * Builds printf-style text in a std::string with locale-independent number output. formatText
 * walks the format, gathers the flags, width and precision of each % conversion into a Conversion,
 * skips length modifiers while noting them, and fetches each argument with va_arg at the type
 * those modifiers name. Integers go to formatInteger and reals to formatReal, both of which
 * produce digits with std::to_chars; characters and strings go straight to pad. pad applies the
 * width last, so every conversion is padded by the same rule.
 */
#include "helper/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillon_impl {

namespace {

// Flags, width and precision of one % conversion.
struct Conversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
};

// The digits at p as a width or precision, held below a million; p moves past them.
int readCount(const char*& p) {
    int n = 0;
    // Digits beyond the limit are still consumed: "%1234567d" stops growing at 123456 and leaves p
    // on the 'd'.
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n < 100000 ? n * 10 + (*p - '0') : n;
    return n;
}

void pad(std::string& out, const Conversion& s, const std::string& sign, const std::string& body,
         bool numeric) {
    const int len = static_cast<int>(sign.size() + body.size());
    const int fill = s.width > len ? s.width - len : 0;
    if (s.left) {
        out += sign + body;
        out.append(fill, ' ');
    } else if (s.zero && numeric) {
        out += sign;
        out.append(fill, '0');
        out += body;
    } else {
        out.append(fill, ' ');
        out += sign + body;
    }
}

void formatInteger(std::string& out, Conversion s, char conv, bool negative, uintmax_t magnitude) {
    const int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    char digits[72];
    // Base 8 of a 64-bit value needs 22 digits, well within the 72-byte array.
    auto r = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    std::string body(digits, r.ptr);
    if (conv == 'X')
        for (char& c : body)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.precision >= 0) {
        s.zero = false; // a precision turns the 0 flag off, as in C
        // "%.0d" with 0 prints no digits at all, only padding.
        if (s.precision == 0 && magnitude == 0)
            body.clear();
        else if (static_cast<int>(body.size()) < s.precision)
            body.insert(0, s.precision - body.size(), '0');
    }
    std::string sign;
    if (conv == 'd' || conv == 'i')
        sign = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
    else if (s.alt && conv == 'o' && (body.empty() || body[0] != '0'))
        body.insert(0, "0");
    else if (s.alt && magnitude != 0 && base == 16)
        sign = conv == 'X' ? "0X" : "0x";
    pad(out, s, sign, body, true);
}

void formatReal(std::string& out, const Conversion& s, char conv, long double value) {
    const double v = static_cast<double>(value);
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(conv)));
    const std::chars_format fmt = lower == 'f'   ? std::chars_format::fixed
                                  : lower == 'e' ? std::chars_format::scientific
                                                 : std::chars_format::general;
    // signbit is used rather than v < 0, so -0.0 prints as "-0".
    const bool negative = std::signbit(v);
    const double magnitude = negative ? -v : v;
    std::string body(32, '\0');
    // Each failed to_chars attempt doubles the buffer and retries; 32 bytes suffice for scientific
    // and general forms, while fixed forms of large magnitudes need more.
    for (;;) { // grow until the text fits (fixed notation of large numbers is long)
        auto r = std::to_chars(body.data(), body.data() + body.size(), magnitude, fmt,
                               s.precision < 0 ? 6 : s.precision);
        if (r.ec == std::errc()) {
            body.resize(r.ptr - body.data());
            break;
        }
        body.resize(body.size() * 2);
    }
    // For F, E and G the whole text is uppercased, including the exponent letter and infinity or
    // NaN text.
    if (conv != lower)
        for (char& c : body)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool finite = std::isfinite(v);
    const std::string sign = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
    // Only finite values take zero padding; infinities and NaN are padded with spaces.
    pad(out, s, sign, body, finite);
}

} // namespace

std::string formatText(const char* format, va_list args) {
    std::string out;
    // A null format yields an empty string.
    if (!format) return out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p++;
        Conversion s;
        for (;; ++p) {
            if (*p == '-')
                s.left = true;
            else if (*p == '+')
                s.plus = true;
            else if (*p == ' ')
                s.space = true;
            else if (*p == '0')
                s.zero = true;
            else if (*p == '#')
                s.alt = true;
            else
                break;
        }
        if (*p == '*') {
            s.width = va_arg(args, int);
            if (s.width < 0) {
                s.left = true;
                // The absolute value of INT32_MIN cannot be represented, so that width becomes 0.
                s.width = s.width == INT32_MIN ? 0 : -s.width;
            }
            ++p;
        } else {
            s.width = readCount(p);
        }
        if (*p == '.') {
            ++p;
            s.precision = 0;
            if (*p == '*') {
                // A negative precision from '*' behaves as no precision, because every later test
                // checks precision >= 0.
                s.precision = va_arg(args, int);
                ++p;
            } else {
                s.precision = readCount(p);
            }
        }
        int longs = 0;
        bool sizeT = false, maxT = false, ptrdiffT = false, longDouble = false;
        int shorts = 0;
        for (;; ++p) {
            if (*p == 'l')
                ++longs;
            else if (*p == 'h')
                ++shorts;
            else if (*p == 'z')
                sizeT = true;
            else if (*p == 'j')
                maxT = true;
            else if (*p == 't')
                ptrdiffT = true;
            else if (*p == 'L')
                longDouble = true;
            else
                break;
        }
        const char conv = *p;
        switch (conv) {
        case '%':
            out += '%';
            break;
        case 'd':
        case 'i': {
            intmax_t v;
            if (maxT)
                v = va_arg(args, intmax_t);
            else if (sizeT || ptrdiffT)
                v = va_arg(args, std::ptrdiff_t);
            else if (longs >= 2)
                v = va_arg(args, long long);
            else if (longs == 1)
                v = va_arg(args, long);
            else
                v = va_arg(args, int);
            // As in C, h narrows the promoted int back to short and hh narrows it to signed char,
            // so -1 passed to "%hhd" stays -1.
            if (shorts == 1)
                v = static_cast<short>(v);
            else if (shorts >= 2)
                v = static_cast<signed char>(v);
            // The magnitude is computed in unsigned arithmetic so that the most negative value
            // does not overflow.
            const uintmax_t m = v < 0 ? uintmax_t(0) - static_cast<uintmax_t>(v) : static_cast<uintmax_t>(v);
            formatInteger(out, s, conv, v < 0, m);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uintmax_t v;
            if (maxT)
                v = va_arg(args, uintmax_t);
            else if (sizeT || ptrdiffT)
                v = va_arg(args, std::size_t);
            else if (longs >= 2)
                v = va_arg(args, unsigned long long);
            else if (longs == 1)
                v = va_arg(args, unsigned long);
            else
                v = va_arg(args, unsigned);
            if (shorts == 1)
                v = static_cast<unsigned short>(v);
            else if (shorts >= 2)
                v = static_cast<unsigned char>(v);
            formatInteger(out, s, conv, false, v);
            break;
        }
        case 'c':
            // A character is padded as non-numeric, so a 0 flag still pads with spaces.
            pad(out, s, "", std::string(1, static_cast<char>(va_arg(args, int))), false);
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            // With a precision the text need not be terminated within it.
            const size_t len =
                s.precision >= 0 ? strnlen(text, static_cast<size_t>(s.precision)) : std::strlen(text);
            pad(out, s, "", std::string(text, len), false);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            formatReal(out, s, conv, longDouble ? va_arg(args, long double) : va_arg(args, double));
            break;
        default: // unknown or missing conversion: keep the text as written
            // At the end of the format, conv is the terminator: the rest is copied and the
            // function returns, because the loop's ++p would otherwise step past the end.
            out.append(start, conv ? p + 1 : p);
            if (!conv) return out;
            break;
        }
    }
    return out;
}

} // namespace quillon_impl
