/*
 * Draws a matrix of waveform rows as curves, each series against one of two value axes, under a
 * time axis, with an optional legend. The setters and the non-const axis() and series() accessors
 * mark the cached picture stale; paintEvent renders it again only when it is stale or the size has
 * changed, then draws the overlay items (cursor bars and texts) over it on every paint.
 * geometryFor works out the scales and the data rectangle from the settings and the font, and
 * render and hitTest both rely on it, so a hit matches what is drawn. Refresh and resizing drop
 * the overlay, so callers must add their items again after either.
 */
#include "chart/plot_surface.h"

#include "chart/axis_scale.h"
#include "chart/curve_columns.h"
#include "platform/numbers.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Space around the data area, in pixels. The band under the data area holds the time labels and
// the axis title; the measuring cursors write their read-outs into it and their letters above
// the data area.
constexpr int kTop = 26;
// Height of the band under the data area: kTimeBand when time labels are shown, kTitleOnly when
// only the axis title is.
constexpr int kTimeBand = 45;
constexpr int kTitleOnly = 36;
constexpr int kTick = 4;
constexpr int kGap = 4;
constexpr int kEdge = 10;
// Added on each side of the pen for hit testing: a three-pixel curve accepts a press in an
// 11-pixel-wide run.
constexpr int kHitSlack = 4;
const QColor kGridColor(190, 190, 190);
const QColor kAxisColor(0, 0, 0);

// The default colours of series that no view coloured yet.
const QColor kSeriesColors[] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 150, 0), QColor(255, 128, 0)};

QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

// The tick text is formatted for the step between ticks, so every label of one scale shows the
// same precision.
QString number(double v, double lo, double hi, int32_t divisions) {
    return qt(tickText(v, (hi - lo) / axisDivisions(divisions)));
}

// axisDivisions(divisions) + 1 values, evenly spaced from lo to hi, both ends included.
std::vector<double> ticks(double lo, double hi, int32_t divisions) {
    std::vector<double> out;
    divisions = axisDivisions(divisions);
    for (int32_t k = 0; k <= divisions; ++k)
        out.push_back(lo + (hi - lo) * k / divisions);
    return out;
}

// The widest tick label of a value scale.
int labelsWidth(const QFontMetrics& fm, double lo, double hi, int32_t divisions) {
    int w = 0;
    for (double v : ticks(lo, hi, divisions))
        w = std::max(w, fm.horizontalAdvance(number(v, lo, hi, divisions)));
    return w;
}

// The pixel column at the middle of row r (from 1) of n along the data area.
int rowX(const QRect& data, int32_t r, int32_t n) {
    // With data left 50, width 100 and n 4, row 1 sits at 50 + 0.5 * 25 = 62.5, which lround makes
    // 63.
    return static_cast<int>(std::lround(data.left() + (r - 0.5) * data.width() / n));
}

// The scale runs from the middle of the data area's bottom pixel row (lo) to the middle of its top
// row (hi): a value on either end of the scale is drawn inside the area, on its edge.
double yFor(double v, double lo, double hi, const QRect& data) {
    // With data rows 100 to 199 and a scale of 0 to 100, 0 maps to 199.5 and 100 maps to 100.5;
    // rowFor floors these to 199 and 100.
    return data.bottom() + 0.5 - (v - lo) / (hi - lo) * (data.height() - 1);
}

// The pixel row of a value.
int rowFor(double v, double lo, double hi, const QRect& data) {
    return static_cast<int>(std::floor(yFor(v, lo, hi, data)));
}

} // namespace

