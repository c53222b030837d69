#include "app/layout.h"

#include <gtest/gtest.h>

namespace {

// The window at its start size: outer 12510 x 9090, client 12390 x 8280 (frame and menu bar off).
LayoutInput startInput() {
    LayoutInput in;
    in.outerWidth = 12510;
    in.outerHeight = 9090;
    in.innerWidth = 12390;
    in.innerHeight = 8280;
    in.statusBarHeight = 285;
    in.panel1Left = 0;
    in.panel1Width = 3000;
    return in;
}

TEST(Layout, splitterStartsAt55PercentOfTheFreeHeight) {
    EXPECT_EQ(initialSplitterTop(8280, 285), 3880); // (8280 - 285 - 940) x 0.55 = 3880.25
    EXPECT_EQ(initialSplitterTop(8281, 285), 3881); // 3880.8
    EXPECT_EQ(initialSplitterTop(9000, 0), 4433);   // 4433.0
}

TEST(Layout, startSizeWithEveryPaneShown) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    // Horizontal: margins of 120, the comment takes 64 % of the inner width.
    EXPECT_EQ(c.DataGrid, (TwipRect{120, 760, 12150, 3890 - 760 - 60 - 285}));
    EXPECT_EQ(c.txtComment, (TwipRect{120, 3890 - 285, 7776, 285}));
    EXPECT_EQ(c.boxStartStop, (TwipRect{12390 - 1215 - 120, 8280 - 285 - 315 - 60, 1215, 315}));
    EXPECT_EQ(c.imgConnectionOff.left, c.boxStartStop.left - 240 - 60);
    EXPECT_EQ(c.imgConnectionOff.top, c.boxStartStop.top + 60 - 8);
    EXPECT_EQ(c.comboboxPorts.left, 120 + 7776);
    EXPECT_EQ(c.comboboxPorts.width, c.imgConnectionOff.left - 120 - 7776 - 60);
    EXPECT_EQ(c.comboboxPorts.top, c.boxStartStop.top);
    EXPECT_EQ(c.txtTavoSettings.left, 120);
    EXPECT_EQ(c.txtTavoSettings.width, c.comboboxPorts.left - 120 - 60);
    EXPECT_EQ(c.txtTavoSettings.top, c.imgConnectionOn.top);
    EXPECT_EQ(c.txtChartInfo.left, 120 + 7776 + 120);
    EXPECT_EQ(c.txtChartInfo.width, c.boxStartStop.left + 1215 - c.txtChartInfo.left);
    EXPECT_EQ(c.txtChartInfo.top, c.txtComment.top);
    EXPECT_EQ(c.VectorDataChart, (TwipRect{120, 3890 + 60, 12150, c.boxStartStop.top - 3950 - 60}));
    EXPECT_TRUE(c.chartVisible);
    EXPECT_EQ(c.PictureGrid, c.DataGrid);
    EXPECT_EQ(c.pbStatusBarProgress, (TwipRect{15, 45, 3000 - 30, 285 - 60}));
}

struct SizeCase {
    const char* what;
    int32_t outerW, outerH, innerW, innerH, splitterBefore;
    bool chart, comment, settings;
    int32_t splitterAfter, gridTop, gridHeight, chartTop, chartHeight;
};

