// The value type codes of measured values and their record names.
#pragma once

#include <cstdint>
#include <string_view>

namespace valuetype {
// Codes as stored in clsValue::ValueType; the record's Type attribute names them.
constexpr int32_t kV = 0;
constexpr int32_t Dose = 1;
constexpr int32_t DoseRate = 2;
constexpr int32_t DoseRatePeak = 3;
constexpr int32_t DosePerPulse = 4;
constexpr int32_t HVL = 5;
constexpr int32_t TotalFiltration = 6;
constexpr int32_t mAs = 7;
constexpr int32_t mA = 8;
constexpr int32_t mAsPerPulse = 9;
constexpr int32_t Illuminance = 10;
constexpr int32_t LuminanceCRT = 11;
constexpr int32_t LuminanceLCD = 12;
constexpr int32_t LuminanceBarco5MPA = 13;
constexpr int32_t Luminance = 14;
constexpr int32_t Gx = 15;
constexpr int32_t ExposureTime = 16;
constexpr int32_t Pulse = 17;
constexpr int32_t FramesPerSecond = 18;
constexpr int32_t FrameRate = 19;
constexpr int32_t Temperature = 20;
constexpr int32_t Pressure = 21;
constexpr int32_t Unknown = 22;

// The record name of a code; "Unknown" for 22 and any code outside the table.
std::string_view name(int32_t code);
// The code whose name equals text exactly (case-sensitive); Unknown when none does.
int32_t fromName(std::string_view text);
} // namespace valuetype
