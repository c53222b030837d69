// Number reading for record texts, always in the C locale: the program runs under the user's
// locale, yet record numbers are written with a decimal point.
#pragma once

#include <cstdint>

namespace quillon_impl {

// Reads one whole number the way "%d" does (leading white space, optional sign, digits) from
// text at *pos, moving *pos past it. Out-of-range values saturate at the 32-bit limits.
// Returns false, leaving *pos, when no number starts there.
bool scanInt(const char* text, int32_t length, int32_t* pos, int32_t* value);

// Reads one floating-point number the way "%lf" does (leading white space, optional sign,
// longest valid prefix, also hexadecimal) from text at *pos, moving *pos past it. Overflow
// saturates at the largest finite double, underflow gives zero; "inf" saturates likewise and
// "nan" is not taken as a number. Returns false, leaving *pos, when no number starts there.
bool scanDouble(const char* text, int32_t length, int32_t* pos, double* value);

// Narrows to single precision, saturating instead of overflowing.
float toFloat(double value);

// Reads up to `wanted` numbers separated by white space into values (as "%f %f ..." would);
// returns how many were read.
int scanFloats(const char* text, int32_t length, float* values, int wanted);

} // namespace quillon_impl
