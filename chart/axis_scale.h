// The automatic scale of a value axis: a range of round numbers that holds the data (and 0),
// cut into the axis's number of major divisions.
#pragma once

struct AxisRange {
    double minimum = 0;
    double maximum = 1;
};

AxisRange autoRange(double dataMin, double dataMax, int divisions);