PlotSurface::PlotSurface(QWidget* parent) : QWidget(parent) {
    // The cached image fills the whole widget on every paint, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

// While repainting is off, changes only mark the cache stale; setRepaint(true) then asks for a
// single paint that picks them all up.
void PlotSurface::changed() {
    cacheValid_ = false;
    if (repaint_) update();
}

void PlotSurface::setChartData(WaveMatrix data) {
    data_ = std::move(data);
    changed();
}

// Keeps every row, copies the columns that both widths share and drops the rest; asking for the
// current count changes nothing and asks for no repaint.
void PlotSurface::setColumnCount(int32_t n) {
    if (n < 0) n = 0;
    if (n == data_.cols()) return;
    WaveMatrix m(data_.rows(), n);
    for (int32_t r = 1; r <= data_.rows(); ++r)
        for (int32_t c = 1; c <= std::min(n, data_.cols()); ++c)
            m.cell(r, c) = data_.cell(r, c);
    data_ = std::move(m);
    changed();
}

// Out-of-range rows or series read as 0, which is what the cursor read-outs get for rows outside
// the data.
double PlotSurface::value(int32_t row, int32_t series) const {
    if (row < 1 || row > data_.rows() || series < 1 || series > data_.cols()) return 0;
    return data_.cell(row, series);
}

void PlotSurface::setRowLabels(std::function<std::string(int32_t)> label) {
    rowLabel_ = std::move(label);
    changed();
}

std::string PlotSurface::rowLabel(int32_t row) const {
    return rowLabel_ ? rowLabel_(row) : std::string();
}

// Marks the chart changed on every call, even one that only reads, because the caller may write
// through the reference.
ChartAxisSettings& PlotSurface::axis(ChartAxis a) {
    changed();
    return axes_[static_cast<size_t>(a)];
}

// Series count from 1. The list grows on demand, each new entry taking the default colours in
// turn, so a fifth series is red again.
ChartSeriesSettings& PlotSurface::series(int32_t n) {
    changed();
    while (static_cast<int32_t>(series_.size()) < n) {
        ChartSeriesSettings s;
        s.Color = kSeriesColors[series_.size() % std::size(kSeriesColors)];
        series_.push_back(s);
    }
    return series_[static_cast<size_t>(n - 1)];
}

// A series without settings reads as one shared default-constructed record.
const ChartSeriesSettings& PlotSurface::seriesAt(int32_t n) const {
    static const ChartSeriesSettings none;
    if (n < 1 || n > static_cast<int32_t>(series_.size())) return none;
    return series_[static_cast<size_t>(n - 1)];
}

void PlotSurface::setBackdrop(QColor c) {
    backdrop_ = c;
    changed();
}

void PlotSurface::setShowLegend(bool on) {
    showLegend_ = on;
    changed();
}

void PlotSurface::setRepaint(bool on) {
    repaint_ = on;
    if (on) update();
}

// Drops the overlay and renders afresh; RepaintCursors calls this before adding its bars and
// texts.
void PlotSurface::Refresh() {
    overlay_.clear();
    cacheValid_ = false;
    update();
}

// Leaves the cached picture valid: only the overlay disappears at the next paint.
void PlotSurface::clearOverlay() {
    if (overlay_.empty()) return;
    overlay_.clear();
    update();
}

void PlotSurface::resizeEvent(QResizeEvent* e) {
    // The drawings over the chart were placed for the old size.
    overlay_.clear();
    QWidget::resizeEvent(e);
}

void PlotSurface::addOverlay(OverlayItem item) {
    overlay_.push_back(std::move(item));
    update();
}

// Considers only finite cells of columns whose series is on axis a; lo and hi are left untouched,
// and false returned, when there is none.
bool PlotSurface::dataRange(ChartAxis a, double& lo, double& hi) const {
    bool any = false;
    for (int32_t c = 1; c <= data_.cols(); ++c) {
        if (seriesAt(c).OnAxis != a) continue;
        for (int32_t r = 1; r <= data_.rows(); ++r) {
            const double v = data_.cell(r, c);
            if (!std::isfinite(v)) continue;
            if (!any) lo = hi = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
    }
    return any;
}

// Margins grow from the edge by the axis title's height and, with a scale shown, by the widest
// tick label, a gap and the tick length. The legend sits at the right, vertically centred but
// never above kTop.
ChartGeometry PlotSurface::geometryFor(QSize size) const {
    ChartGeometry g;
    const QFontMetrics fm(font());
    const auto range = [&](ChartAxis a, double& mn, double& mx) {
        const ChartAxisSettings& s = axis(a);
        if (s.Auto) {
            double lo = 0, hi = 0;
            // With no data on the axis, the automatic range is taken from 0 to 0.
            if (!dataRange(a, lo, hi)) lo = hi = 0;
            const AxisRange r = autoRange(lo, hi, s.MajorDivision);
            mn = r.minimum;
            mx = r.maximum;
        } else {
            const AxisRange r = fixedRange(s.Minimum, s.Maximum);
            mn = r.minimum;
            mx = r.maximum;
        }
    };
    range(ChartAxis::Y, g.yMin, g.yMax);
    range(ChartAxis::Y2, g.y2Min, g.y2Max);

    const ChartAxisSettings& y = axis(ChartAxis::Y);
    const ChartAxisSettings& y2 = axis(ChartAxis::Y2);
    int left = kEdge;
    if (!y.Title.empty()) left += fm.height() + kGap;
    if (y.ScaleShown) left += labelsWidth(fm, g.yMin, g.yMax, y.MajorDivision) + kGap + kTick;
    int right = kEdge;
    if (!y2.Title.empty()) right += fm.height() + kGap;
    if (y2.ScaleShown) right += labelsWidth(fm, g.y2Min, g.y2Max, y2.MajorDivision) + kGap + kTick;
    if (showLegend_ && data_.cols() > 0) {
        int w = 0;
        for (int32_t c = 1; c <= data_.cols(); ++c)
            w = std::max(w, fm.horizontalAdvance(qt(seriesAt(c).Label)));
        // Matches drawLegend: a sample line from 6 to 24 pixels in, text from 30, four pixels to
        // spare; one row per series of font height plus 4, plus 8 in all.
        const int lw = w + 34, lh = data_.cols() * (fm.height() + 4) + 8;
        g.legend = QRect(size.width() - kEdge - lw, std::max(kTop, (size.height() - lh) / 2), lw, lh);
        right += lw + kGap;
    }
    const bool timeLabels = axis(ChartAxis::X).ScaleShown;
    const int bottom = timeLabels ? kTimeBand : kTitleOnly;
    // The data area never shrinks below one pixel each way, so rowX, placement and hitTest never
    // divide by a zero width.
    g.data = QRect(left, kTop, std::max(1, size.width() - left - right),
                   std::max(1, size.height() - kTop - bottom));
    g.location = g.data;
    // location reaches down over the time band as well, so presses on the time labels count as
    // axis labels.
    if (timeLabels) g.location.setBottom(g.data.bottom() + kTimeBand);
    return g;
}

void PlotSurface::render(QPainter& p, QSize size, bool full) const {
    const ChartGeometry g = geometryFor(size);
    p.save();
    p.fillRect(QRect(QPoint(0, 0), size), backdrop_);
    p.setFont(font());
    drawGrid(p, g);
    // The curves go over the axis lines: a curve at the scale's minimum runs along the time axis.
    drawAxes(p, g);
    drawCurves(p, g, full);
    if (!g.legend.isEmpty()) drawLegend(p, g);
    p.restore();
}

void PlotSurface::drawGrid(QPainter& p, const ChartGeometry& g) const {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kGridColor, 1));
    const QRect& d = g.data;
    // Horizontal grid lines appear only for a Solid major grid; Y2's lines are drawn only while
    // its scale is shown.
    const auto horizontal = [&](ChartAxis a, double lo, double hi) {
        if (axis(a).MajorGrid != ChartPen::Solid) return;
        for (double v : ticks(lo, hi, axis(a).MajorDivision)) {
            const int y = rowFor(v, lo, hi, d);
            p.drawLine(d.left(), y, d.right(), y);
        }
    };
    horizontal(ChartAxis::Y, g.yMin, g.yMax);
    if (axis(ChartAxis::Y2).ScaleShown) horizontal(ChartAxis::Y2, g.y2Min, g.y2Max);
    const ChartAxisSettings& x = axis(ChartAxis::X);
    const int32_t n = data_.rows();
    // Vertical grid lines fall on the tick rows: every DivisionsPerTick rows from row 1.
    if (x.MajorGrid == ChartPen::Solid && n > 0) {
        const int32_t step = std::max(1, x.DivisionsPerTick);
        for (int32_t r = 1; r <= n; r += step) {
            const int xp = rowX(d, r, n);
            p.drawLine(xp, d.top(), xp, d.bottom());
        }
    }
}

