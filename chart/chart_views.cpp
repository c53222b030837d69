// The three views of the chart: kV, radiation and mA in pairs for the radiation sensors, the mA
// curve of the mAs probe, and the raw channel signals with their gain indexes (a diagnostic view).
// Each builds the matrix the surface shows, labels the rows with time and sets the axes.
#include "chart/tavo_chart.h"

#include "model/context.h"
#include "model/exposure.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The curve colours of the views; each value-axis title takes the colour of the series drawn
// against it, and the diagnostic view titles its axes in black.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 150, 0);
const QColor kBlack(0, 0, 0);

// Rows first..first+rows-1 of the chosen columns of a matrix (0 = a column of zeros); rows past
// the end stay 0.
WaveMatrix cut(const WaveMatrix& from, int32_t first, int32_t rows, std::initializer_list<int32_t> columns) {
    // The result has one column per entry of columns, in the order given, and only rows rows.
    WaveMatrix m(rows, static_cast<int32_t>(columns.size()));
    int32_t to = 1;
    // The output column advances even for a column index outside the source, so 0 (or any index
    // past cols()) leaves a column of zeros; {0, 0} gives two flat zero curves.
    for (int32_t c : columns) {
        if (c >= 1 && c <= from.cols())
            for (int32_t r = 1; r <= rows; ++r) {
                // Output row r reads source row first + r - 1: with first 11, output row 1 is
                // waveform row 11.
                const int32_t src = first + r - 1;
                if (src >= 1 && src <= from.rows()) m.cell(r, to) = from.cell(src, c);
            }
        ++to;
    }
    return m;
}

// Like cut, but it keeps every column in its place; output rows whose source row lies outside the
// matrix are skipped and keep the fresh matrix's cells.
WaveMatrix cutAll(const WaveMatrix& from, int32_t first, int32_t rows) {
    WaveMatrix m(rows, from.cols());
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t src = first + r - 1;
        if (src < 1 || src > from.rows()) continue;
        for (int32_t c = 1; c <= from.cols(); ++c)
            m.cell(r, c) = from.cell(src, c);
    }
    return m;
}

// A value axis: five divisions, no minor grid, its scale shown.
void valueAxis(ChartAxisSettings& a) {
    a.MajorDivision = 5;
    a.MinorDivision = 5;
    a.MinorGrid = ChartPen::None;
    a.ScaleShown = true;
}

} // namespace

void TavoChart::commonStart() {
    DataChart->setBackdrop(kBackdrop);
}

// One count serves both the tick step and the label step: ticks and time labels fall every
// divisions rows, starting at row 1.
void TavoChart::commonEnd(int32_t divisions) {
    ChartAxisSettings& x = DataChart->axis(ChartAxis::X);
    x.ScaleShown = ShowXLabels;
    x.Title = "Time ms";
    x.DivisionsPerLabel = divisions;
    x.DivisionsPerTick = divisions;
}

// Dereferences exposure_, so it needs an exposure. Mammography shows kV unless the exposure is in
// error with a KvpInvalid error; the RF sensors show it when the settings ask for the reference kV
// or the exposure's kV is in range; every other sensor never shows it.
bool TavoChart::kvCurveShown() const {
    const clsExposure& e = *exposure_;
    switch (e.ExpSensor) {
    case sensor::Mammography:
        return !(e.error() && e.ErrorType() == errortype::KvpInvalid);
    case sensor::RfHigh:
    case sensor::RfLow:
        return (settings_ != nullptr && settings_->DisplayReferenceKv) || e.kvInRange;
    default:
        return false;
    }
}

// Labels are milliseconds at nine rows per millisecond, plus the exposure's kVp and trigger
// delays. The lambda captures these values when it is made, so it must be set again after any zoom
// or lead change.
void TavoChart::SetRowLabels() {
    const int32_t n = DataChart->RowCount();
    const bool zoomed = IsZoomed();
    const int32_t lead = leadRows_, start = zoom_.ZoomStart;
    const double delay = exposure_->ExpkVpDelay + exposure_->ExpTrigDelay;
    // Counting from the lead applies only unzoomed and when rows follow the lead: with lead 90,
    // rows 1 to 89 get no label, row 90 reads the delay alone, and row 99 reads 1 ms plus the
    // delay.
    const bool fromLead = lead > 0 && n > lead && !zoomed;
    DataChart->setRowLabels([=](int32_t r) -> std::string {
        double t;
        if (fromLead) {
            if (r < lead) return {};
            t = (r - lead) / 9.0;
        } else {
            t = (start + r - 1) / 9.0;
        }
        const double shown = t + delay;
        // A label that is not finite becomes empty, and the time axis skips empty labels.
        return std::isfinite(shown) ? vb::Format(shown, "0") : std::string();
    });
}

