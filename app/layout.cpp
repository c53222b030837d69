/*
 * Computes the main window's control rectangles in twips, with no widget access. ArrangeControls
 * updates a MainLayout in place in three guarded passes (status-bar progress bar, horizontal,
 * vertical), then copies the grid's rectangle to the tile view. A pass whose outer-size limit is
 * not met leaves its fields untouched, so values from an earlier call carry over. The splitter
 * functions give its start and drag positions, and SizeGridCols splits the grid's width among its
 * columns.
 */
#include "app/layout.h"

#include <cmath>
#include <initializer_list>

namespace {
constexpr int32_t kMargin = 120;
constexpr int32_t kGap = 60;
constexpr int32_t kTopBand = 760;
constexpr int32_t kSplitterLimit = 2000;
constexpr int32_t kMinChart = 1000;
constexpr double kCommentShare = 0.64;
constexpr int32_t kConnectionOffset = 8;
constexpr int32_t kMinOuterWidth = 4410;
constexpr int32_t kMinOuterHeight = 8351;

// Positions are whole twips; halves go to even as the old runtime rounded them.
int32_t whole(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}
} // namespace

int32_t initialSplitterTop(int32_t innerHeight, int32_t statusBarHeight) {
    // Example: inner height 8000 and status bar 285 give (8000 - 285 - 760 - 60 - 120) x 0.55 =
    // 3726.25, which becomes 3726.
    return whole((innerHeight - statusBarHeight - kTopBand - kGap - kMargin) * 0.55);
}

int32_t splitterDragTop(int32_t p, int32_t outerHeight) {
    // The lower bound is tested first, so below an outer height of 4000 the bounds cross: p = 1500
    // returns 2000, while p = 2500 with outer height 3000 returns 1000.
    if (p < kSplitterLimit) return kSplitterLimit;
    if (p > outerHeight - kSplitterLimit) return outerHeight - kSplitterLimit;
    return p;
}

