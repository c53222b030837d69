/*
 * Turns one live value event frame into display text. The kind byte at element 5 chooses which of
 * three floats (A, B, C) is shown and how. Rate and light readings go through unit conversion
 * first, and a non-finite result falls back to " - ". Type, unit and time bytes select the
 * conversion and the unit names.
 */
#include "link/core/live_reading.h"

#include "link/core/sensors.h"
#include "platform/numbers.h"
#include "platform/quillon_binder.h"

#include <cmath>

namespace TavoTRX {

namespace {

constexpr int32_t kLiveValueLen = 3 + 18;
constexpr uint8_t kTransparentType = 13;
const std::string kNoReading = " - ";

// Reading A, B or C: single floats at elements 11, 15 and 19.
float reading(const FrameBytes& rx, int32_t element) {
    // The one-based element becomes the zero-based offset into the frame's values.
    return quillon::auxGetFloat32(rx.values().data(), element - 1);
}

std::string rateText(float v, uint8_t unit, uint8_t time) {
    const float r = ConvertRate(v, unit, time);
    if (!std::isfinite(r)) return kNoReading;
    return FormatSI(r) + DoseUnitName(unit) + "/" + TimeUnitName(time);
}

std::string lightText(float v, uint8_t type, uint8_t unit) {
    const float l = ConvertLight(v, type, unit);
    if (!std::isfinite(l)) return kNoReading;
    // The decimals shrink as the value grows: 1234.5 uses "0", 56.78 uses "0.0", 5.6 uses "0.00".
    const char* pattern = l >= 1000 ? "0" : l >= 100 ? "0.0" : "0.00";
    return vb::Format(l, pattern) + " " + LightUnitName(type, unit);
}

std::string doseText(float v, uint8_t unit) {
    static const char* const kUnits[] = {"Gy", "Gycm", "R", "Rcm"};
    // A unit code of 4 or more gets the number with no unit name.
    return FormatSI(v) + (unit < 4 ? kUnits[unit] : "");
}

} // namespace

std::string LiveValueText(const FrameBytes& rx, bool& skipNextReading) {
    // The length checks come first, so a short frame never reaches the float reads.
    if (rx.Count() < kLiveValueLen + 2 || rx(1) < kLiveValueLen) return kNoReading;
    const uint8_t kind = rx(5), type = rx(6), unit = rx(8), time = rx(9);
    const float a = reading(rx, 11), b = reading(rx, 15), c = reading(rx, 19);

    // Only kinds 3, 4 and 6 consume the skip flag; other kinds leave it set for the next dose or
    // rate reading.
    if (kind == 3 || kind == 4 || kind == 6) {
        // The first reading after an exposure still shows the exposure's own dose.
        if (skipNextReading) {
            skipNextReading = false;
            return kNoReading;
        }
    }
    const auto finite = [](float v) { return std::isfinite(v); };
    switch (kind) {
    case 0:
        return finite(c) ? rateText(c, unit, time) : kNoReading;
    case 1:
        // Reading C is divided by 1000 before SI formatting with an "A" suffix.
        return finite(c) ? FormatSI(c / 1000.0f) + "A" : kNoReading;
    case 2:
        return finite(b) ? lightText(b, type, unit) : kNoReading;
    case 3:
        return finite(a) ? doseText(a, unit) : kNoReading;
    case 4:
        return finite(b) ? rateText(b, unit, time) : kNoReading;
    case 5:
        // Kind 5 shows a rate only for type 13; any other type gives " - ".
        return type == kTransparentType && finite(c) ? rateText(c, unit, time) : kNoReading;
    case 6:
        return finite(a) ? FormatSI(a) + DoseUnitName(unit) : kNoReading;
    default:
        return kNoReading;
    }
}

} // namespace TavoTRX
