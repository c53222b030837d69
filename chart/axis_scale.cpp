#include "chart/axis_scale.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Far enough inside the largest double that a rounded range, its width and its ticks stay finite.
constexpr double kLargest = 1e306;
// Spans below this are rounding noise; a scale for them would need steps below the normal doubles.
constexpr double kSmallestSpan = 1e-300;
constexpr int kMostDivisions = 100;

double limited(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, -kLargest, kLargest);
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least raw (raw positive and
// finite).
double roundStep(double raw) {
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * decade >= raw * (1 - 1e-12)) return m * decade;
    return 10 * decade;
}

bool usable(const AxisRange& r) {
    return std::isfinite(r.minimum) && std::isfinite(r.maximum) && std::isfinite(r.maximum - r.minimum) &&
           r.maximum > r.minimum;
}

} // namespace

int axisDivisions(int divisions) {
    return std::clamp(divisions, 1, kMostDivisions);
}

AxisRange autoRange(double dataMin, double dataMax, int divisions) {
    divisions = axisDivisions(divisions);
    const double lo = std::min(limited(dataMin), 0.0);
    const double hi = std::max(limited(dataMax), 0.0);
    if (hi - lo < kSmallestSpan) return {0, 1};
    // The data's own range when no round one is found: finite and wide enough by the limits above.
    const AxisRange plain{lo, hi};
    double step = roundStep((hi - lo) / divisions);
    // Each pass takes the next round step, so a handful of passes always suffice; the bound only
    // keeps a step that went wrong from looping.
    for (int pass = 0; pass < 64; ++pass) {
        if (!(step > 0) || !std::isfinite(step)) break;
        const double start = std::floor(lo / step) * step;
        const AxisRange r{start, start + step * divisions};
        if (!usable(r)) break;
        if (r.maximum >= hi - step * 1e-9) return r;
        step = roundStep(step * 1.0001);
    }
    return plain;
}

AxisRange fixedRange(double minimum, double maximum) {
    const double lo = limited(minimum);
    const double hi = limited(maximum);
    if (hi > lo) return {lo, hi};
    // One unit up, or as much as lo itself where one unit is lost in its precision.
    return {lo, lo + 1 > lo ? lo + 1 : lo + std::abs(lo)};
}

std::string tickText(double value, double step) {
    // Tick values are sums of steps: the one that should be 0 carries rounding noise, tiny
    // against a step however small the step is.
    const double noise = std::isfinite(step) && step > 0 ? std::abs(step) * 1e-9 : 1e-12;
    return vb::GeneralNumber(std::abs(value) < noise ? 0.0 : value);
}
