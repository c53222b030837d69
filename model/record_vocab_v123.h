// The record texts of layout v123 (firmware 1.23 to 4.30) that differ from the current layouts'
// tables. Texts are compared exactly, case included; anything unknown gives the last code.
#pragma once

#include <cstdint>
#include <string_view>

// Sensor code: the six sensors of that time; the later names ("DENT high", "RAD", "CT20") give 11.
int32_t sensorCodeV123(std::string_view text);
// Anode/filter code, with the two filters ("W/Al Fischer" 11, "W/Al Sectra" 12) that only these
// records name; every other text gives 26.
int32_t anodeFilterCodeV123(std::string_view text);
// Trigger level code: "Low" 0, "25%" and "25% of peak" 1, anything else 4.
int32_t trigLevelCodeV123(std::string_view text);