void ArrangeControls(const LayoutInput& in, MainLayout& c) {
    // A. Progress bar inside status-bar panel 1.
    if (in.outerWidth >= kMinOuterWidth && in.outerHeight >= kMinOuterHeight) {
        c.pbStatusBarProgress = {in.panel1Left + in.bx, 3 * in.by, in.panel1Width - 2 * in.bx,
                                 in.statusBarHeight - 4 * in.by};
    }

    // B. Horizontal placement.
    if (in.outerWidth >= kMinOuterWidth) {
        const int32_t sw = in.innerWidth;
        if (c.HSplitter.top > in.outerHeight - kSplitterLimit)
            c.HSplitter.top = in.outerHeight - kSplitterLimit;
        if (in.settingsShown) {
            c.txtTavoSettings.left = kMargin;
            c.txtTavoSettings.width = c.comboboxPorts.left - 2 * kMargin;
        }
        if (in.commentShown) {
            c.txtComment.left = kMargin;
            // Example: inner width 12000 gives (12000 - 240) x 0.64 = 7526.4, so 7526 wide with
            // its right edge at 7646.
            c.txtComment.width = whole((sw - kMargin - kMargin) * kCommentShare);
        }
        for (TwipRect* r : {&c.DataGrid, &c.VectorDataChart, &c.HSplitter, &c.HSplitterGray}) {
            r->left = kMargin;
            r->width = sw - 2 * kMargin;
        }
        // The right-hand row is built leftwards from the box. With inner width 12000: box at
        // 10665, pictures at 10365, port list from 7646 to 10305 (width 2659), chart info from
        // 7766 to 11880.
        c.boxStartStop.left = sw - c.boxStartStop.width - kMargin;
        c.imgConnectionOff.left = c.boxStartStop.left - c.imgConnectionOff.width - kGap;
        c.imgConnectionOn.left = c.imgConnectionOff.left;
        // The port list runs from the comment box's right edge (hidden or not) to the picture.
        c.comboboxPorts.width = c.imgConnectionOff.left - c.txtComment.left - c.txtComment.width - kGap;
        c.comboboxPorts.left = c.txtComment.left + c.txtComment.width;
        // This width always replaces the one set above, and it uses the settings box's left even
        // when that box is hidden.
        c.txtTavoSettings.width = c.comboboxPorts.left - c.txtTavoSettings.left - kGap;
        c.txtChartInfo.left = c.txtComment.left + c.txtComment.width + kMargin;
        c.txtChartInfo.width = c.boxStartStop.left + c.boxStartStop.width - c.txtChartInfo.left;
    }

    // C. Vertical placement.
    if (in.outerHeight >= kMinOuterHeight) {
        const int32_t sh = in.innerHeight;
        const int32_t sb = in.statusBarHeight;
        const int32_t bottom = sh - sb;
        int32_t band = kMargin;
        if (in.settingsShown) {
            band = c.txtTavoSettings.height + kMargin + kGap;
            c.txtTavoSettings.top = bottom - c.txtTavoSettings.height;
        }
        c.DataGrid.top = kTopBand;
        if (in.chartShown) {
            // d is what stays below the splitter after the gaps, the settings band and the
            // Start/Stop box; under 1000 the splitter rises by the shortfall. Example: inner 8000,
            // status bar 285, band 435, splitter at 6000 gives d = 845, so the splitter moves up
            // 155 to 5845.
            const int32_t d = sh - c.HSplitter.top - kGap - sb - band - kGap - c.boxStartStop.height;
            if (d < kMinChart) c.HSplitter.top -= kMinChart - d;
            if (in.commentShown) {
                c.txtComment.top = c.HSplitter.top - c.txtComment.height;
                c.DataGrid.height = c.HSplitter.top - kTopBand - kGap - c.txtComment.height;
            } else {
                c.DataGrid.height = c.HSplitter.top - kTopBand;
            }
            c.chartVisible = true;
            c.chartInfoHidden = false;
            c.boxStartStop.top = bottom - c.boxStartStop.height - kGap;
            c.comboboxPorts.top = c.boxStartStop.top;
            // Here the pictures sit 52 below the box's top; in the chart-less branch they sit 60
            // below it.
            c.imgConnectionOff.top = c.boxStartStop.top + kGap - kConnectionOffset;
            c.imgConnectionOn.top = c.imgConnectionOff.top;
            c.txtTavoSettings.top = c.imgConnectionOn.top;
            c.VectorDataChart.top = c.HSplitter.top + kGap;
            c.VectorDataChart.height = c.boxStartStop.top - c.VectorDataChart.top - kGap;
            // Takes the comment box's top even when that box is hidden, whatever top it last had.
            c.txtChartInfo.top = c.txtComment.top;
        } else {
            c.boxStartStop.top = bottom - c.boxStartStop.height - kGap;
            c.imgConnectionOff.top = c.boxStartStop.top + kGap;
            c.imgConnectionOn.top = c.imgConnectionOff.top;
            if (in.commentShown) {
                c.txtComment.top = c.boxStartStop.top - c.txtComment.height - kGap;
                c.DataGrid.height = c.txtComment.top - c.DataGrid.top - kGap;
            } else {
                c.DataGrid.height = c.boxStartStop.top - c.DataGrid.top - kGap;
            }
            c.chartVisible = false;
            c.chartInfoHidden = true;
        }
    }

    // D. The tile view lies exactly on the grid.
    c.PictureGrid = c.DataGrid;
}

GridColumns SizeGridCols(int32_t nameWidth, int32_t wwWidth, int32_t gridWidth, int32_t gridHeight,
                         int32_t row0Height, int32_t rows) {
    GridColumns g{};
    g.name = wwWidth + nameWidth;
    int32_t rest = gridWidth - 75 - g.name;
    // Rows that do not all fit bring a vertical scroll bar.
    if (gridHeight - 50 < static_cast<int64_t>(row0Height) * rows) rest -= 300;
    // Example: name 2000 plus WW 300 gives 2300; width 11760 leaves 9385; 12 rows of 250 exceed
    // 3000 - 50, so 300 go to the scroll bar, and 9085 / 2 = 4542.5 rounds to even 4542 for value
    // and unit. The product is taken in 64 bits so it cannot overflow.
    g.value = whole(rest / 2.0);
    g.unit = g.value;
    return g;
}
