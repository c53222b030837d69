#include "model/record_vocab_v123.h"

#include "model/exposure.h"

namespace {

struct Code {
    std::string_view text;
    int32_t code;
};

constexpr Code kSensors[] = {
    {"R/F high", sensor::RfHigh}, {"R/F low", sensor::RfLow}, {"Mammography", sensor::Mammography},
    {"mAs/mA", sensor::mAs},      {"Light", sensor::Light},   {"CT Dose", sensor::CTDose}};

constexpr Code kAnodeFilters[] = {{"Mo/Mo", 0}, {"Mo/Mo No Pad", 14}, {"Mo/Mo Paddle", 13}, {"Mo/Rh", 1},
                                  {"Mo/Al", 4}, {"Rh/Rh", 5},         {"Rh/Al", 6},         {"W/Rh", 7},
                                  {"W/Al", 9},  {"W/Al Fischer", 11}, {"W/Al Sectra", 12}};

constexpr Code kTrigLevels[] = {{"Low", 0}, {"25%", 1}, {"25% of peak", 1}};

template <size_t N> int32_t lookup(const Code (&table)[N], std::string_view text, int32_t otherwise) {
    for (const Code& c : table)
        if (c.text == text) return c.code;
    return otherwise;
}

} // namespace

int32_t sensorCodeV123(std::string_view text) {
    return lookup(kSensors, text, sensor::None);
}

int32_t anodeFilterCodeV123(std::string_view text) {
    return lookup(kAnodeFilters, text, 26);
}

int32_t trigLevelCodeV123(std::string_view text) {
    return lookup(kTrigLevels, text, 4);
}