// Curves are clipped to the data area. Unless full is set, each curve is drawn as one filled run
// per pixel column plus painter lines for the segments that cross a column edge.
void PlotSurface::drawCurves(QPainter& p, const ChartGeometry& g, bool full) const {
    const int32_t n = data_.rows();
    if (n < 2 || data_.cols() == 0) return; // a line needs two rows
    p.save();
    p.setClipRect(g.data);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int32_t c = 1; c <= data_.cols(); ++c) {
        const ChartSeriesSettings& s = seriesAt(c);
        if (s.Style != ChartPen::Solid) continue;
        const CurvePlacement at = placement(g, c);
        // rowData() is row-major, so column c of row i lies at i * cols() + c - 1: a start offset
        // of c - 1 and a stride of cols().
        const double* values = data_.rowData() + (c - 1);
        const auto point = [&](int32_t i) {
            return QPointF(curveX(at, i, n),
                           curveY(at, values[static_cast<std::ptrdiff_t>(i) * data_.cols()]));
        };
        const int32_t width = penPixels(s);
        // Round caps and joins match the round pen that curve_columns models.
        p.setPen(QPen(s.Color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (full) {
            // Every row a point of one polyline: only for comparison.
            QPolygonF points;
            points.reserve(n);
            for (int32_t i = 0; i < n; ++i)
                points.append(point(i));
            p.drawPolyline(points);
            continue;
        }
        const CurveInk ink = curveInk(values, data_.cols(), n, at, width);
        for (size_t k = 0; k < ink.spans.size(); ++k)
            if (!ink.spans[k].empty())
                p.fillRect(at.left + static_cast<int>(k), ink.spans[k].top, 1,
                           ink.spans[k].bottom - ink.spans[k].top + 1, s.Color);
        QVector<QLineF> lines;
        lines.reserve(static_cast<qsizetype>(ink.crossing.size()));
        for (int32_t i : ink.crossing)
            lines.append(QLineF(point(i), point(i + 1)));
        p.drawLines(lines);
    }
    p.restore();
}

// Uses the same scale as yFor. For data rows 100 to 199 and 0 to 100, yAt0 is 199.5 and yPerUnit
// is -0.99.
CurvePlacement PlotSurface::placement(const ChartGeometry& g, int32_t series) const {
    const bool second = seriesAt(series).OnAxis == ChartAxis::Y2;
    const double lo = second ? g.y2Min : g.yMin, hi = second ? g.y2Max : g.yMax;
    CurvePlacement at;
    at.left = g.data.left();
    at.columns = g.data.width();
    at.yAt0 = yFor(0, lo, hi, g.data);
    at.yPerUnit = -(g.data.height() - 1) / (hi - lo);
    return at;
}

// Width 5 gives lround(1.0) = 1, so 3 pixels; width 1 gives 0, so 1 pixel; width 9 gives 5 pixels.
int32_t PlotSurface::penPixels(const ChartSeriesSettings& s) {
    // Widths count half pixels: 5 draws a line three pixels wide, 1 a line of one pixel.
    return 2 * std::max(0, static_cast<int32_t>(std::lround(s.Width / 4.0 - 0.25))) + 1;
}

void PlotSurface::drawAxes(QPainter& p, const ChartGeometry& g) const {
    const QRect& d = g.data;
    const QFontMetrics fm(font());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kAxisColor, 1));
    p.drawLine(d.left(), d.top(), d.left(), d.bottom());
    p.drawLine(d.left(), d.bottom(), d.right(), d.bottom());
    const ChartAxisSettings& y = axis(ChartAxis::Y);
    const ChartAxisSettings& y2 = axis(ChartAxis::Y2);
    if (y2.ScaleShown) p.drawLine(d.right(), d.top(), d.right(), d.bottom());

    const auto valueLabels = [&](ChartAxis a, double lo, double hi, bool rightSide) {
        // From the bottom up; a label that would run into the one below it is left out.
        int freeAbove = d.bottom() + 1000;
        for (double v : ticks(lo, hi, axis(a).MajorDivision)) {
            const int yp = rowFor(v, lo, hi, d);
            const int xTick = rightSide ? d.right() : d.left() - kTick;
            p.drawLine(xTick, yp, xTick + kTick, yp);
            // The baseline sits about half the ascent below the tick, so the label is centred on
            // it.
            const int base = yp + fm.ascent() / 2 - 1;
            if (base + fm.descent() >= freeAbove) continue;
            const QString t = number(v, lo, hi, axis(a).MajorDivision);
            const int w = fm.horizontalAdvance(t);
            const int xText = rightSide ? d.right() + kTick + kGap : d.left() - kTick - kGap - w;
            p.drawText(xText, base, t);
            freeAbove = base - fm.ascent();
        }
    };
    if (y.ScaleShown) valueLabels(ChartAxis::Y, g.yMin, g.yMax, false);
    if (y2.ScaleShown) valueLabels(ChartAxis::Y2, g.y2Min, g.y2Max, true);

    // Value-axis titles, turned to read upwards, in the colour of their curve.
    const auto verticalTitle = [&](const ChartAxisSettings& s, int x) {
        if (s.Title.empty()) return;
        p.save();
        p.setPen(s.TitleColor);
        p.translate(x, d.center().y());
        p.rotate(-90);
        const QString t = qt(s.Title);
        p.drawText(-fm.horizontalAdvance(t) / 2, 0, t);
        p.restore();
    };
    // Read upwards after the rotation, the title's baseline lies at this x, inside the margin that
    // geometryFor reserved for it.
    verticalTitle(y, kEdge + fm.ascent());
    {
        // Placed beyond the right tick labels, mirroring how geometryFor widens the right margin.
        int x = d.right() + kGap + fm.ascent();
        if (y2.ScaleShown) x += kTick + kGap + labelsWidth(fm, g.y2Min, g.y2Max, y2.MajorDivision);
        verticalTitle(y2, x);
    }

    // Time axis: ticks, labels (never on top of each other) and its title.
    const ChartAxisSettings& x = axis(ChartAxis::X);
    const int32_t n = data_.rows();
    p.setPen(kAxisColor);
    if (x.ScaleShown && n > 0) {
        const int32_t tickStep = std::max(1, x.DivisionsPerTick);
        for (int32_t r = 1; r <= n; r += tickStep) {
            const int xp = rowX(d, r, n);
            p.drawLine(xp, d.bottom(), xp, d.bottom() + kTick);
        }
        // A label is skipped when it is empty or would start before the previous label's end plus
        // one space.
        const int32_t labelStep = std::max(1, x.DivisionsPerLabel);
        int freeFrom = d.left() - 1000;
        for (int32_t r = 1; r <= n; r += labelStep) {
            const QString t = qt(rowLabel(r));
            if (t.isEmpty()) continue;
            const int xp = rowX(d, r, n);
            const int w = fm.horizontalAdvance(t);
            if (xp - w / 2 < freeFrom) continue;
            p.drawText(xp - w / 2, d.bottom() + kTick + 2 + fm.ascent(), t);
            freeFrom = xp + w / 2 + fm.horizontalAdvance(QLatin1Char(' '));
        }
    }
    if (!x.Title.empty()) {
        p.setPen(x.TitleColor);
        const QString t = qt(x.Title);
        const int base =
            x.ScaleShown ? d.bottom() + kTimeBand - fm.descent() - 2 : d.bottom() + kTitleOnly - 6;
        p.drawText(d.center().x() - fm.horizontalAdvance(t) / 2, base, t);
    }
}

