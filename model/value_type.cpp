/*
 * Maps value type codes to their record names and back through one table indexed by the code
 * itself. name clamps every code outside 0..22 to the last entry, and fromName searches codes
 * 0..21 in order with an exact comparison, falling back to Unknown when nothing matches.
 */
#include "model/value_type.h"

#include <array>

namespace valuetype {
namespace {
// The position of each name is its code, so inserting or reordering an entry shifts every code
// after it; the size 23 must stay Unknown + 1 so that names[Unknown] exists.
constexpr std::array<std::string_view, 23> names = {"kV",
                                                    "Dose",
                                                    "DoseRate",
                                                    "DoseRatePeak",
                                                    "DosePerPulse",
                                                    "HVL",
                                                    "TotalFiltration",
                                                    "mAs",
                                                    "mA",
                                                    "mAsPerPulse",
                                                    "Illuminance",
                                                    "LuminanceCRT",
                                                    "LuminanceLCD",
                                                    "LuminanceBarco5MPA",
                                                    "Luminance",
                                                    "Gx",
                                                    "ExposureTime",
                                                    "Pulse",
                                                    "FramesPerSecond",
                                                    "FrameRate",
                                                    "Temperature",
                                                    "Pressure",
                                                    "Unknown"};
} // namespace

std::string_view name(int32_t code) {
    // A code of -1 or 40 reads as "Unknown" instead of indexing outside the array.
    if (code < 0 || code > Unknown) return names[Unknown];
    return names[static_cast<size_t>(code)];
}

int32_t fromName(std::string_view text) {
    // "Unknown" itself is no received type: only 0..21 are looked up.
    for (int32_t code = 0; code < Unknown; ++code) {
        // The comparison is exact, so "kv" or "Dose " with a trailing space both give Unknown.
        if (names[static_cast<size_t>(code)] == text) return code;
    }
    return Unknown;
}
} // namespace valuetype
