// How a curve covers the plot's pixel columns. Row i (0-based) of n sits at x = left + (i + 0.5) *
// width / n. A long curve is drawn as the polyline through, in each pixel column, the first, the
// lowest, the highest and the last of the rows placed there, in row order: at most four points a
// column however many rows the curve has. The lines from one column to the next are the curve's
// own and the kept rows reach as high and as low as all of them, so each column shows what the
// polyline through every row shows there, with two small differences: with the views'
// three-pixel round pen a left-out row could reach into a neighbouring column a little further
// than the kept ones, and where dozens of rows share a column the painter ends its one-pixel
// lines a pixel or two differently at the tips of the many short lines than at those of the few
// long ones. On recorded waveforms each column's top and bottom agree within a pixel with both
// pens. The hit test asks for the runs of pixels a pen covers per column.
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

// The x of row i (0-based) of n.
double curveX(const CurvePlacement& at, int32_t i, int32_t n);

// The y of a value; a value that is no number sits at 0, and y stays within a range that any
// drawing can take (a value far off the scale lies far outside the plot).
double curveY(const CurvePlacement& at, double value);

// values[k * stride] for k = 0..n-1: the rows to draw (0-based, in order) as above; none for
// fewer than two rows (a line needs two).
std::vector<int32_t> columnRows(const double* values, std::ptrdiff_t stride, int32_t n,
                                const CurvePlacement& at);

// values as above; per pixel column of the plot, the run of pixels whose centres lie within
// penWidth / 2 of the polyline through every row (all empty for fewer than two rows).
std::vector<ColumnSpan> curveColumns(const double* values, std::ptrdiff_t stride, int32_t n,
                                     const CurvePlacement& at, double penWidth);
