// The CSV export of the exposure log: one ";"-separated line per exposure, no header.
#pragma once

#include <string>
#include <string_view>

namespace logcsv {
inline constexpr std::string_view Delimiter = ";";

// A cell as written: unchanged, unless it holds the delimiter, a double quote or a line break;
// then it is put in double quotes with inner quotes doubled, so it cannot split the line.
std::string Cell(std::string_view text);
} // namespace logcsv
