// The views: time labels of the rows, the kV-curve rules, axes, titles and legend labels.
#include "chart_fixture.h"

namespace {

TEST_F(ChartFixture, rowsAreLabelledWithTheirTimeFromTheFirstSample) {
    auto e = receive("record_v600_rf_curves.txt");
    e->ExpTrigDelay = 0;
    e->ExpkVpDelay = 0;
    chart.DrawChart(e);
    const PlotSurface& s = *chart.DataChart;
    for (int32_t r : {1, 45, 89})
        EXPECT_EQ(s.rowLabel(r), "") << r;
    EXPECT_EQ(s.rowLabel(90), "0");
    EXPECT_EQ(s.rowLabel(99), "1");
    EXPECT_EQ(s.rowLabel(108), "2");
    EXPECT_EQ(s.axis(ChartAxis::X).Title, "Time ms");
    EXPECT_EQ(s.axis(ChartAxis::X).DivisionsPerLabel, 126); // 1261 rows / 10
    EXPECT_EQ(s.axis(ChartAxis::X).DivisionsPerTick, 126);

    // Zoomed to start 90 rows after the first sample: row 1 reads (90 + 1 - 1) / 9 = 10.
    chart.ZoomChart(1);  // (117, 937)
    chart.ZoomChart(1);  // (211, 750)
    chart.ZoomChart(-1); // (136, 900)
    chart.PanChart(-1);  // 46
    chart.PanChart(-1);  // 0
    chart.ZoomChart(1);  // (90, 720)
    ASSERT_EQ(chart.zoom().ZoomStart, 90);
    ASSERT_EQ(chart.zoom().ZoomRows, 720);
    EXPECT_EQ(s.rowLabel(1), "10");
    EXPECT_EQ(s.rowLabel(10), "11");
    EXPECT_EQ(s.axis(ChartAxis::X).DivisionsPerLabel, 72);

    // The record's delays move every label.
    e->ExpTrigDelay = 5;
    e->ExpkVpDelay = 10;
    chart.rmnuUnZoomAll->trigger();
    EXPECT_EQ(s.rowLabel(90), "15");
    // Delays whose sum is beyond any number (a record may say anything) leave the rows unlabelled.
    e->ExpTrigDelay = e->ExpkVpDelay = 1e308;
    chart.rmnuUnZoomAll->trigger();
    EXPECT_EQ(s.rowLabel(90), "");
    EXPECT_FALSE(picture().isNull());
}

TEST_F(ChartFixture, theMaViewShowsTheMatrixAsItIsLabelledEvery50ms) {
    show("record_v600_mas_curves.txt");
    EXPECT_EQ(chart.DataChart->ChartData(), chart.VectorData());
    EXPECT_EQ(chart.DataChart->axis(ChartAxis::X).DivisionsPerLabel, 450);
    EXPECT_EQ(chart.DataChart->rowLabel(449), "");
    EXPECT_EQ(chart.DataChart->rowLabel(450), "0");
    EXPECT_EQ(chart.DataChart->rowLabel(459), "1");
    chart.ZoomChart(1);
    chart.ZoomChart(-1);
    chart.PanChart(1); // the end: (90, 2161) of 2251 rows
    ASSERT_EQ(chart.zoom().ZoomStart, 90);
    EXPECT_EQ(chart.DataChart->rowLabel(1), "10");
    EXPECT_EQ(chart.DataChart->ColumnCount(), 1);
    EXPECT_EQ(chart.DataChart->value(1, 1), chart.VectorData().at(450 + 91, 1));
}

TEST_F(ChartFixture, theKvCurveIsDrawnOnlyWhereItsRuleAllows) {
    struct Case {
        const char* fixture;
        int32_t sensorCode; // -1: as decoded
        bool reference;     // DisplayReferenceKv
        bool kvShown;
    } cases[] = {
        {"record_v600_rf_curves.txt", -1, false, true},   // kV waveform in range
        {"record_v600_rf.txt", -1, false, false},         // out of range ...
        {"record_v600_rf.txt", -1, true, true},           // ... shown for reference when asked
        {"record_v600_crlf.txt", -1, true, true},         // R/F low alike
        {"record_v600_crlf.txt", -1, false, false},       //
        {"record_v600_mammography.txt", -1, false, true}, // mammography: unless kVp invalid
        {"record_v123_mammography.txt", -1, true, false}, // the record declared its kVp invalid
        {"record_v600_rf_curves.txt", 11, true, false},   // no known sensor: never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " sensor " + std::to_string(c.sensorCode));
        auto e = receive(c.fixture);
        if (c.sensorCode >= 0) e->ExpSensor = c.sensorCode;
        ctx.DisplayReferenceKv = c.reference;
        chart.DrawChart(e);
        const ChartSeriesSettings& kv = chart.DataChart->seriesAt(2);
        EXPECT_EQ(kv.Style, c.kvShown ? ChartPen::Solid : ChartPen::None);
        EXPECT_EQ(kv.Label, "kV");
        EXPECT_EQ(kv.Color, QColor(0, 0, 255));
        EXPECT_EQ(kv.OnAxis, ChartAxis::Y);
        EXPECT_EQ(kv.Width, 5);
        EXPECT_EQ(chart.DataChart->axis(ChartAxis::Y).Title, "kV"); // firmware 1.23 on keeps it
    }
    if (::testing::Test::HasFailure()) return;
    // The mammography record with kVp invalid is in error type 1 indeed.
    auto e = receive("record_v123_mammography.txt");
    EXPECT_TRUE(e->error());
    EXPECT_EQ(e->ErrorType(), 1);
}

TEST_F(ChartFixture, oldRecordsShowRelativeKvOnAFixedScale) {
    auto e = receive("record_old_rf.txt");
    ASSERT_FALSE(e->IsV123());
    ASSERT_TRUE(e->S1S2());
    e->ExpSensor = sensor::RfHigh; // this record names no known sensor
    chart.DrawChart(e);
    const PlotSurface& s = *chart.DataChart;
    EXPECT_EQ(s.seriesAt(2).Label, "Relative kV");
    EXPECT_EQ(s.axis(ChartAxis::Y).Title, "kV");
    EXPECT_FALSE(s.axis(ChartAxis::Y).Auto);
    EXPECT_EQ(s.axis(ChartAxis::Y).Minimum, 0);
    EXPECT_EQ(s.axis(ChartAxis::Y).Maximum, 3.5);
    // Where the kV curve is not drawn, its axis has no title either.
    e->ExpSensor = sensor::None;
    chart.DrawChart(e);
    EXPECT_EQ(s.axis(ChartAxis::Y).Title, "");
}

TEST_F(ChartFixture, eachPairHasItsSeriesAxesLabelsAndColours) {
    show("record_v600_rf_curves.txt");
    const PlotSurface& s = *chart.DataChart;
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 150, 0);
    struct Case {
        QAction* item;
        const char *label1, *label2, *y2Title, *yTitle;
        QColor c1, c2;
        int32_t column1, column2; // matrix columns shown as series 1 and 2
        bool y2Fixed;
    } cases[] = {
        {chart.rmnuRadiationkv, "Radiation %", "kV", "Radiation %", "kV", red, blue, 1, 2, true},
        {chart.rmnumARadiation, "Radiation %", "mA", "Radiation %", "mA", red, green, 1, 3, true},
        {chart.rmnukVmA, "mA", "kV", "mA", "kV", green, blue, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text().toStdString());
        c.item->trigger();
        EXPECT_EQ(s.seriesAt(1).Label, c.label1);
        EXPECT_EQ(s.seriesAt(2).Label, c.label2);
        EXPECT_EQ(s.seriesAt(1).Color, c.c1);
        EXPECT_EQ(s.seriesAt(2).Color, c.c2);
        EXPECT_EQ(s.seriesAt(1).OnAxis, ChartAxis::Y2);
        EXPECT_EQ(s.axis(ChartAxis::Y2).Title, c.y2Title);
        EXPECT_EQ(s.axis(ChartAxis::Y2).TitleColor, c.c1);
        EXPECT_EQ(s.axis(ChartAxis::Y).Title, c.yTitle);
        EXPECT_EQ(s.axis(ChartAxis::Y).TitleColor, c.c2);
        // With radiation the secondary axis runs from 0 to 100; otherwise it scales itself.
        EXPECT_EQ(s.axis(ChartAxis::Y2).Auto, !c.y2Fixed);
        if (c.y2Fixed) {
            EXPECT_EQ(s.axis(ChartAxis::Y2).Minimum, 0);
            EXPECT_EQ(s.axis(ChartAxis::Y2).Maximum, 100);
        }
        EXPECT_TRUE(s.axis(ChartAxis::Y).Auto);
        for (int32_t r : {200, 600})
            EXPECT_EQ(s.value(r, 1), chart.VectorData().at(r, c.column1)) << r;
        for (int32_t r : {200, 600})
            EXPECT_EQ(s.value(r, 2), chart.VectorData().at(r, c.column2)) << r;
    }
    // A choice that is none of the pairs shows two flat zero curves and keeps the labels.
    chart.rmnuDrawKvp_Click(); // a hidden item: kV off, mA alone
    EXPECT_EQ(s.value(600, 1), 0);
    EXPECT_EQ(s.value(600, 2), 0);
    EXPECT_EQ(s.seriesAt(1).Label, "mA");
}