void PlotSurface::drawLegend(QPainter& p, const ChartGeometry& g) const {
    const QFontMetrics fm(font());
    p.setPen(QPen(kAxisColor, 1));
    p.setBrush(Qt::white);
    p.drawRect(g.legend.adjusted(0, 0, -1, -1));
    int y = g.legend.top() + 4;
    for (int32_t c = 1; c <= data_.cols(); ++c) {
        const ChartSeriesSettings& s = seriesAt(c);
        const int mid = y + fm.height() / 2;
        p.setPen(QPen(s.Color, 3));
        p.drawLine(g.legend.left() + 6, mid, g.legend.left() + 24, mid);
        p.setPen(kAxisColor);
        p.drawText(g.legend.left() + 30, y + fm.ascent(), qt(s.Label));
        y += fm.height() + 4;
    }
    p.setBrush(Qt::NoBrush);
}

// Text is placed by its baseline at at.y(); AlignRight makes at.x() the right end, AlignHCenter
// the middle, and otherwise it is the left end.
void PlotSurface::drawOverlay(QPainter& p, const OverlayItem& item) {
    if (!item.bar.isEmpty()) p.fillRect(item.bar, item.barColor);
    const OverlayText& t = item.text;
    if (t.text.isEmpty()) return;
    p.save();
    p.setFont(t.font);
    const QFontMetrics fm(t.font);
    const int w = fm.horizontalAdvance(t.text);
    int x = t.at.x();
    if (t.align & Qt::AlignRight) x -= w;
    if (t.align & Qt::AlignHCenter) x -= w / 2;
    // Black text on an opaque white box, as the cursor texts have always been drawn.
    p.fillRect(QRect(x, t.at.y() - fm.ascent(), w, fm.height()), Qt::white);
    p.setPen(Qt::black);
    p.drawText(x, t.at.y(), t.text);
    p.restore();
}

