// The scale of a value axis: a range of round numbers that holds the data (and 0), cut into the
// axis's number of major divisions, or the fixed range a view set. Either is finite and has a
// finite, positive width whatever the data or settings hold, so that the drawing can divide by
// it and write its tick values.
#pragma once

#include <string>

struct AxisRange {
    double minimum = 0;
    double maximum = 1;
};

// The divisions an axis is drawn with: at least 1, and no more than a plot has room for.
int axisDivisions(int divisions);

// Values that are no number count as 0. Values beyond +-1e306, infinities included, are taken as
// that limit (they are drawn outside the plot), a span of data below 1e-300 as none at all.
AxisRange autoRange(double dataMin, double dataMax, int divisions);

// A fixed scale from minimum to maximum, within the same limits; one that is empty or reversed
// runs from minimum to minimum + 1 (wider where 1 is lost in the precision of minimum).
AxisRange fixedRange(double minimum, double maximum);

// The label of a tick value on a scale whose ticks lie step apart.
std::string tickText(double value, double step);
