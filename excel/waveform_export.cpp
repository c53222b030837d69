// The waveform export: an exposure's curves as a block of columns in "ChartData" and an XY chart
// of them on a chart sheet of its own.
#include "excel/spreadsheet_export.h"

#include "model/exposure.h"
#include "model/waveform_matrix.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace excel {

namespace {

constexpr const char* kChartData = "ChartData";
constexpr const char* kTime = "Time ms";
constexpr const char* kRadiation = "Radiation %";
constexpr const char* kMilliamperes = "mA";

// Curve bits of the mask and the matrix column each one reads.
constexpr int32_t kKv = 1, kRad = 2, kMa = 4;
constexpr int32_t columnOf(int32_t bit) {
    return bit == kKv ? 2 : bit == kRad ? 1 : 3;
}

struct Curve {
    int32_t bit;
    std::string name;
};

// The curves of a mask in block order (after the time column); the first on the primary axis.
std::vector<Curve> curvesOf(int32_t mask, const std::string& kvLabel) {
    switch (mask) {
    case 1:
        return {{kKv, kvLabel}};
    case 2:
        return {{kRad, kRadiation}};
    case 3:
        return {{kKv, kvLabel}, {kRad, kRadiation}};
    case 4:
        return {{kMa, kMilliamperes}};
    case 5:
        return {{kKv, kvLabel}, {kMa, kMilliamperes}};
    case 6:
        return {{kMa, kMilliamperes}, {kRad, kRadiation}};
    default:
        return {}; // no curve, or all three: the time column alone
    }
}

bool kvUsable(const clsExposure& e, const ProgramContext& ctx) {
    if (!e.IsV123()) return true;
    if (e.ExpSensor == sensor::Mammography) return !(e.error() && e.ErrorType() == errortype::KvpInvalid);
    return e.kvInRange || ctx.DisplayReferenceKv;
}

// Row i's time in ms, to the nearest 0.01.
std::vector<double> times(const clsExposure& e, int32_t rows) {
    std::vector<double> t(static_cast<size_t>(rows));
    for (int32_t i = 1; i <= rows; ++i)
        t[static_cast<size_t>(i - 1)] =
            std::round(((i - 1) / 9.0 + e.ExpTrigDelay + e.ExpkVpDelay) * 100.0) / 100.0;
    return t;
}

// The chart over rows rows of a block; its columns are set once the block's place is known.
ChartSpec chartOver(int32_t rows, const std::string& title) {
    ChartSpec c;
    c.source = {kChartData, 3, 0, 3 + rows - 1, 0};
    c.nameRow = 2;
    c.title = title;
    return c;
}

} // namespace

void SpreadsheetExport::exportChart(const ExpRef& e, int32_t n, const std::optional<Destination>& to) {
    assert(jobs_.onJobThread());
    const Target t = jobs_.onWindow([this, &to] { return target(false, to); });
    // The chosen sheet must pass although the data go to "ChartData".
    if (!targetReachable(t.book, t.sheet)) return;
    const auto block = jobs_.onWindow([&] {
        view_.setMousePointer(11);
        return waveBlock(*e, n);
    });
    if (block) writeWaveBlock(*block, t.book);
    jobs_.onWindow([this] { view_.setMousePointer(0); });
}

std::optional<SpreadsheetExport::WaveBlock> SpreadsheetExport::waveBlock(clsExposure& e, int32_t n) {
    assert(jobs_.onWindowThread());
    WaveBlock b;
    WaveMatrix m;
    bool usable = true;
    if (e.ExpSensor == sensor::mAs) {
        e.CalculateVectorsAbs(m, 0, 1, view_.highBandwidth() ? 1 : 0);
        b.curves.push_back({kMilliamperes, m.column(1)});
        b.chart = chartOver(m.rows(), "Exposure " + vb::IntText(n));
        b.chart.x0 = 0;
        b.chart.series.push_back({kMilliamperes, false});
        b.step = 2;
    } else if (e.ExpSensor == sensor::RfHigh || e.ExpSensor == sensor::RfLow ||
               e.ExpSensor == sensor::Mammography) {
        if (e.IsV123())
            e.CalculateVectorsAbs(m, 0, 1, view_.highBandwidth() ? 1 : 0);
        else
            e.CalculateVectors(m, 0, 1);
        // Only now: the calculation decides whether the kV waveform is in range (an exposure that
        // just arrived has not been drawn yet).
        usable = kvUsable(e, ctx_);
        const std::string kvLabel = e.IsV123() ? "kV" : "Relative kV";
        const CurveChoice& chart = curves_ ? *curves_ : defaultCurves_;
        int32_t mask = (chart.DrawKvp() && usable ? kKv : 0) + (chart.DrawRadiation() ? kRad : 0) +
                       (chart.DrawmA() ? kMa : 0);
        // Only curves the matrix holds (an older layout has no mA column). All three shown write
        // the time column alone, as no curve does.
        if (mask != kKv + kRad + kMa)
            for (int32_t bit : {kKv, kRad, kMa})
                if ((mask & bit) && columnOf(bit) > m.cols()) mask -= bit;
        for (const Curve& c : curvesOf(mask, kvLabel))
            b.curves.push_back({c.name, m.column(columnOf(c.bit))});
        b.chart = chartOver(m.rows(), "Exposure " + vb::IntText(n));
        b.chart.x0 = e.ExpTrigDelay + e.ExpkVpDelay;
        b.chart.decorate = !b.curves.empty();
        for (size_t i = 0; i < b.curves.size(); ++i)
            b.chart.series.push_back({b.curves[i].first, i == 1});
        b.step = 3;
    } else {
        return std::nullopt; // no waveforms to export for this sensor, and nothing to tell
    }
    b.times = times(e, m.rows());
    b.width = b.curves.empty() ? (!usable && e.IsV123() ? 2 : 3) : 1 + static_cast<int32_t>(b.curves.size());
    return b;
}

void SpreadsheetExport::writeWaveBlock(const WaveBlock& b, const std::string& book) {
    assert(jobs_.onJobThread());
    automation_.EnsureSheet(book, kChartData);
    // The block starts after the last block on the sheet, so blocks written before a restart (or
    // by hand) are never overwritten.
    const int32_t last = automation_.LastUsedColumn(book, kChartData);
    const int32_t T = jobs_.onWindow([&] {
        state_.ChartDataColumn = std::max(state_.ChartDataColumn + 1, last + 2);
        return state_.ChartDataColumn;
    });
    for (size_t i = 0; i < b.curves.size(); ++i) {
        const int32_t col = T + 1 + static_cast<int32_t>(i);
        automation_.WriteCell(book, kChartData, 2, col, b.curves[i].first, "");
        automation_.WriteColumn(book, kChartData, 3, col, b.curves[i].second);
    }
    automation_.WriteCell(book, kChartData, 2, T, kTime, "");
    automation_.WriteColumn(book, kChartData, 3, T, b.times);

    ChartSpec c = b.chart;
    c.source.firstCol = T;
    c.source.lastCol = T + b.width - 1;
    const std::string name = automation_.AddChart(book, c);
    automation_.WriteCell(book, kChartData, 1, T, name, "");
    jobs_.onWindow([&] {
        if (state_.ChartDataColumn == T) state_.ChartDataColumn += b.step;
    });
}

} // namespace excel