void PlotSurface::paintEvent(QPaintEvent*) {
    // The cache is made in device pixels with the device pixel ratio set, so it stays sharp on
    // high-DPI screens while render works in logical size.
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (!cacheValid_ || cache_.size() != px) {
        cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        bool drawn = false;
        {
            QPainter cp(&cache_);
            try {
                render(cp, size());
                drawn = true;
            } catch (...) {
                // Nothing may leave a paint handler: a chart that cannot be drawn shows the bare
                // backdrop, and the next change of data or settings tries again.
            }
        }
        // An image that could not be drawn is filled with the backdrop; the cache still counts as
        // valid, so the next try waits for a change.
        if (!drawn) cache_.fill(backdrop_);
        cacheValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, cache_);
    for (const OverlayItem& item : overlay_)
        drawOverlay(p, item);
}

// The legend is tested first, then the area around the data; outside both, the default hit is
// returned.
ChartHit PlotSurface::hitTest(QPoint pos) const {
    const ChartGeometry g = geometryFor(size());
    ChartHit hit;
    if (!g.legend.isEmpty() && g.legend.contains(pos)) {
        hit.kind = chartpart::Legend;
        return hit;
    }
    const QRect& d = g.data;
    if (!d.contains(pos)) {
        const bool besideData = pos.y() >= d.top() && pos.y() <= g.location.bottom();
        const bool underData = pos.x() >= d.left() && pos.x() <= d.right() && pos.y() > d.bottom();
        if (besideData || underData) hit.kind = chartpart::AxisLabel;
        return hit;
    }
    hit.kind = chartpart::Plot;
    const int32_t n = data_.rows();
    if (n == 0) return hit;
    // The row drawn at the press, and whether a drawn curve passes within a few pixels of it.
    const int32_t column = pos.x() - d.left();
    // The press's column mapped back to a row: with width 100 and 4500 rows, column 10 gives
    // floor(10.5 * 45) + 1 = 473.
    const int32_t row =
        std::clamp(static_cast<int32_t>(std::floor((column + 0.5) * n / d.width())) + 1, 1, n);
    // Series are tried in order and the first curve whose widened run in this column covers the
    // press wins; only that one column is worked out.
    for (int32_t c = 1; c <= data_.cols(); ++c) {
        const ChartSeriesSettings& s = seriesAt(c);
        if (s.Style != ChartPen::Solid) continue;
        const int32_t pressed = std::clamp(column, 0, d.width() - 1);
        const std::vector<ColumnSpan> spans =
            curveColumns(data_.rowData() + (c - 1), data_.cols(), n, placement(g, c),
                         penPixels(s) + 2 * kHitSlack, pressed);
        const ColumnSpan& here = spans[static_cast<size_t>(pressed)];
        if (!here.empty() && pos.y() >= here.top && pos.y() <= here.bottom) {
            hit.kind = chartpart::Point;
            hit.series = c;
            hit.row = row;
            return hit;
        }
    }
    return hit;
}

// A press is passed on with its button, its modifiers and its position in the widget; a release
// also carries its screen position.
void PlotSurface::mousePressEvent(QMouseEvent* e) {
    emit mousePressed(e->button(), e->modifiers(), e->position());
}

void PlotSurface::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseReleased(e->button(), e->modifiers(), e->position(), e->globalPosition().toPoint());
}
