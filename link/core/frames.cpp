/*
 * Computes and checks the one-byte sums that close each frame, builds a command buffer from class,
 * code and data, and adds the STX for the wire. makeFrame relies on FrameChecksum to fill the last
 * element.
 */
#include "link/core/frames.h"

namespace TavoTRX {

namespace {

// The low byte of the sum of elements 1..last.
uint8_t sumUpTo(const FrameBytes& b, int32_t last) {
    unsigned sum = 0;
    for (int32_t i = 1; i <= last; ++i)
        sum += b(i);
    return static_cast<uint8_t>(sum & 0xFF);
}

} // namespace

uint8_t FrameChecksum(FrameBytes& b) {
    const int32_t n = b.Count();
    if (n == 0) return 0;
    if (n < 3) {
        b(n) = 0;
        return 0;
    }
    // For FrameGetModeBits the buffer is 03 07 10 6B, so CHK = 3+7+16+107 = 133 (0x85).
    b(n) = sumUpTo(b, n - 1);
    return b(n);
}

bool FrameSumIsRight(const FrameBytes& rx) {
    if (rx.Count() < 1) return false;
    const int32_t len = rx(1);
    // A LEN beyond the bytes received means the frame is incomplete, and nothing past the buffer
    // is read.
    if (len + 2 > rx.Count()) return false;
    return sumUpTo(rx, len + 1) == rx(len + 2);
}

FrameBytes makeFrame(uint8_t frameClass, uint8_t code, std::span<const uint8_t> data) {
    const auto len = static_cast<int32_t>(3 + data.size());
    // There are LEN elements after the LEN element itself, plus that element and CHK.
    FrameBytes b(len + 2);
    b(1) = static_cast<uint8_t>(len);
    b(2) = FrameAddress;
    b(3) = frameClass;
    b(4) = code;
    for (size_t k = 0; k < data.size(); ++k)
        b(5 + static_cast<int32_t>(k)) = data[k];
    FrameChecksum(b);
    return b;
}

std::vector<uint8_t> wireBytes(const FrameBytes& b) {
    std::vector<uint8_t> out;
    out.reserve(b.values().size() + 1);
    // The STX is outside the buffer and therefore outside the checksum.
    out.push_back(STX);
    out.insert(out.end(), b.values().begin(), b.values().end());
    return out;
}

} // namespace TavoTRX
