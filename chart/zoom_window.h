// The window of rows the chart shows along the time axis, and how zoom and pan move it. Rows are
// counted from the first sample (the leading rows before it are not part of the window).
#pragma once

#include <cstdint>

struct ZoomWindow {
    int32_t ZoomStart = 0; // first row of the window, 0 = the first sample
    int32_t ZoomRows = 0;  // rows in the window; 0 = not set
    int32_t TotalRows = 0; // sample rows of the waveform

    bool IsZoomed() const { return ZoomRows != TotalRows && ZoomRows > 0 && TotalRows > 0; }
};

// One zoom step in (steps > 0) or out (steps <= 0): a tenth of the window comes off (or goes on)
// at each end, never fewer than 100 rows, and the window always stays inside the data.
void zoomStep(ZoomWindow& w, int32_t steps);
// Moves the window a tenth of its length later (steps > 0) or earlier, stopping at either end.
void panStep(ZoomWindow& w, int32_t steps);
// The whole waveform again.
void unzoomAll(ZoomWindow& w);
