/*
 * Decides whether a cell text is a number by first scanning it against a strict grammar and only
 * then converting it with std::from_chars. Texts such as "inf" or "nan", which from_chars would
 * accept, are therefore refused.
 */
#include "excel/cell_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace excel {

std::optional<double> numberOf(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: "." and "-" alone fail, while ".5"
    // and "5." pass.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    // from_chars takes no leading '+'.
    const std::string_view body = text[0] == '+' ? text.substr(1) : text;
    double v = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // An exponent out of range, such as "1E999", makes from_chars report an error and gives
    // nullopt.
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace excel
