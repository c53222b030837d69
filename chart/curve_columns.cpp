#include "chart/curve_columns.h"

#include <algorithm>
#include <cmath>

namespace {

double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Pixel row of a y, kept within a range that any plot holds.
int32_t pixelRow(double y) {
    return static_cast<int32_t>(std::floor(std::clamp(y, -1e6, 1e6)));
}

void put(std::vector<ColumnSpan>& spans, int64_t column, double lo, double hi) {
    if (column < 0 || column >= static_cast<int64_t>(spans.size())) return;
    spans[static_cast<size_t>(column)] = {pixelRow(lo), pixelRow(hi)};
}

} // namespace

std::vector<ColumnSpan> curveColumns(const double* values, std::ptrdiff_t stride, int32_t n,
                                     const CurvePlacement& at) {
    std::vector<ColumnSpan> spans(static_cast<size_t>(std::max(at.columns, 0)));
    // A line needs two rows.
    if (n < 2 || values == nullptr || spans.empty()) return spans;
    const double step = static_cast<double>(at.columns) / n; // in columns, from the plot's left edge
    const auto yOf = [&](int32_t i) {
        return at.yAt0 + at.yPerUnit * finiteOr0(values[static_cast<std::ptrdiff_t>(i) * stride]);
    };
    // One pass: the lowest and highest y in the current column; a segment that crosses column
    // edges gives each column it crosses the part between that column's edges.
    double x0 = 0.5 * step, y0 = yOf(0);
    int64_t column = static_cast<int64_t>(std::floor(x0));
    double edge = static_cast<double>(column + 1);
    double lo = y0, hi = y0;
    for (int32_t i = 1; i < n; ++i) {
        const double x1 = (i + 0.5) * step, y1 = yOf(i);
        if (x1 < edge) {
            lo = std::min(lo, y1);
            hi = std::max(hi, y1);
        } else {
            const double slope = (y1 - y0) / (x1 - x0);
            double enter = y0 + slope * (edge - x0);
            put(spans, column, std::min(lo, enter), std::max(hi, enter));
            for (++column, edge += 1; x1 >= edge; ++column, edge += 1) {
                const double leave = y0 + slope * (edge - x0);
                put(spans, column, std::min(enter, leave), std::max(enter, leave));
                enter = leave;
            }
            lo = std::min(enter, y1);
            hi = std::max(enter, y1);
        }
        x0 = x1;
        y0 = y1;
    }
    put(spans, column, lo, hi);
    return spans;
}

std::vector<ColumnSpan> thicken(const std::vector<ColumnSpan>& spans, int32_t radius) {
    if (radius <= 0) return spans;
    const int64_t n = static_cast<int64_t>(spans.size());
    std::vector<ColumnSpan> out(spans.size());
    for (int64_t c = 0; c < n; ++c) {
        ColumnSpan& o = out[static_cast<size_t>(c)];
        for (int64_t d = std::max<int64_t>(0, c - radius); d <= std::min(n - 1, c + radius); ++d) {
            const ColumnSpan& s = spans[static_cast<size_t>(d)];
            if (s.empty()) continue;
            if (o.empty()) {
                o = s;
                continue;
            }
            o.top = std::min(o.top, s.top);
            o.bottom = std::max(o.bottom, s.bottom);
        }
        if (!o.empty()) {
            o.top -= radius;
            o.bottom += radius;
        }
    }
    return out;
}
