// How a cell's text goes into a sheet: a number only when the whole text is a plain number, text
// otherwise, so that a comment like "=1+1" or "-check" never becomes a formula.
#pragma once

#include <optional>
#include <string_view>

namespace excel {

// The number a cell text stands for: an optional sign, digits with at most one "." and an
// optional exponent ("-1.5", ".5", "2E3"); nullopt for anything else, blanks included.
std::optional<double> numberOf(std::string_view text);

} // namespace excel
