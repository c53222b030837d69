// The value-axis scale and the chart on data and settings at the ends of the double range: every
// scale is finite with a finite width, and drawing such a chart finishes and shows what it can.
#include "chart/axis_scale.h"
#include "chart/plot_surface.h"
#include "link/qt_app.h"
#include "platform/numbers.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <thread>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = 5e-324; // the smallest double above 0

// Runs work and waits a second for it. A hang cannot be stopped from outside: the test program
// then says so and ends, instead of the suite waiting for its time-out.
template <typename Work> void finishesWithinASecond(const char* what, Work work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish within a second\n", what);
        std::_Exit(1);
    }
    runner.join();
    done.get(); // what the work threw
}

void expectUsable(const AxisRange& r, const char* what) {
    EXPECT_TRUE(std::isfinite(r.minimum) && std::isfinite(r.maximum)) << what;
    EXPECT_TRUE(std::isfinite(r.maximum - r.minimum)) << what;
    EXPECT_LT(r.minimum, r.maximum) << what;
}

TEST(AxisScale, automaticScaleOfOrdinaryAndExtremeData) {
    struct Case {
        const char* what;
        double lo, hi;
        int divisions;
        double minimum, maximum; // NaN: only checked to be usable and to hold the data
    } cases[] = {
        {"percent", 0, 87, 5, 0, 100},
        {"kV", 0, 81.4, 5, 0, 100},
        {"negative data keep 0", -3, 7.5, 5, -5, 7.5},
        {"all below 0", -42, -3, 5, -50, 0},
        {"flat zero", 0, 0, 5, 0, 1},
        {"no divisions taken as one", 0, 87, 0, 0, 100},
        {"negative divisions", 0, 87, -7, 0, 100},
        {"more divisions than a plot holds", 0, 1, std::numeric_limits<int>::max(), NAN, NAN},
        {"not a number", kNaN, kNaN, 5, 0, 1},
        {"infinities", -kInf, kInf, 5, NAN, NAN},
        {"one end infinite", 0, kInf, 5, NAN, NAN},
        {"smallest double", 0, kTiny, 5, 0, 1},
        {"smallest doubles both ways", -kTiny, kTiny, 5, 0, 1},
        {"small but normal", 0, 1e-299, 5, 0, 1e-299},
        {"largest doubles", -kMax, kMax, 5, NAN, NAN},
        {"1e308 both ways", -1e308, 1e308, 5, NAN, NAN},
        {"1e308 up", 0, 1e308, 5, NAN, NAN},
        {"1e308 down", -1e308, 0, 5, NAN, NAN},
        {"1e308 and the smallest double", kTiny, 1e308, 3, NAN, NAN},
    };
    for (const Case& c : cases) {
        AxisRange r;
        finishesWithinASecond(c.what, [&] { r = autoRange(c.lo, c.hi, c.divisions); });
        expectUsable(r, c.what);
        if (!std::isnan(c.minimum)) {
            EXPECT_DOUBLE_EQ(r.minimum, c.minimum) << c.what;
            EXPECT_DOUBLE_EQ(r.maximum, c.maximum) << c.what;
        }
        // The scale holds 0 and the data it can show (to its rounding); beyond 1e306 the data
        // lies outside it.
        const double slack = (r.maximum - r.minimum) * 1e-9;
        EXPECT_LE(r.minimum, std::isnan(c.lo) ? 0.0 : std::clamp(c.lo, -1e306, 0.0) + slack) << c.what;
        EXPECT_GE(r.maximum, std::isnan(c.hi) ? 0.0 : std::clamp(c.hi, 0.0, 1e306) - slack) << c.what;
        // Ticks one division apart are distinct, finite numbers.
        const int divisions = axisDivisions(c.divisions);
        const double step = (r.maximum - r.minimum) / divisions;
        EXPECT_TRUE(step > 0 && std::isfinite(step)) << c.what;
    }
}

TEST(AxisScale, fixedScaleStaysFiniteAndOpen) {
    struct Case {
        const char* what;
        double minimum, maximum;
        double lo, hi;
    } cases[] = {
        {"as set", 0, 100, 0, 100},
        {"reversed", 5, 3, 5, 6},
        {"empty", 2.5, 2.5, 2.5, 3.5},
        {"minimum no number", kNaN, 10, 0, 10},
        {"infinities", -kInf, kInf, -1e306, 1e306},
        {"largest doubles", -kMax, kMax, -1e306, 1e306},
        {"empty at 1e308", 1e308, 1e308, 1e306, 2e306},
        {"empty at -1e308", -1e308, -1e308, -1e306, 0},
        {"smallest double", 0, kTiny, 0, kTiny},
    };
    for (const Case& c : cases) {
        const AxisRange r = fixedRange(c.minimum, c.maximum);
        expectUsable(r, c.what);
        EXPECT_DOUBLE_EQ(r.minimum, c.lo) << c.what;
        EXPECT_DOUBLE_EQ(r.maximum, c.hi) << c.what;
    }
}

