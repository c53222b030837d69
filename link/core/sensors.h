// Sensor names, unit names and the conversions and number text of the instrument's live
// readings. Pure functions: the frame reader and the status window use them.
#pragma once

#include <cstdint>
#include <string>

namespace TavoTRX {

// The id that stands for "no sensor" in the instrument's lists.
constexpr int32_t NoSensor = -1;

// Display name of a sensor id; variant is the base unit's sensor variant (2 DENT, 3 RAD, any
// other value R/F), which only renames the two R/F sensors.
std::string SensorName(int32_t id, int32_t variant);

std::string DoseUnitName(uint8_t u);                // 0 Gy, 1 R, 2 Sv
std::string TimeUnitName(uint8_t u);                // 0 s, 1 m, 2 h
std::string LightUnitName(uint8_t type, uint8_t u); // illuminance (type 4) or luminance

// Imperial light units on request (u = 1). A result beyond a single is not finite.
float ConvertLight(float v, uint8_t type, uint8_t u);
// A dose rate that arrives in Gy/s into the chosen time and dose unit. A result beyond a
// single is not finite.
float ConvertRate(float v, uint8_t dose, uint8_t time);

// Engineering notation with an SI prefix, ending in the prefix (or a blank) so that a unit can
// follow: "12.30 m", "0.000 ". " - " when v cannot be shown.
std::string FormatSI(double v);

} // namespace TavoTRX
