// The record texts of the current layouts (v450, v600) and the exposure codes they give. Texts
// are compared exactly, case included; the first matching row wins.
#pragma once

#include <cstdint>
#include <string_view>

class clsExposure;

// Sensor: sets ExpSensor and ExpEdVariant, and gives Factors its bounds where the sensor has
// calibration factors. withNewestNames adds the names that only v600 records use.
void applySensorName(clsExposure& e, std::string_view text, bool withNewestNames);
// Anode/filter combination code (26 for any other text).
int32_t anodeFilterCode(std::string_view text);
// Trigger level code (4 for any other text).
int32_t trigLevelCode(std::string_view text);
// Calculation delay: a number (either separator), then the delay texts ("4 s"); else unchanged.
void applyCalcDelay(double& delay, std::string_view text);
// Generator: 0 for "AMX4P", 1 for anything else.
int32_t generatorCode(std::string_view text);