TEST_F(ChartFixture, theMaAndGainViewsLabelTheirCurves) {
    show("record_v600_mas_curves.txt");
    const PlotSurface& s = *chart.DataChart;
    EXPECT_EQ(s.seriesAt(1).Label, "mA");
    EXPECT_EQ(s.seriesAt(1).Color, QColor(0, 0, 255));
    EXPECT_EQ(s.axis(ChartAxis::Y).Title, "mA");
    EXPECT_EQ(s.axis(ChartAxis::Y2).Title, "");
    EXPECT_FALSE(s.axis(ChartAxis::Y2).ScaleShown);

    show("record_v600_mas_curves.txt", true);
    EXPECT_EQ(s.ColumnCount(), 2);
    EXPECT_EQ(s.seriesAt(1).Label, "S");
    EXPECT_EQ(s.seriesAt(2).Label, "Gain index");
    EXPECT_EQ(s.seriesAt(2).OnAxis, ChartAxis::Y2);
    EXPECT_EQ(s.axis(ChartAxis::X).DivisionsPerLabel, 450);
    EXPECT_EQ(s.axis(ChartAxis::Y2).Title, "Gain index");
    EXPECT_TRUE(s.axis(ChartAxis::Y2).ScaleShown);

    show("record_v600_rf_curves.txt", true);
    EXPECT_EQ(s.ColumnCount(), 4);
    const char* labels[] = {"S1", "S2", "S1 Gain index", "S2 Gain index"};
    for (int32_t c = 1; c <= 4; ++c) {
        EXPECT_EQ(s.seriesAt(c).Label, labels[c - 1]);
        EXPECT_EQ(s.seriesAt(c).OnAxis, c >= 3 ? ChartAxis::Y2 : ChartAxis::Y);
    }
    EXPECT_EQ(s.axis(ChartAxis::X).DivisionsPerLabel, 90);
    EXPECT_EQ(s.axis(ChartAxis::Y).Title, "S");
}

} // namespace
