// Number texts with the old runtime's semantics. Conversions parse their own grammar and hand a
// plain "C" text to the standard library, so the process locale never changes a result.
#include "platform/numbers.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace vb {

namespace {

// 0 means "not decided yet": the separator is read from the user's locale on first use.
std::atomic<char> gSeparator{0};

char separatorFromEnvironment() {
    // The locale the user configured (LC_ALL, LC_NUMERIC, LANG), whatever the process has set.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    char sep = (radix != nullptr && radix[0] == ',') ? ',' : '.';
    freelocale(loc);
    return sep;
}

char groupingSeparator() {
    return decimalSeparator() == ',' ? '.' : ',';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Rewrites a numeric text of the user's locale as a plain "C" number ("-1234.5e3"); false when the
// text is no number.
bool normalise(std::string_view text, std::string& out) {
    const char dec = decimalSeparator();
    const char grp = groupingSeparator();
    size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    out.clear();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < n) {
        char c = text[i];
        if (isDigit(c)) {
            out += c;
            ++digits;
        } else if (c == grp && digits > 0 && i + 1 < n && isDigit(text[i + 1])) {
            // grouping between digits of the whole part only
        } else {
            break;
        }
        ++i;
    }
    if (i < n && text[i] == dec) {
        out += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            out += text[i++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
        size_t expDigits = 0;
        while (i < n && isDigit(text[i])) {
            out += text[i++];
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    return i == n;
}

// Converts a plain "C" number text; overflow is an error, underflow gives 0.
double parsePlain(const std::string& plain) {
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    errno = 0;
    double v = strtod_l(plain.c_str(), nullptr, cLocale);
    if (std::isinf(v)) throw Overflow("Overflow");
    if (errno == ERANGE && std::fabs(v) < 1.0) return 0.0;
    return v;
}

// Rounds halves to even; exact for every double.
double roundHalfEven(double v) {
    double fl = std::floor(v);
    double diff = v - fl;
    if (diff > 0.5) return fl + 1.0;
    if (diff < 0.5) return fl;
    return std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
}

double roundedInRange(double value, double lo, double hi) {
    if (!std::isfinite(value)) throw Overflow("Overflow");
    double r = roundHalfEven(value);
    if (r < lo || r > hi) throw Overflow("Overflow");
    return r;
}

// The shortest decimal digits that read back as |value|: digits without leading zeros and the
// decimal exponent of the first digit (value = 0.d1d2d3... * 10^(exp+1)).
struct Decimal {
    std::string digits; // "" for zero
    int exp = 0;
};

Decimal shortestDecimal(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    Decimal d;
    size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (isDigit(s[i])) d.digits += s[i];
    d.exp = std::atoi(std::string(s.substr(e + 1)).c_str());
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) d.exp = 0;
    return d;
}

// |value| rounded to `decimals` places, halves away from zero, on its shortest decimal text.
// Returns the whole part's digits ("" for zero) and exactly `decimals` fraction digits.
void roundDecimal(double value, int decimals, std::string& whole, std::string& fraction) {
    Decimal d = shortestDecimal(value);
    // All digits as a fixed-point string: positions 0.. are 10^exp, 10^(exp-1), ...
    // Digit index k has weight 10^(exp-k). Keep digits with weight >= 10^-decimals.
    std::string all; // digits of whole part followed by `decimals` fraction digits
    int wholeLen = d.digits.empty() ? 0 : std::max(d.exp + 1, 0);
    all.assign(static_cast<size_t>(wholeLen + decimals), '0');
    bool roundUp = false;
    for (size_t k = 0; k < d.digits.size(); ++k) {
        int pos = wholeLen - 1 - (d.exp - static_cast<int>(k)); // index in `all`
        if (pos < 0) continue;                                  // cannot happen: wholeLen covers exp
        if (pos < static_cast<int>(all.size())) {
            all[static_cast<size_t>(pos)] = d.digits[k];
        } else if (pos == static_cast<int>(all.size())) {
            roundUp = d.digits[k] >= '5'; // the first dropped digit decides: halves go up
            break;
        }
    }
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9')
            all[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++all[static_cast<size_t>(i)];
        else {
            all.insert(all.begin(), '1');
            ++wholeLen;
        }
    }
    whole = all.substr(0, static_cast<size_t>(wholeLen));
    fraction = all.substr(static_cast<size_t>(wholeLen));
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

bool isPlaceholder(char c) {
    return c == '0' || c == '#';
}

} // namespace

char decimalSeparator() {
    char sep = gSeparator.load();
    if (sep == 0) {
        sep = separatorFromEnvironment();
        char expected = 0;
        if (!gSeparator.compare_exchange_strong(expected, sep)) sep = expected;
    }
    return sep;
}

void setDecimalSeparator(char sep) {
    gSeparator.store(sep == ',' ? ',' : '.');
}

bool IsNumeric(std::string_view text) {
    std::string plain;
    if (!normalise(text, plain)) return false;
    try {
        parsePlain(plain);
    } catch (const Overflow&) {
        return false; // the old test converted the text, and a Double overflow failed it
    }
    return true;
}

double CDbl(std::string_view text) {
    std::string plain;
    if (!normalise(text, plain)) throw TypeMismatch("Type mismatch");
    return parsePlain(plain);
}

int32_t CLng(double value) {
    return static_cast<int32_t>(roundedInRange(value, -2147483648.0, 2147483647.0));
}
int32_t CLng(std::string_view text) {
    return CLng(CDbl(text));
}
int16_t CInt(double value) {
    return static_cast<int16_t>(roundedInRange(value, -32768.0, 32767.0));
}
uint8_t CByte(double value) {
    return static_cast<uint8_t>(roundedInRange(value, 0.0, 255.0));
}

double Val(std::string_view text) {
    // Blanks, tabs and line feeds are skipped anywhere, as the old runtime did.
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    std::string plain;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') plain += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        plain += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        plain += s[i++];
        while (i < s.size() && isDigit(s[i]))
            plain += s[i++], ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j]))
            exp += s[j++], ++expDigits;
        if (expDigits > 0) plain += exp;
    }
    return parsePlain(plain);
}

