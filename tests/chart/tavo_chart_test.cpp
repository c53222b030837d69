// The chart control: start-up state, what DrawChart computes for each kind of exposure, zoom and
// pan through the control, keys, the context menu with its ticks and disabled items, Clear.
#include "chart_fixture.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

using recordbuilder::readFixture;

TEST_F(ChartFixture, aNewChartShowsOneZeroWithTheDefaultOptions) {
    TavoChart fresh;
    EXPECT_TRUE(fresh.ShowXLabels);
    EXPECT_TRUE(fresh.DrawKvp);
    EXPECT_TRUE(fresh.DrawRadiation);
    EXPECT_TRUE(fresh.ShowPrimaryGrid);
    EXPECT_FALSE(fresh.ShowYLabels);
    EXPECT_FALSE(fresh.DrawmA);
    EXPECT_FALSE(fresh.ShowSecondaryGrid);
    EXPECT_FALSE(fresh.ShowLegend);
    EXPECT_FALSE(fresh.SkipFilter);
    EXPECT_EQ(fresh.DataChart->ChartData(), WaveMatrix(1, 1));
    EXPECT_EQ(fresh.DataChart->backdrop(), QColor(243, 243, 243));
    EXPECT_EQ(fresh.DataChart->axis(ChartAxis::Y).MajorGrid, ChartPen::Solid);
    EXPECT_EQ(fresh.DataChart->axis(ChartAxis::Y2).MajorGrid, ChartPen::None);
    EXPECT_EQ(fresh.DataChart->axis(ChartAxis::X).MajorGrid, ChartPen::Solid);
    EXPECT_FALSE(fresh.DataChart->ShowLegend());
    EXPECT_EQ(fresh.CurrentExposure(), nullptr);
    fresh.ZoomChart(1);
    EXPECT_EQ(fresh.zoom().ZoomRows, 0);
}

TEST_F(ChartFixture, drawChartComputesTheMatrixThatTheSensorAndRecordAskFor) {
    struct Case {
        const char* fixture;
        int32_t lead, columns, chartColumns;
    } cases[] = {
        {"record_v600_rf_curves.txt", 90, 3, 2},   // absolute: radiation, kV, mA
        {"record_old_rf.txt", 90, 2, 2},           // before 1.23: relative radiation and kV
        {"record_v600_mammography.txt", 90, 2, 2}, // absolute without an mA channel
        {"record_v600_mas_curves.txt", 450, 1, 1}, // the mAs probe's mA curve, shown as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto e = show(c.fixture);
        EXPECT_EQ(chart.CurrentExposure(), e);
        EXPECT_EQ(chart.LeadRows(), c.lead);
        EXPECT_EQ(chart.VectorData().cols(), c.columns);
        EXPECT_FALSE(chart.IsZoomed());
        EXPECT_EQ(chart.zoom().TotalRows, chart.VectorData().rows() - c.lead);
        // Unzoomed, the chart holds every row, the leading rows included.
        EXPECT_EQ(chart.DataChart->RowCount(), chart.VectorData().rows());
        EXPECT_EQ(chart.DataChart->ColumnCount(), c.chartColumns);
        for (int32_t r = 1; r <= c.lead; ++r)
            ASSERT_EQ(chart.DataChart->value(r, 1), 0) << r;
    }
    EXPECT_EQ(chart.DataChart->ChartData(), chart.VectorData());

    // A light exposure has no waveforms: nothing is computed and no curve is shown.
    const WaveMatrix before = chart.VectorData();
    show("record_v600_light.txt");
    EXPECT_EQ(chart.VectorData(), before);
    EXPECT_EQ(chart.DataChart->ColumnCount(), 0);
}

TEST_F(ChartFixture, drawingWritesTheKvRangeCheckBackToTheExposure) {
    // Decoding leaves the check passed; the short kV waveform of this record fails it.
    const auto shortWave = receive("record_v600_rf.txt");
    const auto longWave = receive("record_v600_rf_curves.txt");
    EXPECT_TRUE(shortWave->kvInRange);
    chart.DrawChart(shortWave);
    EXPECT_FALSE(shortWave->kvInRange);
    chart.DrawChart(longWave);
    EXPECT_TRUE(longWave->kvInRange);
}

