/*
 * Moves the chart's row window for zoom and pan. Each function rewrites ZoomStart and ZoomRows in
 * place and clamps them against TotalRows, so the caller reads the new window straight from the
 * struct. Fractional steps become whole rows through vb::CLng.
 */
#include "chart/zoom_window.h"

#include "platform/numbers.h"

#include <algorithm>

namespace {

// Short windows of short waveforms: the 100-row floor may not push the window past the data.
void keepInside(ZoomWindow& w) {
    if (w.ZoomRows > w.TotalRows) w.ZoomRows = std::max(w.TotalRows, 0);
    if (w.ZoomStart + w.ZoomRows > w.TotalRows) w.ZoomStart = w.TotalRows - w.ZoomRows;
    if (w.ZoomStart < 0) w.ZoomStart = 0;
}

} // namespace

void zoomStep(ZoomWindow& w, int32_t steps) {
    const int32_t before = w.ZoomStart;
    // An unset window (0 rows) is scaled as if it held the whole waveform.
    if (w.ZoomRows == 0) w.ZoomRows = w.TotalRows;
    const double rows = w.ZoomRows;
    if (steps > 0) {
        w.ZoomStart = vb::CLng(rows * 0.1 + w.ZoomStart);
        w.ZoomRows = vb::CLng(rows * 0.8);
    } else {
        w.ZoomStart = vb::CLng(w.ZoomStart - rows * 0.1);
        w.ZoomRows = vb::CLng(rows * 1.2);
    }
    if (w.ZoomStart < 0) w.ZoomStart = 0;
    if (w.ZoomRows > w.TotalRows) w.ZoomRows = w.TotalRows;
    if (w.ZoomStart + w.ZoomRows > w.TotalRows) w.ZoomStart = w.TotalRows - w.ZoomRows;
    // Example: TotalRows 1000, ZoomStart 400, ZoomRows 110. Zooming in gives start 411 and 88
    // rows, which is under 100, so the window becomes 100 rows starting back at 400.
    if (w.ZoomRows < 100) {
        w.ZoomRows = 100;
        w.ZoomStart = before;
    }
    keepInside(w);
}

void panStep(ZoomWindow& w, int32_t steps) {
    if (steps > 0)
        w.ZoomStart = vb::CLng(w.ZoomRows * 0.1 + w.ZoomStart);
    else
        w.ZoomStart = vb::CLng(w.ZoomStart - w.ZoomRows * 0.1);
    // A window longer than the data makes this start negative; the next line sets it to 0.
    if (w.ZoomStart + w.ZoomRows > w.TotalRows) w.ZoomStart = w.TotalRows - w.ZoomRows;
    if (w.ZoomStart < 0) w.ZoomStart = 0;
}

void unzoomAll(ZoomWindow& w) {
    w.ZoomStart = 0;
    w.ZoomRows = w.TotalRows;
}
