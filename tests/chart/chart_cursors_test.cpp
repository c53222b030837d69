// The measuring cursors through mouse presses on the drawn chart: which presses place which
// cursor, and where bars, letters, read-outs, the time difference and the mean line are drawn.
#include "chart/cursor_texts.h"
#include "chart_fixture.h"

#include <QMenu>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct CursorFixture : ChartFixture {
    std::shared_ptr<clsExposure> e;
    void SetUp() override {
        e = show("record_v600_rf_curves.txt");
        e->ExpTrigDelay = e->ExpkVpDelay = 0;
    }
    // A point on the kV curve at chart row `row`.
    QPoint onKv(int32_t row) const {
        return QPoint(xOf(row), yOf(chart.DataChart->value(row, 2), ChartAxis::Y));
    }
    void press(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(chart.DataChart, button, mods, at);
        QTest::mouseRelease(chart.DataChart, button, mods, at);
    }
    // The texts drawn over the chart, in drawing order.
    std::vector<PlotSurface::OverlayText> texts() const {
        std::vector<PlotSurface::OverlayText> out;
        for (const auto& item : chart.DataChart->overlay())
            if (!item.text.text.isEmpty()) out.push_back(item.text);
        return out;
    }
    // Quarters along the plot, worked out in twips as the read-outs are placed.
    static int along(const QRect& plot, int quarters) {
        return vb::CLng(vb::CLng(vb::CLng(plot.width() * 15.0) / 4.0 * quarters + plot.left() * 15) / 15.0);
    }
    std::vector<QRect> bars() const {
        std::vector<QRect> out;
        for (const auto& item : chart.DataChart->overlay())
            if (!item.bar.isEmpty()) out.push_back(item.bar);
        return out;
    }
    // The first text drawn that starts so.
    std::optional<PlotSurface::OverlayText> text(const QString& start) const {
        for (const auto& t : texts())
            if (t.text.startsWith(start)) return t;
        return std::nullopt;
    }
};

TEST_F(CursorFixture, whichPressPlacesWhichCursor) {
    const QPoint a = onKv(400), b = onKv(700);
    struct Case {
        QPoint at;
        Qt::KeyboardModifiers mods;
        Qt::MouseButton button;
        CursorRecord after;
    } cases[] = {
        {a, {}, Qt::LeftButton, {a.x() * 15, 400, 0, 0}},
        {b, Qt::ShiftModifier, Qt::LeftButton, {a.x() * 15, 400, b.x() * 15, 700}},
        // Shift with Ctrl is not Shift alone: cursor A moves.
        {b, Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, {b.x() * 15, 700, b.x() * 15, 700}},
        {a, {}, Qt::MiddleButton, {a.x() * 15, 400, b.x() * 15, 700}},
        // The right button, the axis labels and the empty plot change nothing.
        {b, {}, Qt::RightButton, {a.x() * 15, 400, b.x() * 15, 700}},
        {QPoint(20, 200), {}, Qt::LeftButton, {a.x() * 15, 400, b.x() * 15, 700}},
        {QPoint(b.x(), geometry().data.top() + 3), {}, Qt::LeftButton, {a.x() * 15, 400, b.x() * 15, 700}},
    };
    int n = 0;
    for (const Case& c : cases) {
        press(c.at, c.mods, c.button);
        chart.rmnuChartRightClick->close();
        EXPECT_EQ(chart.cursors(), c.after) << "press " << n;
        ++n;
    }
    // The trace of a placing press: position, part, indexes and the part's word.
    press(a);
    EXPECT_TRUE(QString::fromStdString(chart.Text1()).endsWith(QStringLiteral(" point"))) << chart.Text1();
    EXPECT_TRUE(QString::fromStdString(chart.Text1()).startsWith(QString::number(a.x() * 15) + " : "));
}

TEST_F(CursorFixture, anEmptyLogPlacesNothing) {
    log.data.clear();
    press(onKv(400));
    EXPECT_EQ(chart.cursors(), CursorRecord{});
    chart.RepaintCursors(true);
    EXPECT_TRUE(chart.DataChart->overlay().empty());
}

