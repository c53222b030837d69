/*
 * Turns setting texts of the current layouts into exposure codes by walking small tables in order
 * and taking the first exact match. A sensor row also sets the detector variant and, for sensors
 * with factors, sizes Factors.
 */
#include "model/record_vocab.h"

#include "model/exposure.h"
#include "model/record_vocab_lookup.h"
#include "model/utils.h"
#include "platform/numbers.h"

namespace {

struct SensorName {
    std::string_view text;
    int32_t code;
    int32_t variant;
    int32_t factorsUpper; // -1: Factors left as they are
    // Matched only when the caller allows the newest names.
    bool newestOnly;
};

// Example: "DENT high" gives RfHigh with variant 2 and 22 zeroed factors (indices 0 to 21);
// "Light" leaves Factors untouched.
constexpr SensorName kSensorNames[] = {
    {"R/F high", sensor::RfHigh, 0, 21, false},
    {"DENT high", sensor::RfHigh, 2, 21, false},
    {"RAD", sensor::RfHigh, 3, 21, false},
    {"R/F low", sensor::RfLow, 0, 21, false},
    {"DENT low", sensor::RfLow, 2, 21, false},
    {"Mammography", sensor::Mammography, 0, 17, false},
    {"mAs/mA", sensor::mAs, 0, 0, false},
    {"Light", sensor::Light, 0, -1, false},
    {"CT Dose", sensor::CTDose, 0, -1, false},
    {"CT20", sensor::CT20, 0, -1, false},
    {"Survey R/F", sensor::SurveyRF, 0, -1, false},
    {"Survey Mammography", sensor::SurveyMammography, 0, -1, true},
    {"Survey Nuclear Med.", sensor::SurveyNuclearMedicine, 0, -1, true},
    {"Transparent", sensor::Transparent, 0, -1, true},
};

// Left column of the old table first, then the right one.
constexpr VocabCode kAnodeFilters[] = {
    {"Mo/Mo", 0},
    {"Mo/Mo No Pad", 14},
    {"Mo/Mo Paddle", 13},
    {"Mo/Rh", 1},
    {"Mo/Rh Pro Paddle", 2},
    {"Mo/Rh Paddle", 2},
    {"Mo/Rh Pro No Pad", 3},
    {"Mo/Rh No Pad", 3},
    {"Mo/Al", 4},
    {"Rh/Rh", 5},
    {"Rh/Al", 6},
    {"W/Rh", 7},
    {"W/Rh Pro", 8},
    {"W/Al", 9},
    {"W/Ag", 10},
    {"W/Rh No Pad", 16},
    {"W/Rh Paddle", 15},
    {"W/Al S", 18},
    {"W/Al H", 19},
    {"W/Mo", 20},
    {"W/Rh* Paddle", 21},
    {"W/Rh* No Pad", 22},
    {"W/Al Paddle", 23},
    {"W/Al No Pad", 24},
    {"Combo", 25},
};

// Both spellings of each level map to one code.
constexpr VocabCode kTrigLevels[] = {{"Low", 0},         {"25%", 1}, {"25% of peak", 1}, {"50%", 2},
                                     {"50% of peak", 2}, {"75%", 3}, {"75% of peak", 3}};

constexpr struct {
    std::string_view text;
    double delay;
} kCalcDelays[] = {{"0.5 s", 0.5}, {"2 s", 2}, {"4 s", 4}, {"6 s", 6}, {"7 s", 7}};

} // namespace

void applySensorName(clsExposure& e, std::string_view text, bool withNewestNames) {
    for (const SensorName& s : kSensorNames) {
        // A newest-only name without withNewestNames is passed over, so "Transparent" in a v450
        // record ends as sensor::None.
        if (s.text != text || (s.newestOnly && !withNewestNames)) continue;
        e.ExpSensor = s.code;
        e.ExpEdVariant = s.variant;
        // assign discards the old factors: Mammography gets 18 zeros, and mAs/mA gets a single
        // one.
        if (s.factorsUpper >= 0) e.Factors.assign(static_cast<size_t>(s.factorsUpper) + 1, 0.0);
        return;
    }
    // ExpEdVariant is not touched for an unknown name.
    e.ExpSensor = sensor::None;
}

int32_t anodeFilterCode(std::string_view text) {
    return vocabCode(kAnodeFilters, text, 26);
}

int32_t trigLevelCode(std::string_view text) {
    return vocabCode(kTrigLevels, text, 4);
}

void applyCalcDelay(double& delay, std::string_view text) {
    const std::string fixed = FixDecimalSeparator(text);
    // A numeric text is read first; a matching delay text then overrides it, and a text that is
    // neither leaves delay as it was. The table is matched against the text as given, not the
    // separator-fixed one.
    if (vb::IsNumeric(fixed)) delay = vb::CDbl(fixed);
    for (const auto& d : kCalcDelays)
        if (d.text == text) delay = d.delay;
}

int32_t generatorCode(std::string_view text) {
    return text == "AMX4P" ? 0 : 1;
}
