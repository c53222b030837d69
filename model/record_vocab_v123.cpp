/*
 * Looks up the texts of layout v123 in its own smaller tables through vocabCode, and the first
 * exact match wins.
 */
#include "model/record_vocab_v123.h"

#include "model/exposure.h"
#include "model/record_vocab_lookup.h"

namespace {

constexpr VocabCode kSensors[] = {
    {"R/F high", sensor::RfHigh}, {"R/F low", sensor::RfLow}, {"Mammography", sensor::Mammography},
    {"mAs/mA", sensor::mAs},      {"Light", sensor::Light},   {"CT Dose", sensor::CTDose}};

constexpr VocabCode kAnodeFilters[] = {{"Mo/Mo", 0}, {"Mo/Mo No Pad", 14}, {"Mo/Mo Paddle", 13}, {"Mo/Rh", 1},
                                       {"Mo/Al", 4}, {"Rh/Rh", 5},         {"Rh/Al", 6},         {"W/Rh", 7},
                                       {"W/Al", 9},  {"W/Al Fischer", 11}, {"W/Al Sectra", 12}};

// Only these three rows, so "50%" or "75%" in such a record gives 4.
constexpr VocabCode kTrigLevels[] = {{"Low", 0}, {"25%", 1}, {"25% of peak", 1}};

} // namespace

int32_t sensorCodeV123(std::string_view text) {
    // Any name outside the six rows gives sensor::None.
    return vocabCode(kSensors, text, sensor::None);
}

int32_t anodeFilterCodeV123(std::string_view text) {
    return vocabCode(kAnodeFilters, text, 26);
}

int32_t trigLevelCodeV123(std::string_view text) {
    return vocabCode(kTrigLevels, text, 4);
}