TEST_F(CursorFixture, oneCursorHasACentredLetterAndAReadoutAQuarterAlong) {
    const QPoint a = onKv(500);
    press(a);
    const QRect plot = chart.DataChart->plotRect();
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0], QRect(a.x(), plot.top() + 5, 2, plot.top() + plot.height() - 45 - plot.top() - 5));
    const auto letter = text(QStringLiteral("A"));
    ASSERT_TRUE(letter.has_value());
    EXPECT_EQ(letter->text, QStringLiteral("A"));
    EXPECT_EQ(letter->at, QPoint(a.x(), plot.top()));
    EXPECT_EQ(letter->align, Qt::AlignHCenter);

    const auto readout = text(QStringLiteral("A: "));
    ASSERT_TRUE(readout.has_value());
    // The row hit (about sample 410, 45.6 ms) read from the chart's series, kV first.
    const int32_t row = chart.cursors().ARow;
    ASSERT_NEAR(row, 500, 1);
    const std::string expected = "A: " + vb::Format(chart.DataChart->value(row, 2), "0.0") + "kV  " +
                                 vb::Format(chart.DataChart->value(row, 1), "0.0") + "%  " +
                                 vb::Format((row - 90) / 9.0, "0") + "ms";
    EXPECT_EQ(readout->text.toStdString(), expected);
    EXPECT_EQ(readout->at, QPoint(along(plot, 1), plot.top() + plot.height() - 10));
    // No difference and no mean with one cursor.
    EXPECT_FALSE(text(QStringLiteral("dt ")).has_value());
    EXPECT_EQ(texts().size(), 2u);

    // Without time labels the bar runs down to the plot's edge and the read-out sits below it.
    chart.rmnuShowXLabels->trigger();
    press(a);
    const QRect bare = chart.DataChart->plotRect();
    EXPECT_EQ(bars()[0].bottom() + 1, bare.top() + bare.height());
    EXPECT_EQ(text(QStringLiteral("A: "))->at.y(), bare.top() + bare.height() + 10);
}

TEST_F(CursorFixture, twoCursorsShowTheirDifferenceAndTheMeansBetweenThem) {
    const QPoint a = onKv(190), b = onKv(1000);
    press(a);
    press(b, Qt::ShiftModifier);
    const QRect plot = chart.DataChart->plotRect();
    ASSERT_EQ(bars().size(), 2u);
    EXPECT_EQ(bars()[0].left(), a.x());
    EXPECT_EQ(bars()[1].left(), b.x());
    // A left of B: "A" ends 2 pixels left of its bar, "B" begins 3 pixels right of its bar.
    const auto letterA = text(QStringLiteral("A"));
    EXPECT_EQ(letterA->align, Qt::AlignRight);
    EXPECT_EQ(letterA->at.x(), a.x() - 2);
    const auto letterB = text(QStringLiteral("B"));
    EXPECT_EQ(letterB->align, Qt::AlignLeft);
    EXPECT_EQ(letterB->at.x(), b.x() + 3);
    EXPECT_EQ(text(QStringLiteral("B: "))->at.x(), along(plot, 3));

    // Rows 190 and 1000 are 810 rows apart: 90 ms, centred between the bars.
    const auto dt = text(QStringLiteral("dt "));
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ(dt->text, QStringLiteral("dt 90ms"));
    EXPECT_EQ(dt->align, Qt::AlignHCenter);
    EXPECT_EQ(dt->at, QPoint(vb::CLng(vb::CLng(a.x() * 15 + (b.x() - a.x()) * 7.5) / 15.0), plot.top()));
    const auto mean = text(QStringLiteral(" "));
    ASSERT_TRUE(mean.has_value());
    EXPECT_EQ(mean->text.toStdString(), meanLine(0, chart.VectorData(), 190, 1000, false, 0, 90));
    EXPECT_EQ(mean->at, QPoint(dt->at.x(), plot.top() + 13));
    EXPECT_EQ(mean->align, Qt::AlignHCenter);
}

