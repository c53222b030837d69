// How a curve covers the plot's pixel columns. Row i (0-based) of n sits at x = left + (i + 0.5) *
// width / n. A line drawn with a round pen of width w through the rows inks the pixels whose
// centres lie within w / 2 of it; in each pixel column those pixels form one run, from the
// highest to the lowest point of the line's outline on the column's centre line. A long curve is
// drawn as that run per column for the lines that stay within a column, however many rows they
// are, and the lines from one column to the next as lines of the painter: where a steep line
// passes from one column to the next, which pixel rows fall on which side depends on how the
// painter rounds its points, so it draws those itself. Each column then shows what the polyline
// through every row shows there to within a pixel; only where dozens of rows share a column can
// the painter's one-pixel lines end a pixel or two differently at the tips of the many short
// lines. The hit test asks for the runs of all lines.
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

// What the chart draws of a curve: the runs of the lines within a column, and the lines (i to i + 1)
// that cross a column's edge.
struct CurveInk {
    std::vector<ColumnSpan> spans;
    std::vector<int32_t> crossing;
};

// values[k * stride] for k = 0..n-1, for a pen penWidth pixels wide; nothing for fewer than two
// rows (a line needs two).
CurveInk curveInk(const double* values, std::ptrdiff_t stride, int32_t n, const CurvePlacement& at,
                  double penWidth);

// values as above; per pixel column of the plot, the run of pixels whose centres lie within
// penWidth / 2 of the polyline through every row (all empty for fewer than two rows). With
// onlyColumn 0 or more only that column's run is worked out; the others stay empty.
std::vector<ColumnSpan> curveColumns(const double* values, std::ptrdiff_t stride, int32_t n,
                                     const CurvePlacement& at, double penWidth, int32_t onlyColumn = -1);
