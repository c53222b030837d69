// Record layout v600 (firmware 5.94 and later): the common body, all sensor names, and two R/F
// coefficient rows without a row choice.
#include "model/calibration.h"
#include "model/exposure.h"
#include "model/record_layout.h"

namespace {

void rfCoefficientsV600(clsExposure& e, const CalibrationPayload& p) {
    if (p.count() < 92) return;
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t at = 60 + 20 * row;
        for (int32_t c = 0; c < 3; ++c)
            e.KRows[static_cast<size_t>(c)][static_cast<size_t>(row)] = p.singleAt(at + 4 * c);
    }
}

} // namespace

const ModernLayout kLayoutV600{true, false, rfCoefficientsV600};

void clsExposure::Parse_v600(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC) {
    parseModern(b, ctx, FromFile, CheckCRC, kLayoutV600);
}