void TavoChart::DrawChartRadiation() {
    if (!exposure_) return; // a view needs an exposure (the host may call this one directly)
    commonStart();
    const int32_t R = vectorData_.rows();
    // Zooming counts only the rows after the leading rows; the count never goes negative when the
    // matrix is shorter than the lead.
    zoom_.TotalRows = std::max(R - leadRows_, 0);
    const bool zoomed = IsZoomed();
    int32_t c1 = 0, c2 = 0;
    // Columns 1, 2 and 3 hold radiation, kV and mA, going by the labels set below. With none of
    // the three pairs chosen, c1 and c2 stay 0 and cut yields two zero columns.
    if (DrawRadiation && DrawKvp)
        c1 = 1, c2 = 2;
    else if (DrawRadiation && DrawmA)
        c1 = 1, c2 = 3;
    else if (DrawKvp && DrawmA)
        c1 = 3, c2 = 2;
    if (zoomed)
        chartMatrix_ = cut(vectorData_, leadRows_ + zoom_.ZoomStart + 1, zoom_.ZoomRows, {c1, c2});
    else
        chartMatrix_ = cut(vectorData_, 1, R, {c1, c2});
    DataChart->setChartData(chartMatrix_);
    SetRowLabels();

    const bool kvShown = kvCurveShown();
    const clsExposure& e = *exposure_;
    ChartSeriesSettings& s1 = DataChart->series(1);
    ChartSeriesSettings& s2 = DataChart->series(2);
    // Width 5 draws a curve three pixels wide (see PlotSurface::penPixels).
    s1.Width = s2.Width = 5;
    s1.OnAxis = ChartAxis::Y2;
    s2.OnAxis = ChartAxis::Y;
    s1.Style = s2.Style = ChartPen::Solid;
    ChartAxisSettings& y = DataChart->axis(ChartAxis::Y);
    ChartAxisSettings& y2 = DataChart->axis(ChartAxis::Y2);
    const std::string kvLabel = e.IsV123() ? "kV" : "Relative kV";
    const auto set = [](ChartSeriesSettings& s, ChartAxisSettings& a, const std::string& label,
                        const std::string& title, QColor colour) {
        s.Label = label;
        s.Color = colour;
        a.Title = title;
        a.TitleColor = colour;
    };
    if (c1 == 1 && c2 == 2) {
        set(s1, y2, "Radiation %", "Radiation %", kRed);
        set(s2, y, kvLabel, "kV", kBlue);
    } else if (c1 == 1 && c2 == 3) {
        set(s1, y2, "Radiation %", "Radiation %", kRed);
        set(s2, y, "mA", "mA", kGreen);
    } else if (c1 == 3 && c2 == 2) {
        set(s1, y2, "mA", "mA", kGreen);
        set(s2, y, kvLabel, "kV", kBlue);
    }
    // A pen of None keeps the kV curve out of both drawing and hit testing, but its column stays
    // in the matrix for the read-outs.
    if (c2 == 2 && !kvShown) s2.Style = ChartPen::None;

    // Radiation % is fixed at 0 to 100 on Y2; when radiation is not drawn, Y2 carries mA and
    // scales itself.
    y2.Auto = !DrawRadiation;
    if (DrawRadiation) {
        y2.Minimum = 0;
        y2.Maximum = 100;
    }
    valueAxis(y2);

    valueAxis(y);
    // V123 records plot kV on a scale of their own; older records plot relative kV.
    if (e.IsV123()) {
        y.Auto = true;
    } else {
        if (!kvShown) y.Title = "";
        // Relative kV has fixed ranges per channel pair; any other old record scales itself.
        y.Auto = true;
        if (e.S1S2()) {
            y.Auto = false;
            y.Minimum = 0;
            y.Maximum = 3.5;
        } else if (e.S2S3()) {
            y.Auto = false;
            y.Minimum = 0;
            y.Maximum = 2.5;
        }
    }
    // One label every tenth of the shown rows: 4500 rows give 450, one label per 50 ms at nine
    // rows per millisecond.
    commonEnd(zoomed ? vb::CInt(zoom_.ZoomRows / 10.0) : vb::CInt(R / 10.0));
}