// Each tick label reads back as its tick, to well within a step, whatever the size of the
// numbers; the rounding noise of a tick that should be 0 is written as 0.
TEST(AxisScale, tickLabelsReadBackAsTheirTicks) {
    vb::setDecimalSeparator('.');
    struct Case {
        const char* what;
        double lo, hi;
        int divisions;
    } cases[] = {
        {"percent", 0, 100, 5},
        {"noise at zero among tenths", -0.1, 0.2, 3},
        {"thousandths", 0, 0.005, 5},
        {"picoamperes", 0, 5e-13, 5},
        {"small both ways", -3e-15, 7e-15, 5},
        {"noise at zero among femtos", -1e-15, 5e-15, 6},
        {"small but normal", 0, 1e-299, 5},
        {"far off", -1e306, 1e306, 4},
    };
    for (const Case& c : cases) {
        const double step = (c.hi - c.lo) / c.divisions;
        for (int k = 0; k <= c.divisions; ++k) {
            const double tick = c.lo + (c.hi - c.lo) * k / c.divisions;
            const double exact = c.lo + step * k;
            const std::string text = tickText(tick, step);
            SCOPED_TRACE(std::string(c.what) + " tick " + std::to_string(k) + ": " + text);
            if (std::abs(exact) < step * 1e-6) {
                EXPECT_EQ(text, "0");
            }
            EXPECT_NEAR(std::stod(text), exact, step * 1e-3);
        }
    }
}

// A chart of two curves, the second on the right-hand axis, drawn into a picture.
struct ExtremeChart {
    PlotSurface s;
    ExtremeChart() {
        s.resize(600, 300);
        s.setBackdrop(QColor(243, 243, 243));
        s.axis(ChartAxis::Y2).ScaleShown = true;
        s.series(1).Color = QColor(0, 0, 255);
        s.series(2).Color = QColor(255, 0, 0);
        s.series(2).OnAxis = ChartAxis::Y2;
        for (int32_t c : {1, 2})
            s.series(c).Width = 5;
    }
    QImage render() {
        QImage img(s.size(), QImage::Format_RGB32);
        QPainter p(&img);
        s.render(p, s.size());
        return img;
    }
    bool shows(const QImage& img, const QColor& c) const {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == c.rgb()) return true;
        return false;
    }
};

// Curves whose values span the ends of the double range, with automatic and fixed scales: each
// drawing finishes, throws nothing, and the finite part of an ordinary curve still shows.
TEST(ExtremeRanges, drawingFinishesAndShowsWhatItCan) {
    linktest::ensureQtApp();
    struct Case {
        const char* what;
        double a, b; // the values of the first curve, alternating
    } cases[] = {
        {"1e308 both ways", -1e308, 1e308}, {"largest doubles", -kMax, kMax},
        {"smallest doubles", 0, kTiny},     {"infinities", -kInf, kInf},
        {"no numbers", kNaN, kNaN},         {"infinity among ordinary values", 40, kInf},
    };
    for (const Case& c : cases) {
        for (bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (automatic ? " automatic" : " fixed"));
            ExtremeChart chart;
            WaveMatrix m(400, 2);
            for (int32_t r = 1; r <= 400; ++r) {
                m.cell(r, 1) = (r / 7) % 2 ? c.a : c.b;
                m.cell(r, 2) = 50; // an ordinary curve on the other axis
            }
            chart.s.setChartData(m);
            for (ChartAxis a : {ChartAxis::Y, ChartAxis::Y2}) {
                chart.s.axis(a).Auto = automatic || a == ChartAxis::Y2;
                chart.s.axis(a).Minimum = c.a;
                chart.s.axis(a).Maximum = c.b;
            }
            QImage img;
            finishesWithinASecond(c.what, [&] { img = chart.render(); });
            EXPECT_TRUE(chart.shows(img, QColor(255, 0, 0)));
            // The widget paints and hit-tests it too.
            EXPECT_NO_THROW(chart.s.grab());
            EXPECT_NO_THROW(chart.s.hitTest(QPoint(300, 150)));
        }
    }
}

// Something thrown while the chart is drawn (here by the label of a row) ends in a bare backdrop,
// not in the end of the program; the next change draws the chart again.
TEST(ExtremeRanges, aFailureWhileDrawingLeavesTheBackdrop) {
    linktest::ensureQtApp();
    ExtremeChart chart;
    WaveMatrix m(100, 2);
    for (int32_t r = 1; r <= 100; ++r)
        m.cell(r, 1) = r, m.cell(r, 2) = 100 - r;
    chart.s.setChartData(m);
    chart.s.setRowLabels([](int32_t) -> std::string { throw std::runtime_error("no label"); });
    QImage img;
    ASSERT_NO_THROW(img = chart.s.grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(chart.shows(img, QColor(0, 0, 255)));
    EXPECT_TRUE(chart.shows(img, QColor(243, 243, 243)));

    chart.s.setRowLabels([](int32_t r) { return std::to_string(r); });
    img = chart.s.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(chart.shows(img, QColor(0, 0, 255)));
}

} // namespace
