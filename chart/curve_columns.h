// How a curve covers the plot's pixel columns. Row i (0-based) of n sits at x = left + (i + 0.5) *
// width / n; the line from row to row covers, in each pixel column, the pixels between the lowest
// and the highest y it reaches there. Keeping only that span per column draws exactly what the
// full polyline draws, at the cost of one short bar per column however many rows the curve has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CurvePlacement {
    int32_t left = 0;    // the first pixel column of the plot
    int32_t columns = 1; // pixel columns of the plot
    double yAt0 = 0;     // y of the value 0
    double yPerUnit = -1;
};

// Pixel rows top..bottom (inclusive) that the curve covers in one column; empty when top > bottom.
struct ColumnSpan {
    int32_t top = 1;
    int32_t bottom = 0;
    bool empty() const { return top > bottom; }
};

// values[k * stride] for k = 0..n-1; one span per pixel column of the plot (all empty for fewer
// than two rows).
std::vector<ColumnSpan> curveColumns(const double* values, std::ptrdiff_t stride, int32_t n,
                                     const CurvePlacement& at);

// The spans of a line drawn radius pixels thicker on every side (a pen 2 * radius + 1 wide).
std::vector<ColumnSpan> thicken(const std::vector<ColumnSpan>& spans, int32_t radius);
