/*
 * Computes 16-bit record checksums from a 256-entry table built at compile time, one input byte
 * per step, starting from 0xFFFF. One variant leaves carriage returns out of the sum.
 */
#define QUILLON_BUILD
#include "helper/quillon.h"

#include <array>

namespace {

// Table of the polynomial 0x1021, most significant bit first.
constexpr std::array<uint16_t, 256> makeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
        // Each entry is the register left after eight shift-and-xor steps with the byte placed in
        // the high half.
        unsigned crc = n << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        t[n] = static_cast<uint16_t>(crc & 0xFFFF);
    }
    return t;
}
constexpr auto kTable = makeTable();

template <bool SkipCR> int32_t crc16(const uint8_t* buffer, int32_t start, int32_t length) {
    unsigned crc = 0xFFFF;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = buffer[static_cast<int64_t>(start) + i];
        if (SkipCR && b == 13) continue;
        // The register's high byte xor the input byte picks the entry, and the low byte moves up
        // into the high half.
        crc = ((crc << 8) & 0xFFFF) ^ kTable[((crc >> 8) ^ b) & 0xFF];
    }
    return static_cast<int32_t>(crc);
}

} // namespace

extern "C" {

int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length) {
    return crc16<false>(buffer, start, length);
}

int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length) {
    return crc16<true>(buffer, start, length);
}

} // extern "C"
