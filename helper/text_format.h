// printf-style formatting that ignores the process locale: the program switches to the user's
// locale, while the texts the library builds must keep the C locale's decimal point.
#pragma once

#include <cstdarg>
#include <string>

namespace quillon_impl {

// Formats into a new text. Supports flags - + space 0 #, width and precision (also *), the
// length modifiers hh h l ll z j t L, and the conversions d i u o x X c s f F e E g G %.
// An unknown conversion is copied as it stands.
std::string formatText(const char* format, va_list args);

} // namespace quillon_impl