TEST_F(ChartFixture, highBandwidthReachesTheCalculationAsItsFilter) {
    // R/F low averages 36 samples unless the filter argument says 1.
    std::string low = readFixture("record_v600_rf_curves.txt");
    low.replace(low.find("R/F high"), 8, "R/F low");
    log.ParseData(low, false);
    const auto e = log.Exposure(1);
    chart.DrawChart(e);
    const WaveMatrix filtered = chart.VectorData();
    chart.setSkipFilter(true);
    chart.DrawChart(e);
    EXPECT_NE(chart.VectorData(), filtered);
    chart.setSkipFilter(false);
    chart.DrawChart(e);
    EXPECT_EQ(chart.VectorData(), filtered);
}

TEST_F(ChartFixture, anExposureWithoutmAShowsKvAndRadiationAndGreysTheOtherPairs) {
    QMenu& menu = *chart.rmnuChartRightClick;
    const auto rightClick = [&] {
        QTest::mouseRelease(chart.DataChart, Qt::RightButton, {}, QPoint(300, 200));
        EXPECT_TRUE(menu.isVisible());
        menu.close();
    };
    show("record_v600_rf_curves.txt"); // has an mA curve
    chart.rmnukVmA->trigger();
    EXPECT_TRUE(chart.DrawmA && chart.DrawKvp && !chart.DrawRadiation);
    rightClick();
    EXPECT_TRUE(chart.rmnukVmA->isChecked());
    EXPECT_FALSE(chart.rmnuRadiationkv->isChecked());
    EXPECT_TRUE(chart.rmnumARadiation->isEnabled());

    show("record_v600_rf.txt"); // pK_mas 0: no mA curve
    EXPECT_TRUE(chart.DrawKvp && chart.DrawRadiation && !chart.DrawmA);
    rightClick();
    struct Item {
        QAction* action;
        bool checked, enabled, visible;
    } items[] = {
        {chart.rmnuRadiationkv, true, true, true},
        {chart.rmnumARadiation, false, false, true},
        {chart.rmnukVmA, false, false, true},
        {chart.rmnuShowXLabels, true, true, true},
        {chart.rmnuShowPrimaryGrid, true, true, true},
        {chart.rmnuShowLegend, false, true, true},
        {chart.rmnuShowSecondaryGrid, false, true, false},
        {chart.rmnuDrawKvp, true, true, false},
        {chart.rmnuDrawRadiation, true, true, false},
        {chart.rmnuDrawmA, false, true, false},
    };
    for (const Item& i : items) {
        EXPECT_EQ(i.action->isChecked(), i.checked) << i.action->text().toStdString();
        EXPECT_EQ(i.action->isVisible(), i.visible) << i.action->text().toStdString();
        if (i.visible) { // a hidden action never counts as enabled
            EXPECT_EQ(i.action->isEnabled(), i.enabled) << i.action->text().toStdString();
        }
    }
    // The choice stays for the next exposure, which may show mA again.
    show("record_v600_rf_curves.txt");
    EXPECT_TRUE(chart.DrawKvp && chart.DrawRadiation && !chart.DrawmA);
    rightClick();
    EXPECT_TRUE(chart.rmnukVmA->isEnabled());
    // A left-button release opens no menu.
    QTest::mouseRelease(chart.DataChart, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ChartFixture, arrowKeysZoomAndPanAndOtherKeysDoNothing) {
    show("record_v600_rf_curves.txt");
    ASSERT_EQ(chart.zoom().TotalRows, 1171);
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, {}, QPoint(5, 5));
    struct Case {
        Qt::Key key;
        int32_t start, rows;
    } cases[] = {
        {Qt::Key_Up, 117, 937},     {Qt::Key_Right, 211, 937}, {Qt::Key_A, 211, 937},
        {Qt::Key_PageUp, 211, 937}, {Qt::Key_Plus, 211, 937},  {Qt::Key_Left, 117, 937},
        {Qt::Key_Down, 23, 1124},   {Qt::Key_Down, 0, 1171},   {Qt::Key_Right, 0, 1171},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&chart, c.key);
        EXPECT_EQ(chart.zoom().ZoomStart, c.start) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(chart.zoom().ZoomRows, c.rows) << QKeySequence(c.key).toString().toStdString();
    }
}