TEST_F(CursorFixture, aDifferenceWiderThanTheGapStandsRightOfTheRightmostBar) {
    // Zoomed in, neighbouring rows are pixels apart: the text cannot fit between the bars.
    for (int i = 0; i < 12; ++i)
        chart.ZoomChart(1);
    const QPoint a = onKv(50), b = onKv(52);
    press(b);
    press(a, Qt::ShiftModifier);
    ASSERT_EQ(chart.cursors().ARow, 52);
    ASSERT_EQ(chart.cursors().BRow, 50);
    const auto dt = text(QStringLiteral("dt "));
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ(dt->align, Qt::AlignLeft);
    EXPECT_EQ(dt->at.x(), b.x() + 15);
    // B left of A now: "B" right-aligned before its bar, "A" after its own.
    EXPECT_EQ(text(QStringLiteral("B"))->align, Qt::AlignRight);
    EXPECT_EQ(text(QStringLiteral("A"))->align, Qt::AlignLeft);

    // Both on the same row: both letters to the right of their bars, the means are that row's.
    press(a);
    EXPECT_EQ(text(QStringLiteral("A"))->align, Qt::AlignLeft);
    EXPECT_EQ(text(QStringLiteral("B"))->align, Qt::AlignLeft);
    const int32_t source = chart.LeadRows() + chart.zoom().ZoomStart + 50;
    const WaveMatrix& v = chart.VectorData();
    EXPECT_EQ(text(QStringLiteral(" "))->text.toStdString(),
              " " + vb::Format(v.at(source, 2), "0.0") + "kV  " + vb::Format(v.at(source, 1), "0.0") +
                  "%   " + vb::Format(v.at(source, 3), "0.0") + "mA  ");
    EXPECT_EQ(text(QStringLiteral("dt "))->text, QStringLiteral("dt 0ms"));
}

TEST_F(CursorFixture, curveChoicesKeepTheCursorsAndDrawThemAgain) {
    press(onKv(400));
    press(onKv(700), Qt::ShiftModifier);
    chart.rmnumARadiation->trigger();
    EXPECT_EQ(bars().size(), 2u);
    EXPECT_TRUE(text(QStringLiteral("A: "))->text.contains(QStringLiteral("mA  ")));
    // Without refreshing first, a repaint draws over what is there: the drawings double up.
    chart.RepaintCursors(false);
    EXPECT_EQ(bars().size(), 4u);
    chart.RepaintCursors(true);
    EXPECT_EQ(bars().size(), 2u);
    // A new size moves the plot: the drawings go, the cursors stay placed until redrawn.
    chart.resize(chart.width() - 50, chart.height());
    EXPECT_TRUE(chart.DataChart->overlay().empty());
    chart.RepaintCursors(true);
    EXPECT_EQ(bars().size(), 2u);
    // Unplaced cursors show nothing.
    chart.ResetCursors();
    EXPECT_EQ(chart.cursors(), CursorRecord{});
    EXPECT_TRUE(chart.DataChart->overlay().empty());
}

TEST_F(ChartFixture, theMasProbeReadsWholeMilliamperesAndTheNoSensorReadsNothing) {
    const auto drawnTexts = [this] {
        std::vector<std::string> out;
        for (const auto& item : chart.DataChart->overlay())
            if (!item.text.text.isEmpty()) out.push_back(item.text.text.toStdString());
        return out;
    };
    show("record_v600_mas_curves.txt");
    const QPoint at(xOf(1500), yOf(chart.DataChart->value(1500, 1), ChartAxis::Y));
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, {}, at);
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, Qt::ShiftModifier, at);
    const int32_t row = chart.cursors().ARow;
    ASSERT_GT(row, 1400);
    ASSERT_EQ(chart.cursors().BRow, row);
    const std::vector<std::string> probe = drawnTexts();
    ASSERT_EQ(probe.size(), 6u); // two letters, two read-outs, the difference and the mean
    EXPECT_EQ(probe[2], "A: " + vb::Format(chart.DataChart->value(row, 1), "0") + "mA  " +
                            vb::Format((row - 450) / 9.0, "0") + "ms");
    EXPECT_EQ(probe[5], " " + vb::Format(chart.VectorData().at(row, 1), "0.0") + "mA");

    // No known sensor: bars, letters and the difference, no read-outs, an empty mean line. (The
    // views draw no curve a cursor could be placed on for such an exposure; the cursors take the
    // sensor code from the exposure when they draw.)
    auto e = show("record_v600_rf_curves.txt");
    e->ExpSensor = sensor::None;
    const QPoint r(xOf(300), yOf(chart.DataChart->value(300, 1), ChartAxis::Y2));
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, {}, r);
    QTest::mouseClick(chart.DataChart, Qt::LeftButton, Qt::ShiftModifier, r);
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"A", "B", "dt 0ms"}));
    EXPECT_EQ(chart.DataChart->overlay().size(), 5u); // and the two bars
}

} // namespace
