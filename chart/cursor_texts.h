// The texts of the measuring cursors: the read-out of one cursor, its time, and the mean of the
// waveform between the two cursors. Numbers go through the program's Format.
#pragma once

#include "model/waveform_matrix.h"

#include <cstdint>
#include <optional>
#include <string>

// The curves the chart shows.
struct CurveChoice {
    bool radiation = true;
    bool kvp = true;
    bool mA = false;
};

// The time (ms) of the sample under chart row `row`. Unzoomed, the chart's rows are the waveform
// rows, leading rows included; zoomed, row 1 is the window's first row.
double cursorTime(int32_t row, bool zoomed, int32_t ZoomStart, int32_t LeadRows, double ExpTrigDelay,
                  double ExpkVpDelay);

// "A: 80.5kV  45.2%  12ms" and the like; letter 'A' or 'B'; S1 and S2 the chart's series 1 and 2
// at the cursor's row. Nothing (nullopt) where no read-out is defined: a radiation sensor showing
// none of the three pairs of curves, and every sensor but the radiation sensors and the mAs probe.
std::optional<std::string> cursorReadout(char letter, int32_t sensorCode, const CurveChoice& curves,
                                         double S1, double S2, double t);

// The means of the waveform rows from chart row lo to hi (both included) with their units, from the
// matrix whatever pair the chart shows; empty for sensors without a mean line.
std::string meanLine(int32_t sensorCode, const WaveMatrix& VectorData, int32_t lo, int32_t hi, bool zoomed,
                     int32_t ZoomStart, int32_t LeadRows);

// "dt 3ms".
std::string timeDifference(double tA, double tB);