// Unzoomed, the whole waveform matrix is shown with all its columns; only the zoomed window is cut
// down to column 1.
void TavoChart::DrawChartmA() {
    commonStart();
    const int32_t R = vectorData_.rows();
    zoom_.TotalRows = std::max(R - leadRows_, 0);
    const bool zoomed = IsZoomed();
    if (zoomed) {
        chartMatrix_ = cut(vectorData_, leadRows_ + zoom_.ZoomStart + 1, zoom_.ZoomRows, {1});
        DataChart->setChartData(chartMatrix_);
    } else {
        DataChart->setChartData(vectorData_);
    }
    SetRowLabels();

    ChartSeriesSettings& s1 = DataChart->series(1);
    s1.Label = "mA";
    s1.Width = 5;
    s1.Color = kBlue;
    s1.OnAxis = ChartAxis::Y;
    s1.Style = ChartPen::Solid;
    ChartAxisSettings& y = DataChart->axis(ChartAxis::Y);
    y.Title = "mA";
    y.TitleColor = kBlue;
    valueAxis(y);
    y.Auto = true;
    ChartAxisSettings& y2 = DataChart->axis(ChartAxis::Y2);
    // With no title and no scale, geometryFor reserves only the edge margin on the right.
    y2.Title = "";
    y2.ScaleShown = false;
    commonEnd(zoomed ? vb::CInt(zoom_.ZoomRows / 10.0) : 450);
}

// Dereferences exposure_. This view shows every column of the matrix: the mAs probe's signal and
// gain index, or two channel signals followed by their two gain indexes.
void TavoChart::DrawChartGainIndex() {
    const bool probe = exposure_->ExpSensor == sensor::mAs;
    const int32_t divisions = probe ? 450 : 90;
    commonStart();
    // The window reads rows LeadRows + ZoomStart + 1 on of this matrix: count its rows the same
    // way, so zooming here stays inside the data.
    zoom_.TotalRows = std::max(vectorData_.rows() - leadRows_, 0);
    if (IsZoomed()) {
        chartMatrix_ = cutAll(vectorData_, leadRows_ + zoom_.ZoomStart + 1, zoom_.ZoomRows);
        DataChart->setChartData(chartMatrix_);
    } else {
        DataChart->setChartData(vectorData_);
    }
    // With no labeller, every row label is empty, so the time axis draws ticks but no labels.
    DataChart->setRowLabels(nullptr);

    const auto series = [this](int32_t n, const std::string& label, ChartAxis axis) {
        ChartSeriesSettings& s = DataChart->series(n);
        s.Label = label;
        s.Width = 5;
        s.OnAxis = axis;
        s.Style = ChartPen::Solid;
    };
    if (probe) {
        series(1, "S", ChartAxis::Y);
        series(2, "Gain index", ChartAxis::Y2);
    } else {
        const bool s1s2 = exposure_->S1S2();
        series(1, s1s2 ? "S1" : "S2", ChartAxis::Y);
        series(2, s1s2 ? "S2" : "S3", ChartAxis::Y);
        series(3, s1s2 ? "S1 Gain index" : "S2 Gain index", ChartAxis::Y2);
        series(4, s1s2 ? "S2 Gain index" : "S3 Gain index", ChartAxis::Y2);
    }
    ChartAxisSettings& y2 = DataChart->axis(ChartAxis::Y2);
    y2.Title = "Gain index";
    y2.TitleColor = kBlack;
    valueAxis(y2);
    y2.Auto = true;
    ChartAxisSettings& y = DataChart->axis(ChartAxis::Y);
    y.Title = "S";
    y.TitleColor = kBlack;
    valueAxis(y);
    y.Auto = true;
    commonEnd(divisions);
}