TEST(Layout, paneTopsAndHeightsForWindowSizes) {
    // boxStartStop top = inner height - 285 - 315 - 60; the chart keeps at least 1000 twips.
    const SizeCase cases[] = {
        {"start size", 12510, 9090, 12390, 8280, 3890, true, true, true, 3890, 760, 2785, 3950, 3610},
        {"taller", 12510, 12090, 12390, 11280, 3890, true, true, true, 3890, 760, 2785, 3950, 6610},
        // Moved up to 9090 - 2000, then by the chart's shortfall of 965.
        {"splitter below the lower limit", 12510, 9090, 12390, 8280, 8000, true, true, true, 6125, 760, 5020,
         6185, 1375},
        {"chart squeezed pushes the splitter up", 12510, 8451, 12390, 7641, 6000, true, true, true, 5486, 760,
         4381, 5546, 1375},
        {"no comment", 12510, 9090, 12390, 8280, 3890, true, false, true, 3890, 760, 3130, 3950, 3610},
        {"no settings line", 12510, 9090, 12390, 8280, 3890, true, true, false, 3890, 760, 2785, 3950, 3610},
        {"chart hidden", 12510, 9090, 12390, 8280, 3890, false, true, true, 3890, 760,
         7620 - 285 - 60 - 760 - 60, 0, 0},
        {"chart and comment hidden", 12510, 9090, 12390, 8280, 3890, false, false, true, 3890, 760,
         7620 - 60 - 760, 0, 0},
    };
    for (const auto& k : cases) {
        LayoutInput in = startInput();
        in.outerWidth = k.outerW;
        in.outerHeight = k.outerH;
        in.innerWidth = k.innerW;
        in.innerHeight = k.innerH;
        in.chartShown = k.chart;
        in.commentShown = k.comment;
        in.settingsShown = k.settings;
        MainLayout c;
        c.HSplitter.top = k.splitterBefore;
        ArrangeControls(in, c);
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c.HSplitter.top, k.splitterAfter);
        EXPECT_EQ(c.DataGrid.top, k.gridTop);
        EXPECT_EQ(c.DataGrid.height, k.gridHeight);
        EXPECT_EQ(c.chartVisible, k.chart);
        EXPECT_EQ(c.chartInfoHidden, !k.chart);
        if (k.chart) {
            EXPECT_EQ(c.VectorDataChart.top, k.chartTop);
            EXPECT_EQ(c.VectorDataChart.height, k.chartHeight);
        }
        EXPECT_EQ(c.PictureGrid, c.DataGrid);
    }
}

TEST(Layout, hiddenCommentStillPlacesThePortListAtItsRightEdge) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    const int32_t edge = c.txtComment.left + c.txtComment.width;
    in.commentShown = false;
    in.innerWidth = 15000; // the hidden comment box keeps its old width
    in.outerWidth = 15120;
    ArrangeControls(in, c);
    EXPECT_EQ(c.comboboxPorts.left, edge);
    EXPECT_EQ(c.DataGrid.width, 15000 - 240);
}

TEST(Layout, tooSmallWindowKeepsPreviousPlaces) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    const MainLayout before = c;
    in.outerWidth = 4409;
    in.outerHeight = 8350;
    in.innerWidth = 4000;
    in.innerHeight = 600;
    ArrangeControls(in, c);
    EXPECT_EQ(c.DataGrid, before.DataGrid);
    EXPECT_EQ(c.boxStartStop, before.boxStartStop);
    EXPECT_EQ(c.pbStatusBarProgress, before.pbStatusBarProgress);
    EXPECT_EQ(c.HSplitter.top, before.HSplitter.top);
}

TEST(Layout, splitterDragLimits) {
    struct Case {
        int32_t p, outerH, top;
    };
    const Case cases[] = {{100, 9090, 2000},  {1999, 9090, 2000}, {2000, 9090, 2000}, {4000, 9090, 4000},
                          {7090, 9090, 7090}, {7091, 9090, 7090}, {9000, 9090, 7090}, {-50, 9090, 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(splitterDragTop(c.p, c.outerH), c.top) << c.p;
}

TEST(Layout, gridColumns) {
    // Rows fit: rest split in two; rows overflow: 300 more off for the scroll bar.
    GridColumns fit = SizeGridCols(1500, 300, 12150, 2785, 285, 5);
    EXPECT_EQ(fit.name, 1800);
    EXPECT_EQ(fit.value, 5138); // 10275 / 2 = 5137.5, halves to even
    EXPECT_EQ(fit.unit, fit.value);
    GridColumns over = SizeGridCols(1500, 300, 12150, 2785, 285, 20);
    EXPECT_EQ(over.value, 4988); // 9975 / 2 = 4987.5
}

TEST(Layout, twipsAndPixels) {
    EXPECT_EQ(twipsToPixels(kMinWidth), 834);
    EXPECT_EQ(twipsToPixels(kMinHeight), 563);
    EXPECT_EQ(twipsToPixels(kStartHeight), 606);
    EXPECT_EQ(pixelsToTwips(834), 12510);
}

} // namespace
