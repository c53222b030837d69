// The waveform export: an exposure's curves as a block of columns in "ChartData" and an XY chart
// of them on a chart sheet of its own.
#include "excel/spreadsheet_export.h"

#include "model/exposure.h"
#include "model/waveform_matrix.h"
#include "platform/numbers.h"

#include <algorithm>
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

ChartSpec chartOver(int32_t T, int32_t rows, int32_t width, const std::string& title) {
    ChartSpec c;
    c.source = {kChartData, 3, T, 3 + rows - 1, T + width - 1};
    c.nameRow = 2;
    c.title = title;
    return c;
}

} // namespace

void SpreadsheetExport::exportChart(const ExpRef& e, int32_t n) {
    const std::string book = view_.strBook(), sheet = view_.strSheet();
    // The chosen sheet must pass although the data go to "ChartData".
    if (!targetReachable(book, sheet)) return;
    view_.setMousePointer(11);
    if (e->ExpSensor == sensor::RfHigh || e->ExpSensor == sensor::RfLow ||
        e->ExpSensor == sensor::Mammography)
        exportWaveforms(*e, n, book);
    else if (e->ExpSensor == sensor::mAs)
        exportMilliamperes(*e, n, book);
    view_.setMousePointer(0);
}

// The block starts after the last block on the sheet, so blocks written before a restart (or by
// hand) are never overwritten.
static int32_t nextBlockColumn(Automation& a, const std::string& book, int32_t chartDataColumn) {
    return std::max(chartDataColumn + 1, a.LastUsedColumn(book, kChartData) + 2);
}

void SpreadsheetExport::exportWaveforms(clsExposure& e, int32_t n, const std::string& book) {
    automation_.EnsureSheet(book, kChartData);
    const int32_t T = nextBlockColumn(automation_, book, state_.ChartDataColumn);
    state_.ChartDataColumn = T;

    WaveMatrix m;
    if (e.IsV123())
        e.CalculateVectorsAbs(m, 0, 1, view_.highBandwidth() ? 1 : 0);
    else
        e.CalculateVectors(m, 0, 1);
    // Only now: the calculation decides whether the kV waveform is in range (an exposure that
    // just arrived has not been drawn yet).
    const bool usable = kvUsable(e, ctx_);
    const std::string kvLabel = e.IsV123() ? "kV" : "Relative kV";
    const CurveChoice& chart = curves_ ? *curves_ : defaultCurves_;
    int32_t mask = (chart.DrawKvp() && usable ? kKv : 0) + (chart.DrawRadiation() ? kRad : 0) +
                   (chart.DrawmA() ? kMa : 0);
    // Only curves the matrix holds (an older layout has no mA column). All three shown write
    // the time column alone, as no curve does.
    if (mask != kKv + kRad + kMa)
        for (int32_t bit : {kKv, kRad, kMa})
            if ((mask & bit) && columnOf(bit) > m.cols()) mask -= bit;

    const auto curves = curvesOf(mask, kvLabel);
    for (size_t i = 0; i < curves.size(); ++i) {
        const int32_t col = T + 1 + static_cast<int32_t>(i);
        automation_.WriteCell(book, kChartData, 2, col, curves[i].name, "");
        automation_.WriteColumn(book, kChartData, 3, col, m.column(columnOf(curves[i].bit)));
    }
    automation_.WriteCell(book, kChartData, 2, T, kTime, "");
    automation_.WriteColumn(book, kChartData, 3, T, times(e, m.rows()));

    const int32_t width =
        curves.empty() ? (!usable && e.IsV123() ? 2 : 3) : 1 + static_cast<int32_t>(curves.size());
    ChartSpec c = chartOver(T, m.rows(), width, "Exposure " + vb::IntText(n));
    c.x0 = e.ExpTrigDelay + e.ExpkVpDelay;
    c.decorate = !curves.empty();
    for (size_t i = 0; i < curves.size(); ++i)
        c.series.push_back({curves[i].name, i == 1});
    const std::string name = automation_.AddChart(book, c);
    automation_.WriteCell(book, kChartData, 1, T, name, "");
    state_.ChartDataColumn += 3;
}

void SpreadsheetExport::exportMilliamperes(clsExposure& e, int32_t n, const std::string& book) {
    automation_.EnsureSheet(book, kChartData);
    const int32_t T = nextBlockColumn(automation_, book, state_.ChartDataColumn);
    state_.ChartDataColumn = T;

    WaveMatrix m;
    e.CalculateVectorsAbs(m, 0, 1, view_.highBandwidth() ? 1 : 0);
    automation_.WriteCell(book, kChartData, 2, T + 1, kMilliamperes, "");
    automation_.WriteColumn(book, kChartData, 3, T + 1, m.column(1));
    automation_.WriteCell(book, kChartData, 2, T, kTime, "");
    automation_.WriteColumn(book, kChartData, 3, T, times(e, m.rows()));

    ChartSpec c = chartOver(T, m.rows(), 2, "Exposure " + vb::IntText(n));
    c.x0 = 0;
    c.series.push_back({kMilliamperes, false});
    const std::string name = automation_.AddChart(book, c);
    automation_.WriteCell(book, kChartData, 1, T, name, "");
    state_.ChartDataColumn += 2;
}

} // namespace excel