std::string Format(double value, std::string_view pattern) {
    if (pattern.empty()) return GeneralNumber(value);
    if (!std::isfinite(value)) throw Overflow("Overflow");
    size_t dot = pattern.find('.');
    std::string_view intPat = pattern.substr(0, dot);
    std::string_view fracPat = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
    int decimals = 0;
    for (char c : fracPat)
        if (isPlaceholder(c)) ++decimals;

    std::string whole, fraction;
    roundDecimal(value, decimals, whole, fraction);

    // Whole part: fill the pattern from the right; digits beyond its leftmost placeholder go in
    // front. A literal is shown only where a digit stands somewhere to its left.
    std::string out;
    int remaining = static_cast<int>(whole.size());
    int zerosLeft = 0;
    for (char c : intPat)
        if (c == '0') ++zerosLeft;
    int firstPlaceholder = -1;
    for (size_t i = 0; i < intPat.size(); ++i)
        if (isPlaceholder(intPat[i])) {
            firstPlaceholder = static_cast<int>(i);
            break;
        }
    for (int i = static_cast<int>(intPat.size()) - 1; i >= 0; --i) {
        char c = intPat[static_cast<size_t>(i)];
        if (isPlaceholder(c)) {
            if (c == '0') --zerosLeft;
            if (remaining > 0) {
                if (i == firstPlaceholder) {
                    out.insert(0, whole.substr(0, static_cast<size_t>(remaining)));
                    remaining = 0;
                } else {
                    out.insert(out.begin(), whole[static_cast<size_t>(--remaining)]);
                }
            } else if (c == '0') {
                out.insert(out.begin(), '0');
            }
        } else if (remaining > 0 || zerosLeft > 0) {
            out.insert(out.begin(), c);
        }
    }
    if (firstPlaceholder < 0 && remaining > 0) out.insert(0, whole.substr(0, static_cast<size_t>(remaining)));

    if (dot != std::string_view::npos) {
        // Trailing "#" places drop their zeros.
        std::string frac;
        size_t k = 0;
        for (char c : fracPat)
            frac += isPlaceholder(c) ? fraction[k++] : c;
        size_t keep = frac.size();
        for (size_t i = fracPat.size(); i-- > 0;) {
            if (fracPat[i] == '#' && frac[i] == '0')
                keep = i;
            else if (isPlaceholder(fracPat[i]))
                break;
        }
        out += decimalSeparator();
        out += frac.substr(0, keep);
    }
    // No minus sign on a result that rounded to zero.
    bool nonZero = !whole.empty() || fraction.find_first_not_of('0') != std::string::npos;
    if (value < 0 && nonZero) out.insert(out.begin(), '-');
    return out;
}

std::string GeneralNumber(double value) {
    if (!std::isfinite(value)) throw Overflow("Overflow");
    if (value == 0.0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value)); // 15 significant digits, correctly rounded
    std::string s(buf);
    size_t e = s.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (isDigit(s[i])) digits += s[i];
    int exp = std::atoi(s.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    const char dec = decimalSeparator();
    if (exp >= 15 || exp < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += dec;
            out += digits.substr(1);
        }
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += ebuf;
    } else if (exp < 0) {
        out += '0';
        out += dec;
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += digits;
    } else {
        size_t wholeLen = static_cast<size_t>(exp) + 1;
        if (digits.size() <= wholeLen) {
            out += digits;
            out.append(wholeLen - digits.size(), '0');
        } else {
            out += digits.substr(0, wholeLen);
            out += dec;
            out += digits.substr(wholeLen);
        }
    }
    return out;
}

std::string IntText(int64_t value) {
    return std::to_string(value);
}

} // namespace vb
