// The chart as pixels, rendered offscreen: backdrop, curves where their values say, grid lines,
// the cursor bar, and the per-column drawing of long curves against one polyline of every row.
#include "chart_fixture.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QColor kBackdrop(243, 243, 243);
const QColor kRed(255, 0, 0), kBlue(0, 0, 255);

bool is(const QImage& img, int x, int y, const QColor& c) {
    return img.pixel(x, y) == c.rgb();
}

// Does a pixel of this colour lie within `slack` rows of y in column x?
bool colourNear(const QImage& img, int x, int y, const QColor& c, int slack = 2) {
    for (int dy = -slack; dy <= slack; ++dy)
        if (y + dy >= 0 && y + dy < img.height() && is(img, x, y + dy, c)) return true;
    return false;
}

// Topmost and bottommost rows of a colour in columns x - spread to x + spread.
std::optional<std::pair<int, int>> extent(const QImage& img, int x, const QColor& c, int spread = 0) {
    std::optional<std::pair<int, int>> out;
    for (int cx = std::max(0, x - spread); cx <= std::min(img.width() - 1, x + spread); ++cx)
        for (int y = 0; y < img.height(); ++y)
            if (is(img, cx, y, c)) {
                if (!out) out = std::make_pair(y, y);
                out->first = std::min(out->first, y);
                out->second = std::max(out->second, y);
            }
    return out;
}

TEST_F(ChartFixture, curvesAppearWhereTheirValuesSayOnTheBackdrop) {
    show("record_v600_rf_curves.txt");
    const QImage img = picture();
    const ChartGeometry g = geometry();
    EXPECT_TRUE(is(img, 2, 2, kBackdrop));
    EXPECT_TRUE(is(img, g.data.left() + 3, g.data.top() + 3, kBackdrop));
    for (int32_t row : {300, 500, 700, 900}) {
        const int x = xOf(row);
        EXPECT_TRUE(colourNear(img, x, yOf(chart.DataChart->value(row, 2), ChartAxis::Y), kBlue)) << row;
        EXPECT_TRUE(colourNear(img, x, yOf(chart.DataChart->value(row, 1), ChartAxis::Y2), kRed)) << row;
        // Nowhere else in that column: the kV curve never comes into the lower half of the plot.
        EXPECT_FALSE(colourNear(img, x, g.data.top() + g.data.height() * 3 / 4, kBlue, g.data.height() / 5))
            << row;
    }
    // A kV curve out of range is not drawn at all.
    show("record_v600_rf.txt");
    const QImage hidden = picture();
    for (int x = g.data.left(); x <= g.data.right(); ++x)
        ASSERT_FALSE(extent(hidden, x, kBlue).has_value()) << x;
}

TEST_F(ChartFixture, gridLinesFollowTheGridOption) {
    show("record_v600_rf_curves.txt");
    const ChartGeometry g = geometry();
    // The kV axis has a grid line at 20; the curves never come near it in the plateau.
    const int y = yOf(20, ChartAxis::Y);
    const int x = xOf(600);
    const QColor grid = picture().pixelColor(x, y);
    EXPECT_FALSE(is(picture(), x, y, kBackdrop));
    EXPECT_TRUE(is(picture(), x, y - 3, kBackdrop));
    chart.rmnuShowPrimaryGrid->trigger();
    EXPECT_TRUE(is(picture(), x, y, kBackdrop));
    // The time axis loses its grid lines too: the column of the first labelled row is clear.
    const int32_t tickRow = 1 + chart.DataChart->axis(ChartAxis::X).DivisionsPerTick;
    const int tick = static_cast<int>(
        std::lround(g.data.left() + (tickRow - 0.5) * g.data.width() / chart.DataChart->RowCount()));
    EXPECT_TRUE(is(picture(), tick, g.data.top() + 2, kBackdrop));
    chart.rmnuShowPrimaryGrid->trigger();
    EXPECT_TRUE(is(picture(), tick, g.data.top() + 2, grid));
}

TEST_F(ChartFixture, aCursorBarStandsAtThePressedPosition) {
    show("record_v600_rf_curves.txt");
    const int32_t row = 640;
    const QPoint at(xOf(row), yOf(chart.DataChart->value(row, 2), ChartAxis::Y));
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, {}, at);
    ASSERT_GT(chart.cursors().ARow, 0);
    const QImage img = picture();
    const QColor bar = chart.palette().color(QPalette::Shadow);
    const ChartGeometry g = geometry();
    const int probe = g.data.top() + 20; // above the curves
    EXPECT_TRUE(is(img, at.x(), probe, bar));
    EXPECT_TRUE(is(img, at.x() + 1, probe, bar));
    EXPECT_FALSE(is(img, at.x() + 2, probe, bar));
    EXPECT_FALSE(is(img, at.x() - 1, probe, bar));
    // From 5 pixels below the plot's top to 45 above its bottom.
    EXPECT_FALSE(is(img, at.x(), g.location.top() + 4, bar));
    EXPECT_TRUE(is(img, at.x(), g.location.top() + 5, bar));
    EXPECT_TRUE(is(img, at.x(), g.location.bottom() - 45, bar));
    EXPECT_FALSE(is(img, at.x(), g.location.bottom() - 44, bar));
}

