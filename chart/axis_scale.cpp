#include "chart/axis_scale.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least raw.
double roundStep(double raw) {
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * decade >= raw * (1 - 1e-12)) return m * decade;
    return 10 * decade;
}

} // namespace

AxisRange autoRange(double dataMin, double dataMax, int divisions) {
    if (!std::isfinite(dataMin) || !std::isfinite(dataMax)) dataMin = dataMax = 0;
    if (divisions < 1) divisions = 1;
    double lo = std::min(dataMin, 0.0);
    double hi = std::max(dataMax, 0.0);
    if (hi - lo <= 0) hi = lo + 1;
    double step = roundStep((hi - lo) / divisions);
    for (;;) {
        const double start = std::floor(lo / step) * step;
        if (start + step * divisions >= hi - step * 1e-9) return {start, start + step * divisions};
        step = roundStep(step * 1.0001);
    }
}
