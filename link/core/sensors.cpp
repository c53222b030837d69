/*
 * Turns the instrument's sensor ids and unit codes into display text and converts live readings
 * between units. Names come from a fixed table searched in order, but the two ids 0x0001FF00 and
 * 0x0002FF00 are renamed by variant before the table is searched. Unit names and conversions
 * switch on small unit codes and give an empty name for a code they do not know. Conversions
 * multiply in double and narrow through toSingle, and FormatSI scales a value into engineering
 * notation for the status text.
 */
#include "link/core/sensors.h"

#include "model/utils.h"
#include "platform/numbers.h"

#include <cmath>
#include <limits>

namespace TavoTRX {

namespace {

struct Named {
    int32_t id;
    const char* name;
};

constexpr Named kSensors[] = {
    {0x00000000, "Mammography Mo/Mo"},
    {0x00000100, "Mammography Mo/Mo p"},
    {0x00000200, "Mammography Mo/Rh"},
    {0x00000300, "Mammography Mo/Rh"},
    {0x00000400, "Mammography Mo/Rh p"},
    {0x00000500, "Mammography Mo/Al"},
    {0x00000600, "Mammography Rh/Rh"},
    {0x00000700, "Mammography Rh/Al"},
    {0x00000800, "Mammography W/Rh"},
    {0x00000900, "Mammography W/Ag"},
    {0x00000A00, "Mammography W/Al S"},
    {0x00000B00, "Mammography W/Al H"},
    {0x00000C00, "Mammography W/Rh"},
    {0x00000D00, "Mammography W/Rh p"},
    {0x00000E00, "Mammography W/Mo"},
    {0x00000F00, "Mammography W/Rh*"},
    {0x00001000, "Mammography W/Rh* p"},
    {0x00001100, "Mammography W/Al"},
    {0x00001200, "Mammography W/Al p"},
    {0x00001300, "Mammography W/Al combo"},
    {0x0103FF00, "mAs"},
    {0x0204FF00, "Illuminance"},
    {0x0205FF00, "Luminance CRT"},
    {0x0206FF00, "Luminance LCD"},
    {0x020CFF00, "Luminance Barco 5MPA"},
    {0x0207FF00, "GX"},
    {0x0308FF00, "CT Dose"},
    {0x0409FF00, "Survey R/F"},
    {0x040AFF00, "Survey Mammography"},
    {0x040BFF00, "Survey Nuclear Medicine"},
    {0x050DFF00, "Transparent"},
    {0x060EFF00, "CT20 Dose"},
};

constexpr uint8_t kIlluminanceType = 4;

// A double result stored into a single: beyond its range it is no number the program shows.
float toSingle(double v) {
    // Only finite values are tested, so NaN and infinities go to the cast unchanged. A finite
    // double too large for a float is returned as infinity rather than left to the cast.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

} // namespace

std::string SensorName(int32_t id, int32_t variant) {
    // The two R/F ids take their name from variant alone: 0x0002FF00 gives "DENT high" with
    // variant 2, "RAD" with 3, and "R/F high" with any other value.
    if (id == 0x0001FF00 || id == 0x0002FF00) {
        const bool low = id == 0x0001FF00;
        if (variant == 2) return low ? "DENT low" : "DENT high";
        if (variant == 3) return "RAD";
        return low ? "R/F low" : "R/F high";
    }
    if (id == NoSensor) return "  none  ";
    // A linear search in which the first entry with the id wins; an id not in the table falls
    // through to the numbered text.
    for (const Named& s : kSensors)
        if (s.id == id) return s.name;
    return "unknown sensor " + vb::IntText(id);
}

std::string DoseUnitName(uint8_t u) {
    switch (u) {
    case 0:
        return "Gy";
    case 1:
        return "R";
    case 2:
        return "Sv";
    default:
        return "";
    }
}

std::string TimeUnitName(uint8_t u) {
    switch (u) {
    case 0:
        return "s";
    case 1:
        return "m";
    case 2:
        return "h";
    default:
        return "";
    }
}

std::string LightUnitName(uint8_t type, uint8_t u) {
    const bool illuminance = type == kIlluminanceType;
    if (u == 0) return illuminance ? "lux" : "cd/m2";
    if (u == 1) return illuminance ? "fc" : "fL";
    return "";
}

float ConvertLight(float v, uint8_t type, uint8_t u) {
    // Any unit code other than 1 leaves the value as it is, so 100 lux stays 100, while with u 1
    // it becomes 9.2903 fc.
    if (u != 1) return v;
    // lux to foot-candles, cd/m2 to foot-lamberts
    return toSingle(v * (type == kIlluminanceType ? 0.092903 : 0.29186));
}

float ConvertRate(float v, uint8_t dose, uint8_t time) {
    // Time scaling is done in float before the dose step: 2 Gy/s with time 1 becomes 120, and with
    // dose 1 it then becomes 120 × 114.1 = 13692.
    if (time == 1)
        v = v * 60.0f;
    else if (time == 2)
        v = v * 3600.0f;
    if (dose == 1) v = toSingle(v * 114.1);
    return v;
}

std::string FormatSI(double v) {
    static const char* const kPrefix[] = {" p", " n", nullptr, " m", " ", " k", " M", " G"};
    try {
        if (!std::isfinite(v)) return " - ";
        int e = 0;
        // Zero skips the scaling and prints as "0.000 " with e 0.
        if (v != 0) {
            // The exponent is held to -4..3, the range kPrefix covers: 12300 becomes 12.3 with e 1
            // and prints as "12.30 k". A value still at 1000 or more when e reaches 3 falls to the
            // general format below.
            while (std::fabs(v) >= 1000 && e < 3) {
                v /= 1000;
                ++e;
            }
            while (std::fabs(v) < 1 && e > -4) {
                v *= 1000;
                --e;
            }
        }
        const double a = std::fabs(v);
        std::string text;
        if (a >= 1000)
            text = vb::GeneralNumber(v);
        else if (a >= 100)
            text = vb::Format(v, "###.0");
        else if (a >= 10)
            text = vb::Format(v, "##.00");
        else
            text = vb::Format(v, "0.000");
        // e of -2 never reads kPrefix, whose slot for it is null; the micro sign takes its place.
        return text + (e == -2 ? " " + MicroSign() : std::string(kPrefix[e + 4]));
    } catch (const vb::Error&) {
        return " - ";
    }
}

} // namespace TavoTRX
