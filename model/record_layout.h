// What tells the two current record layouts (v450 and v600) apart; the body they share is in
// record_body.cpp, each layout's own part in layout_v450.cpp and layout_v600.cpp.
#pragma once

#include <cstdint>

class clsExposure;
class CalibrationPayload;

struct ModernLayout {
    // The sensor names "Survey Mammography", "Survey Nuclear Med." and "Transparent" are known.
    bool newestSensorNames = false;
    // The mammography coefficients that firmware 5.00 to 5.17 put into the WfsInfo block.
    bool earlyMammographyCoefficients = false;
    // The R/F part of the WfsInfo block after C, kV and KRow (kV limits, coefficient rows).
    void (*rfCoefficients)(clsExposure& e, const CalibrationPayload& payload) = nullptr;
};

extern const ModernLayout kLayoutV450;
extern const ModernLayout kLayoutV600;
