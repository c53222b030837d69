#include "chart/curve_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kFarOff = 1e6; // pixels beyond any plot

// The run of one column as the outline's extremes on its centre line, before rounding to pixels.
struct Reach {
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
};

// Where the outline of the segment (x0, y0)-(x1, y1), widened by radius on every side, meets the
// vertical line at xc: the points of the segment within radius of that line, each reaching up and
// down by what the radius leaves at its distance. The highest of them lies where the outline's
// normal points straight up: at a distance -slope * radius / sqrt(1 + slope^2) from xc along x,
// or at the nearer end of the part of the segment in reach.
void reach(Reach& r, double x0, double y0, double x1, double y1, double xc, double radius) {
    const double a = std::max(x0, xc - radius) - xc, b = std::min(x1, xc + radius) - xc;
    if (a > b) return;
    // Nothing of the segment reaches further than radius from its ends' heights: one that lies
    // within the run found so far cannot widen it (most lines of a long curve).
    if (std::min(y0, y1) - radius >= r.top && std::max(y0, y1) + radius <= r.bottom) return;
    const double slope = (y1 - y0) / (x1 - x0);
    const double tilt = radius / std::sqrt(1 + slope * slope);
    const auto yAt = [&](double u) { return y0 + slope * (xc + u - x0); };
    const auto half = [&](double u) { return std::sqrt(std::max(0.0, radius * radius - u * u)); };
    const double up = std::clamp(-slope * tilt, a, b), down = std::clamp(slope * tilt, a, b);
    r.top = std::min(r.top, yAt(up) - half(up));
    r.bottom = std::max(r.bottom, yAt(down) + half(down));
}

} // namespace

double curveY(const CurvePlacement& at, double value) {
    const double y = at.yAt0 + at.yPerUnit * (std::isfinite(value) ? value : 0.0);
    return std::isnan(y) ? at.yAt0 : std::clamp(y, -kFarOff, kFarOff);
}

double curveX(const CurvePlacement& at, int32_t i, int32_t n) {
    return at.left + (i + 0.5) * at.columns / n;
}

namespace {

// The runs per column of the segments of a curve, with or without those that cross a column edge
// (listed in crossing instead).
std::vector<ColumnSpan> runs(const double* values, std::ptrdiff_t stride, int32_t n, const CurvePlacement& at,
                             double penWidth, std::vector<int32_t>* crossing, int32_t onlyColumn) {
    const int64_t columns = std::max(at.columns, 0);
    std::vector<ColumnSpan> spans(static_cast<size_t>(columns));
    if (n < 2 || values == nullptr || columns == 0) return spans;
    const double radius = std::max(penWidth, 1.0) / 2;
    std::vector<Reach> reaches(spans.size());
    double x0 = curveX(at, 0, n), y0 = curveY(at, values[0]);
    for (int32_t i = 1; i < n; ++i) {
        const double x1 = curveX(at, i, n), y1 = curveY(at, values[static_cast<std::ptrdiff_t>(i) * stride]);
        if (crossing != nullptr && std::floor(x0) != std::floor(x1)) {
            crossing->push_back(i - 1);
        } else {
            // Columns whose centre line (left + c + 0.5) the widened segment reaches.
            const int64_t from = onlyColumn >= 0 ? onlyColumn : 0;
            const int64_t to = onlyColumn >= 0 ? std::min<int64_t>(onlyColumn, columns - 1) : columns - 1;
            const int64_t first =
                std::max<int64_t>(from, static_cast<int64_t>(std::ceil(x0 - at.left - radius - 0.5)));
            const int64_t last = std::min(to, static_cast<int64_t>(std::floor(x1 - at.left + radius - 0.5)));
            for (int64_t c = first; c <= last; ++c)
                reach(reaches[static_cast<size_t>(c)], x0, y0, x1, y1, at.left + c + 0.5, radius);
        }
        x0 = x1;
        y0 = y1;
    }
    // A pixel row is inked when its centre (row + 0.5) lies within the run; a centre right on the
    // run's top edge counts to the row below it, as the painter rounds.
    for (size_t c = 0; c < spans.size(); ++c) {
        const Reach& r = reaches[c];
        if (r.top > r.bottom) continue;
        spans[c] = {static_cast<int32_t>(std::floor(r.top + 0.5)),
                    static_cast<int32_t>(std::floor(r.bottom - 0.5))};
    }
    return spans;
}

} // namespace

CurveInk curveInk(const double* values, std::ptrdiff_t stride, int32_t n, const CurvePlacement& at,
                  double penWidth) {
    CurveInk ink;
    ink.spans = runs(values, stride, n, at, penWidth, &ink.crossing, -1);
    return ink;
}

std::vector<ColumnSpan> curveColumns(const double* values, std::ptrdiff_t stride, int32_t n,
                                     const CurvePlacement& at, double penWidth, int32_t onlyColumn) {
    return runs(values, stride, n, at, penWidth, nullptr, onlyColumn);
}
