// Small number and text helpers of the exposure model. Texts are bytes in Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// a / b, or 0 when b is 0. A quotient that is not finite throws vb::Overflow.
double SafeDivide(double a, double b);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigit(char c);
// Pairs of hexadecimal digits to bytes ("0aFF" -> 10, 255). Each pair is read up to its first
// non-hex character (none gives 0); odd lengths keep the old element count (3 -> 1, 5 -> 3,
// 7 -> 3, 9 -> 5 elements), the last element reading the single character left.
std::vector<uint8_t> HexToBytes(std::string_view text);
// Upper-case hexadecimal, two digits per byte.
std::string BytesToHex(const std::vector<uint8_t>& bytes);

// True for a null reference; anything that is not a reference is never "nothing".
template <typename T> bool IsNothing(T* p) {
    return p == nullptr;
}
inline bool IsNothing(std::nullptr_t) {
    return true;
}
template <typename T> bool IsNothing(const std::shared_ptr<T>& p) {
    return p == nullptr;
}
template <typename T> bool IsNothing(const std::unique_ptr<T>& p) {
    return p == nullptr;
}
template <typename T> bool IsNothing(const T&) {
    return false;
}

// Number of elements of an array; a list that holds none gives 0.
template <typename T, typename A> int32_t ArrayCount(const std::vector<T, A>& v) {
    return static_cast<int32_t>(v.size());
}
// Anything that is not an array counts 0.
template <typename T> int32_t ArrayCount(const T&) {
    return 0;
}

// The text with every decimal separator ("," or ".") turned into the user's one.
std::string FixDecimalSeparator(std::string_view text);

// The parts of text between the separators, as the old runtime split texts: "" has no parts,
// "a;;b" has three.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

// The program's code page is Windows-1252, which has the micro sign at 181.
constexpr uint8_t MicroSignCode() {
    return 181;
}
// The micro sign as one byte of text.
std::string MicroSign();
