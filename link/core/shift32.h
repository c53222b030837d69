// 32-bit shifts on the bit pattern of a signed value, never overflowing: the frames carry
// sensor ids whose top byte may have its high bit set.
#pragma once

#include <cstdint>

namespace TavoTRX {

// 2^n for n 0..30, the sign bit alone for 31, 0 for any other n.
int32_t Pow2(int32_t n);
// Logical shifts of the 32-bit pattern; n below 1 returns v, n above 31 returns 0.
int32_t ShiftLeft32(int32_t v, int32_t n);
int32_t ShiftRight32(int32_t v, int32_t n);
// b0 most significant; b0 >= 0x80 gives a negative value.
int32_t BytesToLong(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

} // namespace TavoTRX