TEST_F(ChartFixture, zoomedTheChartHoldsTheWindowsRowsOnly) {
    show("record_v600_rf_curves.txt");
    chart.ZoomChart(120); // a wheel notch: only the sign counts
    chart.ZoomChart(1);
    chart.PanChart(1);
    const ZoomWindow& w = chart.zoom();
    ASSERT_TRUE(chart.IsZoomed());
    ASSERT_EQ(chart.DataChart->RowCount(), w.ZoomRows);
    for (int32_t r : {1, w.ZoomRows / 2, w.ZoomRows}) {
        const int32_t source = chart.LeadRows() + w.ZoomStart + r;
        EXPECT_EQ(chart.DataChart->value(r, 1), chart.VectorData().at(source, 1)) << r;
        EXPECT_EQ(chart.DataChart->value(r, 2), chart.VectorData().at(source, 2)) << r;
    }
    chart.rmnuUnZoomAll->trigger();
    EXPECT_FALSE(chart.IsZoomed());
    EXPECT_EQ(chart.zoom().ZoomStart, 0);
    EXPECT_EQ(chart.DataChart->RowCount(), chart.VectorData().rows());
}

TEST_F(ChartFixture, zoomAndPanNeedAnExposureWithMoreThanTenRowsAndPanAZoomedView) {
    show("record_v600_rf_curves.txt");
    chart.PanChart(1); // not zoomed
    EXPECT_EQ(chart.zoom().ZoomStart, 0);
    chart.ZoomChart(0); // zooming out of the whole view changes nothing visible
    EXPECT_FALSE(chart.IsZoomed());
    EXPECT_EQ(chart.zoom().ZoomStart, 0);
    EXPECT_EQ(chart.zoom().ZoomRows, chart.zoom().TotalRows);

    // A damaged record's matrix is one row: nothing to zoom.
    show("record_v600_wrong_size.txt");
    ASSERT_LE(chart.DataChart->RowCount(), 10);
    chart.ZoomChart(1);
    EXPECT_FALSE(chart.IsZoomed());
    EXPECT_EQ(chart.zoom().ZoomRows, 0);

    chart.Clear();
    chart.ZoomChart(1);
    chart.PanChart(1);
    EXPECT_EQ(chart.zoom().ZoomRows, 0);
}

TEST_F(ChartFixture, theGainViewCountsItsOwnRowsSoItsWindowStaysInsideIt) {
    // A long exposure first leaves a long TotalRows behind; the short one's gain view must not
    // inherit it.
    show("record_v600_rf_curves.txt");
    for (const char* fixture :
         {"record_v600_rf.txt", "record_v600_mas_curves.txt", "record_v600_rf_curves.txt"}) {
        SCOPED_TRACE(fixture);
        show(fixture, true);
        ASSERT_TRUE(chart.GainView());
        const WaveMatrix& v = chart.VectorData();
        EXPECT_EQ(chart.zoom().TotalRows, std::max(v.rows() - chart.LeadRows(), 0));
        for (int i = 0; i < 12; ++i)
            chart.ZoomChart(1);
        for (int i = 0; i < 300; ++i)
            chart.PanChart(1);
        // Zoomed, the window's rows exist and end with the matrix; unzoomed the view shows the matrix.
        const ZoomWindow& w = chart.zoom();
        if (chart.IsZoomed()) {
            EXPECT_EQ(chart.LeadRows() + w.ZoomStart + w.ZoomRows, v.rows());
            EXPECT_EQ(chart.DataChart->value(w.ZoomRows, 1), v.at(v.rows(), 1));
        } else {
            EXPECT_EQ(chart.DataChart->ChartData(), v);
        }
    }
}