// A curve on the lowest or highest value of its scale runs along that edge of the plot, inside
// it and over the axis line, so a flat zero curve is not mistaken for one that is not drawn; a
// single row is no line and draws nothing.
TEST(ChartPixels, curvesOnTheEdgesOfTheScaleShowOnThoseEdges) {
    linktest::ensureQtApp();
    PlotSurface s;
    s.resize(600, 300);
    s.axis(ChartAxis::Y).MajorGrid = ChartPen::None;
    s.axis(ChartAxis::X).MajorGrid = ChartPen::None;
    s.axis(ChartAxis::Y).Auto = false;
    s.axis(ChartAxis::Y).Minimum = 0;
    s.axis(ChartAxis::Y).Maximum = 100;
    for (int32_t c : {1, 2}) {
        s.series(c).Width = 5;
        s.series(c).OnAxis = ChartAxis::Y;
    }
    s.series(1).Color = kBlue;
    s.series(2).Color = kRed;
    WaveMatrix m(200, 2);
    for (int32_t r = 1; r <= 200; ++r)
        m.cell(r, 2) = 100;
    s.setChartData(m);
    const QRect d = s.geometryFor(s.size()).data;
    const QImage img = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x : {d.left() + 20, d.center().x(), d.right() - 20}) {
        const auto zero = extent(img, x, kBlue), full = extent(img, x, kRed);
        ASSERT_TRUE(zero.has_value()) << x;
        EXPECT_EQ(zero->second, d.bottom()) << x;
        EXPECT_GE(zero->first, d.bottom() - 2) << x;
        ASSERT_TRUE(full.has_value()) << x;
        EXPECT_EQ(full->first, d.top()) << x;
        EXPECT_LE(full->second, d.top() + 2) << x;
    }

    WaveMatrix one(1, 2);
    one.cell(1, 2) = 50;
    s.setChartData(one);
    const QImage single = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < single.width(); ++x) {
        ASSERT_FALSE(extent(single, x, kBlue).has_value()) << x;
        ASSERT_FALSE(extent(single, x, kRed).has_value()) << x;
    }
}

// In a low chart (the splitter pulled down) the value labels of both axes do not run into each
// other: a label that has no room is left out, the lowest always shows.
TEST(ChartPixels, valueLabelsOfALowChartDoNotTouch) {
    linktest::ensureQtApp();
    PlotSurface s;
    s.axis(ChartAxis::Y2).ScaleShown = true;
    s.series(1).OnAxis = ChartAxis::Y;
    s.series(2).OnAxis = ChartAxis::Y2;
    WaveMatrix m(50, 2);
    for (int32_t r = 1; r <= 50; ++r)
        m.cell(r, 1) = 250, m.cell(r, 2) = 100;
    s.setChartData(m);
    const int textHeight = QFontMetrics(s.font()).height();
    for (int height : {80, 120, 400}) {
        SCOPED_TRACE(height);
        s.resize(700, height);
        const QRect d = s.geometryFor(s.size()).data;
        const QImage img = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Rows with ink in the label strips beside the data area (ticks and axis lines left out).
        for (auto [from, to] :
             {std::pair{d.left() - 40, d.left() - 6}, std::pair{d.right() + 6, d.right() + 30}}) {
            int run = 0, longest = 0, bottomInk = -1;
            for (int y = 0; y < img.height(); ++y) {
                bool ink = false;
                for (int x = from; x <= to; ++x)
                    ink = ink || qGray(img.pixel(x, y)) < 128;
                run = ink ? run + 1 : 0;
                longest = std::max(longest, run);
                if (ink) bottomInk = y;
            }
            EXPECT_LE(longest, textHeight) << from;
            // The "0" of the scale stands at the bottom of the data area.
            EXPECT_NEAR(bottomInk, d.bottom(), textHeight) << from;
        }
    }
}

