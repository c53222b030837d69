/*
 * Shifts and packs 32-bit values through unsigned arithmetic, so the sign bit moves in and out
 * like any other bit and no shift overflows.
 */
#include "link/core/shift32.h"

namespace TavoTRX {

namespace {
uint32_t bits(int32_t v) {
    return static_cast<uint32_t>(v);
}
// Two's complement, defined since C++20.
int32_t value(uint32_t b) {
    return static_cast<int32_t>(b);
}
} // namespace

int32_t Pow2(int32_t n) {
    if (n < 0 || n > 31) return 0;
    return value(1u << n);
}

int32_t ShiftLeft32(int32_t v, int32_t n) {
    if (n < 1) return v;
    if (n > 31) return 0;
    return value(bits(v) << n);
}

int32_t ShiftRight32(int32_t v, int32_t n) {
    if (n < 1) return v;
    if (n > 31) return 0;
    return value(bits(v) >> n);
}

int32_t BytesToLong(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    // BytesToLong(0x80, 0, 0, 1) gives the pattern 0x80000001, which is -2147483647.
    return ShiftLeft32(b0, 24) | ShiftLeft32(b1, 16) | ShiftLeft32(b2, 8) | b3;
}

} // namespace TavoTRX