TEST_F(ChartFixture, labelLegendAndGridItemsToggleAndDropTheCursors) {
    show("record_v600_rf_curves.txt");
    const auto placeCursor = [&] {
        chart.DataChart_MouseDown(1, 0, xOf(600) * 15.0, yOf(80, ChartAxis::Y) * 15.0);
    };
    placeCursor();
    ASSERT_GT(chart.cursors().ARow, 0);
    chart.rmnuShowXLabels->trigger();
    EXPECT_FALSE(chart.ShowXLabels);
    EXPECT_FALSE(chart.DataChart->axis(ChartAxis::X).ScaleShown);
    EXPECT_EQ(chart.cursors(), CursorRecord{});

    placeCursor();
    chart.rmnuShowLegend->trigger();
    EXPECT_TRUE(chart.DataChart->ShowLegend());
    EXPECT_EQ(chart.cursors(), CursorRecord{});

    chart.rmnuShowPrimaryGrid->trigger();
    EXPECT_EQ(chart.DataChart->axis(ChartAxis::Y).MajorGrid, ChartPen::None);
    EXPECT_EQ(chart.DataChart->axis(ChartAxis::X).MajorGrid, ChartPen::None);
    chart.rmnuShowSecondaryGrid_Click(); // a hidden item
    EXPECT_EQ(chart.DataChart->axis(ChartAxis::Y2).MajorGrid, ChartPen::Solid);
    EXPECT_EQ(chart.DataChart->axis(ChartAxis::X).MajorGrid, ChartPen::Solid);

    // The curve items keep the cursors.
    placeCursor();
    const CursorRecord placed = chart.cursors();
    chart.rmnumARadiation->trigger();
    EXPECT_EQ(chart.cursors(), placed);
    EXPECT_TRUE(chart.DrawRadiation && chart.DrawmA && !chart.DrawKvp);
}

TEST_F(ChartFixture, clearEmptiesTheChartAndKeepsTheOptions) {
    show("record_v600_rf_curves.txt");
    chart.ZoomChart(1);
    chart.rmnuShowLegend->trigger();
    chart.Clear();
    EXPECT_EQ(chart.DataChart->ChartData(), WaveMatrix(1, 2));
    EXPECT_EQ(chart.CurrentExposure(), nullptr);
    EXPECT_EQ(chart.LeadRows(), 0);
    EXPECT_EQ(chart.zoom().ZoomStart, 0);
    EXPECT_EQ(chart.zoom().ZoomRows, 0);
    EXPECT_EQ(chart.zoom().TotalRows, 0);
    EXPECT_EQ(chart.cursors(), CursorRecord{});
    EXPECT_TRUE(chart.ShowLegend);
}

// The time labels belong to the exposure drawn: a cleared chart, or one showing an exposure
// without waveforms (a light reading), shows no times of the exposure before.
TEST_F(ChartFixture, noTimesOfAnEarlierExposureStayOnTheAxis) {
    const auto labelled = [this] {
        for (int32_t r = 1; r <= chart.DataChart->RowCount(); ++r)
            if (!chart.DataChart->rowLabel(r).empty()) return r;
        return 0;
    };
    show("record_v600_rf_curves.txt");
    chart.ZoomChart(1);
    ASSERT_GT(labelled(), 0);
    chart.Clear();
    EXPECT_EQ(labelled(), 0);

    show("record_v600_rf_curves.txt");
    ASSERT_GT(labelled(), 0);
    show("record_v600_light.txt");
    EXPECT_EQ(chart.DataChart->ColumnCount(), 0);
    EXPECT_EQ(labelled(), 0);
}

// Nor do the axis titles: an empty chart, cleared or showing a light reading, names no axis,
// whichever view was drawn before it.
TEST_F(ChartFixture, anEmptyChartKeepsNoAxisTitleOfTheExposureBefore) {
    const auto titles = [this] {
        std::string all;
        for (ChartAxis a : {ChartAxis::X, ChartAxis::Y, ChartAxis::Y2})
            all += chart.DataChart->axis(a).Title + "|";
        return all;
    };
    for (const char* drawn : {"record_v600_rf_curves.txt", "record_v600_mas_curves.txt"})
        for (const bool light : {true, false}) {
            SCOPED_TRACE(std::string(drawn) + (light ? ", then a light reading" : ", then cleared"));
            show(drawn);
            ASSERT_NE(titles(), "||||");
            if (light) {
                show("record_v600_light.txt");
                EXPECT_EQ(chart.DataChart->ColumnCount(), 0);
            } else {
                chart.Clear();
            }
            EXPECT_EQ(titles(), "|||");
        }
}

TEST_F(ChartFixture, theHostsPointerShowsOnTheChart) {
    chart.setMousePointer(11);
    EXPECT_EQ(chart.DataChart->cursor().shape(), Qt::WaitCursor);
    chart.setMousePointer(0);
    EXPECT_EQ(chart.DataChart->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
