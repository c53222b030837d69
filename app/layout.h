// Placement of the main window's panes, in twips, as pure functions: the window feeds its sizes
// in and converts the result to pixels (15 twips per pixel) only when it moves the widgets.
#pragma once

#include <cstdint>

constexpr int32_t kTwipsPerPixel = 15;
constexpr int32_t twipsToPixels(int32_t twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int32_t pixelsToTwips(int32_t pixels) {
    return pixels * kTwipsPerPixel;
}

// The window's start size and the smallest size it may be given.
constexpr int32_t kStartWidth = 12510;
constexpr int32_t kStartHeight = 9090;
constexpr int32_t kMinWidth = 12510;
constexpr int32_t kMinHeight = 8451;

struct TwipRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipRect&) const = default;
};

// What the layout reads of the window.
struct LayoutInput {
    int32_t outerWidth = 0, outerHeight = 0; // whole window, frame and menu bar included
    int32_t innerWidth = 0, innerHeight = 0; // client area, status bar included
    int32_t statusBarHeight = 285;
    int32_t panel1Left = 0, panel1Width = 0; // status-bar panel 1
    int32_t bx = 15, by = 15;                // border sizes
    bool settingsShown = true, commentShown = true, chartShown = true;
};

// The controls the layout moves; their sizes that it only reads are set at creation.
struct MainLayout {
    TwipRect DataGrid, PictureGrid, txtComment{0, 0, 0, 285}, txtChartInfo{0, 0, 0, 285},
        HSplitter{0, 0, 0, 60}, HSplitterGray{0, 0, 0, 60}, VectorDataChart, txtTavoSettings{0, 0, 0, 255},
        comboboxPorts{0, 0, 0, 330}, imgConnectionOn{0, 0, 240, 240}, imgConnectionOff{0, 0, 240, 240},
        boxStartStop{0, 0, 1215, 315}, pbStatusBarProgress;
    bool chartVisible = true;     // VectorDataChart (and boxStartStop, shown with it)
    bool chartInfoHidden = false; // the chart hiding hides the three notice boxes too
};

// The splitter's top at start-up: (inner height - status bar - 760 - 60 - 120) x 0.55.
int32_t initialSplitterTop(int32_t innerHeight, int32_t statusBarHeight);
// Places the controls; parts whose size limit is not met keep their previous places.
void ArrangeControls(const LayoutInput& in, MainLayout& io);
// Where the grey bar lands while the splitter is dragged to p (twips from the client top).
int32_t splitterDragTop(int32_t p, int32_t outerHeight);

// Widths of the value grid's three columns (name, value, unit). nameWidth is the widest text of
// column 0 (at least the width of "illuminance 123123"), wwWidth the width of "WW".
struct GridColumns {
    int32_t name, value, unit;
};
GridColumns SizeGridCols(int32_t nameWidth, int32_t wwWidth, int32_t gridWidth, int32_t gridHeight,
                         int32_t row0Height, int32_t rows);
