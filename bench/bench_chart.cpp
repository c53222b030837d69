// Redrawing the waveform chart into a 1200 x 600 picture: the view rebuilt from the waveform
// matrix and every curve drawn. Two sizes: the longest record a stream can carry (three streams of
// 32,767 samples, so about 33,000 rows with three curves) and a 100,000-row matrix, each shown
// whole and zoomed in three steps. Each is timed twice: as the chart draws (one run of pixels a
// column for the lines within it, the painter's lines from column to column) and with every row
// as a point of one polyline, for the ratio.
#include "chart/plot_surface.h"
#include "chart/tavo_chart.h"
#include "model/context.h"
#include "model/exposure.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

const QSize kPicture(1200, 600);

// Samples of an exposure with ripple and noise, so that every pixel column has its own extremes.
std::string streamPayload(int samples, double level, double phase) {
    std::vector<recordbuilder::StreamItem> items;
    items.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double v = level * (1 + 0.1 * std::sin(i * 0.21 + phase)) + ((i * 37) % 11) - 5;
        items.push_back({std::clamp(static_cast<int>(std::lround(v)), 1, 254)});
    }
    return recordbuilder::streamBytes(items);
}

std::shared_ptr<clsExposure> longestExposure(const ProgramContext& ctx) {
    constexpr int kSamples = 32767;
    const std::string payload =
        recordbuilder::floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, 2, 4, 8, 10, 20, 30, 40, 81}) +
        std::string(8, '\0') + recordbuilder::floatBytes({1.1f, 1.2f, 1.3f}) + std::string(8, '\0') +
        recordbuilder::floatBytes({2.1f, 2.2f, 2.3f});
    auto r = recordbuilder::modern("6.10", "R/F high");
    r.add("<Settings TrigDelay=\"5\" TrigLevel=\"50%\" CalcDelay=\"4 s\" kVpDelay=\"10\" "
          "GeneratorType=\"AMX4P\"/>")
        .add(recordbuilder::valueElement("kV", "kV", "81"))
        .add(recordbuilder::wfsInfo(payload))
        .add(recordbuilder::wfsInfoMas(std::string(16, '\0') +
                                       recordbuilder::floatBytes({1, 3, 9, 27, 0.0001f})))
        .add(recordbuilder::dataStream("WfsS1", kSamples, streamPayload(kSamples, 140, 0)))
        .add(recordbuilder::dataStream("WfsS2", kSamples, streamPayload(kSamples, 155, 0.3)))
        .add(recordbuilder::dataStream("WfsS1_mAs", kSamples, streamPayload(kSamples, 70, 1)));
    return recordbuilder::decode(r.build(), ctx);
}

// The chart shows the exposure's kV and radiation, whole or zoomed in three steps.
struct RecordChart {
    ProgramContext ctx;
    std::shared_ptr<clsExposure> e = longestExposure(ctx);
    TavoChart chart;
    explicit RecordChart(bool zoomed) {
        chart.DrawChart(e);
        if (zoomed)
            for (int i = 0; i < 3; ++i)
                chart.ZoomChart(1);
    }
};

void redrawRecord(benchmark::State& state, bool zoomed, bool full) {
    RecordChart c(zoomed);
    if (c.chart.VectorData().rows() < 32767 || c.chart.VectorData().cols() != 3) {
        state.SkipWithError("the record gave no three long curves");
        return;
    }
    QImage picture(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        c.chart.rmnuRadiationkv->trigger(); // the view built again from the waveform matrix
        QPainter p(&picture);
        c.chart.DataChart->render(p, kPicture, full);
    }
    state.counters["rows"] = c.chart.DataChart->RowCount();
}

// A 100,000-row matrix of two curves on the surface itself; zoomed, the rows of the window are
// copied out first, as the views do.
void redrawMatrix100k(benchmark::State& state, bool zoomed, bool full) {
    constexpr int32_t kRows = 100000;
    WaveMatrix m(kRows, 2);
    for (int32_t r = 1; r <= kRows; ++r) {
        m.cell(r, 1) = 60 + 6 * std::sin(r * 0.21) + (r * 37) % 11;
        m.cell(r, 2) = 80 + 2 * std::sin(r * 0.05) + (r * 13) % 7;
    }
    ZoomWindow w{0, 0, kRows};
    if (zoomed)
        for (int i = 0; i < 3; ++i)
            zoomStep(w, 1);
    const int32_t rows = zoomed ? w.ZoomRows : kRows;
    PlotSurface surface;
    surface.series(1).OnAxis = ChartAxis::Y2;
    surface.series(1).Width = surface.series(2).Width = 5;
    surface.setRowLabels([](int32_t r) { return vb::Format(r / 9.0, "0"); });
    surface.axis(ChartAxis::X).DivisionsPerLabel = surface.axis(ChartAxis::X).DivisionsPerTick = rows / 10;
    QImage picture(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        WaveMatrix shown(rows, 2);
        for (int32_t r = 1; r <= rows; ++r)
            for (int32_t c = 1; c <= 2; ++c)
                shown.cell(r, c) = m.cell(w.ZoomStart + r, c);
        surface.setChartData(std::move(shown));
        QPainter p(&picture);
        surface.render(p, kPicture, full);
    }
    state.counters["rows"] = rows;
}

// As the chart draws, and with every row a point of one polyline for the ratio.
BENCHMARK_CAPTURE(redrawRecord, whole, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawRecord, wholeAllPoints, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawRecord, zoomed, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawRecord, zoomedAllPoints, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawMatrix100k, whole, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawMatrix100k, wholeAllPoints, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawMatrix100k, zoomed, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redrawMatrix100k, zoomedAllPoints, true, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Drawing needs an application object; no screen is needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vb::setDecimalSeparator('.');
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
