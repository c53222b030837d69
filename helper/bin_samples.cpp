/*
 * Turns packed sample words into doubles, each scaled by the gain its top five bits select.
 */
#include "helper/analyses.h"

namespace quillon_impl {

int32_t BinSamplesToDouble(const uint16_t* words, const double* gains, double* out, int32_t count) {
    if (count < 1 || count > 5000 || !words || !gains || !out) return -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t raw = words[i] & 0x7FF;
        // Bit 10 carries the sign, so a raw 0x7FF becomes -1 and 0x400 becomes -1024.
        const int32_t v = (raw & 0x400) ? raw - 0x800 : raw; // 11-bit two's complement
        out[i] = v * gains[(words[i] >> 11) & 0x1F];
    }
    return 0;
}

} // namespace quillon_impl
