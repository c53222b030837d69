// Where the exposure navigator moves the selection: typed numbers, arrow clicks and the "+" and
// "-" keys. Each returns the new selection, or the old one when nothing moves.
#pragma once

#include <cstdint>
#include <string>

// The number typed into the exposure-number box ("7", " 7 of 12 "): blanks trimmed, the part
// before the first blank, rounded to a whole number; the selection when it is no number in
// 1..count.
int32_t typedExposure(const std::string& text, int32_t selected, int32_t count);
// A click at x in an arrow picture of width w: the outer half jumps to the end, the inner half
// steps by one.
int32_t backArrowTarget(int32_t selected, int32_t count, double x, double w);
int32_t forwardArrowTarget(int32_t selected, int32_t count, double x, double w);
// "+" (43) and "-" (45); any other key leaves the selection.
int32_t keyTarget(int32_t KeyAscii, int32_t selected, int32_t count);
