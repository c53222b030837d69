// The texts that describe the selected exposure: status-bar panels 2 to 4, the exposure-number
// box and which navigator arrows are active.
#pragma once

#include <cstdint>
#include <string>

class clsData;
class clsExposure;

struct ExposureStatus {
    std::string panel2, panel3, panel4; // exposure number, serial numbers, date and time
    std::string numberBox;              // "n of m", empty for an empty log
    bool backActive = false, forwardActive = false;
    bool operator==(const ExposureStatus&) const = default;
};

ExposureStatus exposureStatus(const clsData& data);

// The number panel 2 shows: the exposure number, for a light exposure its reading number
// (empty for a light exposure without readings).
std::string exposureNumberText(const clsExposure& e);

// "n of m".
std::string numberBoxText(int32_t selected, int32_t count);
