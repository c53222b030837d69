// Numbers and dates with the semantics the program's files and records were written under:
// locale-aware numeric test and conversion, 32-bit whole numbers rounding halves to even,
// Format patterns rounding halves away from zero, general number text of 15 digits.
// Every number text of the program goes through here; nobody formats numbers ad hoc.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vb {

// Raised where the old runtime raised a run-time error; decoders let it reach their caller.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class TypeMismatch : public Error { // text that is no number (or date)
  public:
    using Error::Error;
};
class Overflow : public Error { // whole number out of range, or a non-finite result
  public:
    using Error::Error;
};
class DivisionByZero : public Error {
  public:
    using Error::Error;
};

// The user's decimal separator ('.' or ','), read on first use from the user's numeric locale
// (LC_ALL / LC_NUMERIC / LANG); tests set it explicitly. Digit grouping is the other one of the two.
char decimalSeparator();
void setDecimalSeparator(char sep);

// Numeric test and conversion under the user's separator: blanks around the number, a sign,
// digits with at most one decimal separator, an exponent (E or e), and grouping characters
// between digits are accepted; "" and "abc" are not numeric, nor is a number beyond a Double.
// Not accepted: "&H" hexadecimal, currency signs, trailing signs and parentheses.
bool IsNumeric(std::string_view text);
double CDbl(std::string_view text);  // TypeMismatch for no number, Overflow beyond a Double
int32_t CLng(double value);          // halves to even; throws Overflow outside 32 bits
int32_t CLng(std::string_view text); // CDbl then CLng
int16_t CInt(double value);          // halves to even; throws Overflow outside 16 bits
uint8_t CByte(double value);         // halves to even; throws Overflow outside 0..255
// The leading number of a text, '.' as separator whatever the locale, 0 when none ("12abc" -> 12).
double Val(std::string_view text);

// Number patterns: "0" digit always shown, "#" digit shown when significant, "." the user's
// decimal separator, a blank a literal. Rounds to the pattern's decimals, halves away from zero.
// Used patterns include "0", "0.0", "0.00", "0.000", "00", "##.00", "###.0",
// "### ### ### ##0.000", "### ### ### ##0.0". Rounding works on the shortest text that reads back
// as the value (2.675 -> "2.68"); a literal shows only where a digit stands to its left; digits
// beyond the leftmost placeholder go in front; a result that rounds to zero has no minus sign.
// An empty pattern gives the general number text; a non-finite value throws Overflow.
std::string Format(double value, std::string_view pattern);
// General number text (CStr/Str of a Double): up to 15 significant digits, no grouping, the
// user's decimal separator, exponent form from 1E+15 up and below 0.0001 ("1E-05"). Non-finite
// values throw Overflow.
std::string GeneralNumber(double value);
// Whole numbers as plain decimal text.
std::string IntText(int64_t value);

// Dates are days since 1899-12-30 with the time of day as the fraction, as the log stores them.
using Date = double;
Date DateSerial(int year, int month, int day);
Date TimeSerial(int hour, int minute, int second);
int Year(Date d);
int Month(Date d);
int Day(Date d);
int Hour(Date d);
int Minute(Date d);
int Second(Date d);
// The clock, overridable in tests (nullptr restores the system clock).
Date Now();
void setClock(Date (*clock)());
// Date patterns: "yyyy-mm-dd", "hh:mm", "hh:mm:ss", "dd.mm.yyyy" and the like (mm right after
// an hour or before a second is minutes, as in the old runtime; "nn" is always minutes), and the
// names "Short Date", "Long Time", "General Date". Dates outside 100..9999 throw Overflow.
std::string FormatDate(Date d, std::string_view pattern);
// The system's short date ("yyyy-mm-dd" here) and long time ("hh:mm:ss") texts.
std::string ShortDateText(Date d);
std::string LongTimeText(Date d);
// Date test and conversion: "yyyy-mm-dd" (also with "/" or "."), "dd.mm.yyyy", each optionally
// followed by " hh:mm[:ss]", or a time alone. CDate throws TypeMismatch when !IsDate.
bool IsDate(std::string_view text);
Date CDate(std::string_view text);

} // namespace vb