// Each series alone, drawn as the chart draws it and as one polyline through every row with the
// same pen: in every pixel column of the data area both show ink or neither, and the topmost and
// bottommost inked rows differ by at most one pixel.
void expectColumnsMatchThePolyline(PlotSurface& s, QSize size) {
    const int32_t series = s.ColumnCount();
    std::vector<ChartPen> styles;
    for (int32_t c = 1; c <= series; ++c)
        styles.push_back(s.seriesAt(c).Style);
    const QRect d = s.geometryFor(size).data;
    for (int32_t shown = 1; shown <= series; ++shown) {
        if (styles[static_cast<size_t>(shown - 1)] != ChartPen::Solid) continue;
        SCOPED_TRACE(shown);
        for (int32_t c = 1; c <= series; ++c)
            s.series(c).Style = c == shown ? ChartPen::Solid : ChartPen::None;
        const QColor colour = s.seriesAt(shown).Color;
        QImage spans(size, QImage::Format_RGB32), full(size, QImage::Format_RGB32);
        {
            QPainter p(&spans);
            s.render(p, size, false);
        }
        {
            QPainter p(&full);
            s.render(p, size, true);
        }
        int mismatches = 0;
        for (int x = d.left(); x <= d.right() && mismatches < 5; ++x) {
            const auto a = extent(spans, x, colour), b = extent(full, x, colour);
            const bool same =
                a.has_value() == b.has_value() &&
                (!a || (std::abs(a->first - b->first) <= 1 && std::abs(a->second - b->second) <= 1));
            if (same) continue;
            ++mismatches;
            ADD_FAILURE() << "column " << x << ": columns " << (a ? a->first : -1) << ".."
                          << (a ? a->second : -1) << ", polyline " << (b ? b->first : -1) << ".."
                          << (b ? b->second : -1);
        }
    }
    for (int32_t c = 1; c <= series; ++c)
        s.series(c).Style = styles[static_cast<size_t>(c - 1)];
}

// A long noisy curve with lone spikes, drawn as the chart draws it and as one polyline through
// every row: the overall extremes are the same, and each column of either drawing stays within
// what the other shows around that column. (With dozens of rows to a pixel column, the one-pixel
// pen leaves out the tips of lines shorter than a pixel, which differ between the two.)
TEST(ChartPixels, columnSpansShowTheExtremesOfTheFullPolyline) {
    linktest::ensureQtApp();
    constexpr int32_t kRows = 40000;
    WaveMatrix m(kRows, 1);
    uint32_t noise = 12345;
    for (int32_t r = 1; r <= kRows; ++r) {
        noise = noise * 1103515245u + 12345u;
        const double spike = (r % 5003 == 0) ? 30 : 0; // lone spikes a decimation could lose
        m.cell(r, 1) = 50 + 20 * std::sin(r * 0.0021) + static_cast<double>((noise >> 16) % 7) + spike;
    }
    for (int32_t width : {1, 5}) {
        SCOPED_TRACE(width);
        PlotSurface s;
        s.resize(900, 400);
        s.setChartData(m);
        s.series(1).Color = kBlue;
        s.series(1).Width = width;
        s.axis(ChartAxis::Y).MajorGrid = ChartPen::None;
        s.axis(ChartAxis::X).MajorGrid = ChartPen::None;
        QImage spans(s.size(), QImage::Format_RGB32), full(s.size(), QImage::Format_RGB32);
        {
            QPainter p(&spans);
            s.render(p, s.size(), false);
        }
        {
            QPainter p(&full);
            s.render(p, s.size(), true);
        }
        const QRect d = s.geometryFor(s.size()).data;
        int top[2] = {100000, 100000}, bottom[2] = {-1, -1};
        for (int x = d.left(); x <= d.right(); ++x) {
            const auto a = extent(spans, x, kBlue), b = extent(full, x, kBlue);
            ASSERT_EQ(a.has_value(), b.has_value()) << x;
            if (!a) continue;
            // Each column's pixels lie within what the other drawing shows around that column.
            const auto aw = extent(spans, x, kBlue, 1), bw = extent(full, x, kBlue, 1);
            EXPECT_GE(a->first, bw->first - 1) << x;
            EXPECT_LE(a->second, bw->second + 1) << x;
            EXPECT_GE(b->first, aw->first - 1) << x;
            EXPECT_LE(b->second, aw->second + 1) << x;
            top[0] = std::min(top[0], a->first), top[1] = std::min(top[1], b->first);
            bottom[0] = std::max(bottom[0], a->second), bottom[1] = std::max(bottom[1], b->second);
        }
        EXPECT_NEAR(top[0], top[1], 1);
        EXPECT_NEAR(bottom[0], bottom[1], 1);
    }
}

// Real records as the chart shows them, whole and zoomed in until a row spans several pixel
// columns (steep edges, ripple, overshoot), with the views' pen (width 5) and the thinnest (1).
TEST_F(ChartFixture, columnDrawingOfRecordsMatchesTheFullPolyline) {
    for (const char* fixture :
         {"record_v600_rf_curves.txt", "record_v600_mas_curves.txt", "record_v450_rf.txt"}) {
        for (int zoomSteps : {0, 6}) {
            show(fixture);
            for (int i = 0; i < zoomSteps; ++i)
                chart.ZoomChart(1);
            for (int32_t width : {1, 5}) {
                SCOPED_TRACE(std::string(fixture) + " zoom " + std::to_string(zoomSteps) + " width " +
                             std::to_string(width));
                PlotSurface& s = *chart.DataChart;
                for (int32_t c = 1; c <= s.ColumnCount(); ++c)
                    s.series(c).Width = width;
                s.axis(ChartAxis::Y).MajorGrid = ChartPen::None;
                s.axis(ChartAxis::Y2).MajorGrid = ChartPen::None;
                s.axis(ChartAxis::X).MajorGrid = ChartPen::None;
                expectColumnsMatchThePolyline(s, s.size());
            }
        }
    }
}

} // namespace
