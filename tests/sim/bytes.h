// Byte strings as tests send them on the line and expect them back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sim {

// The given byte strings one after another.
inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace sim
