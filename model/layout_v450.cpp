// Record layout v450 (firmware 1.31 to 5.93 with a minor above 30): the common body, the
// sensor names without the v600 ones, and the R/F coefficients with kV limits and a row choice.
#include "model/calibration.h"
#include "model/exposure.h"
#include "model/record_layout.h"

namespace {

// Three coefficient rows with the kV limits between them, and the row that the record's kV
// falls into; a short payload carries one coefficient set instead.
void rfCoefficientsV450(clsExposure& e, const CalibrationPayload& p) {
    if (p.count() >= 92) {
        e.kVLimits[1] = p.byteAt(52);
        e.kVLimits[2] = p.byteAt(53);
        e.kVLimits[0] = p.byteAt(54);
        e.kVLimits[3] = p.byteAt(55);
        for (int32_t row = 0; row < 3; ++row) {
            const int32_t at = 56 + 12 * row;
            e.KRows[2][static_cast<size_t>(row)] = p.singleAt(at);
            e.KRows[1][static_cast<size_t>(row)] = p.singleAt(at + 4);
            e.KRows[0][static_cast<size_t>(row)] = p.singleAt(at + 8);
        }
        int32_t row = -1;
        if (e.kV > e.kVLimits[0]) row = 0;
        if (e.kV > e.kVLimits[1]) row = 1;
        if (e.kV > e.kVLimits[2]) row = 2;
        if (e.kV > e.kVLimits[3]) row = -1;
        e.KRow = row;
        for (size_t i = 0; i < 3; ++i)
            e.K[i] = row >= 0 ? e.KRows[i][static_cast<size_t>(row)] : 0.0;
    } else if (p.count() >= 64) {
        e.K[2] = p.floatAt(52);
        e.K[1] = p.floatAt(56);
        e.K[0] = p.floatAt(60);
    }
}

} // namespace

const ModernLayout kLayoutV450{false, true, rfCoefficientsV450};

void clsExposure::Parse_v450(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC) {
    parseModern(b, ctx, FromFile, CheckCRC, kLayoutV450);
}
