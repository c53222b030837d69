// The plotting surface inside the waveform chart: a two-dimensional line chart of a data matrix
// whose rows are points along the time axis and whose columns are series. It offers what the
// chart asks of it: the data and its column count, suspended repainting and a refresh, the
// legend, titles, scales and grid pens per axis, the backdrop colour, time labels per row, a hit
// test from a position to a data point's row, the plot rectangle and the value of each series at a
// row. Drawings laid over the chart (the measuring cursors) last until the next refresh.
#pragma once

#include "model/waveform_matrix.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QPainter;
struct CurvePlacement;

enum class ChartAxis { X = 0, Y = 1, Y2 = 2 };
enum class ChartPen { None, Solid };

// Kinds of chart part a hit test reports.
namespace chartpart {
constexpr int32_t Chart = 0;
constexpr int32_t Legend = 3;
constexpr int32_t Plot = 4;
constexpr int32_t Point = 7;
constexpr int32_t AxisLabel = 10;
constexpr int32_t AxisTitle = 11;
} // namespace chartpart

struct ChartAxisSettings {
    std::string Title;
    QColor TitleColor{0, 0, 0};
    bool ScaleShown = true; // the axis labels; the title shows either way
    // Value axes: automatic scale, or Minimum to Maximum.
    bool Auto = true;
    double Minimum = 0;
    double Maximum = 100;
    int32_t MajorDivision = 5;
    int32_t MinorDivision = 5;
    ChartPen MajorGrid = ChartPen::Solid;
    ChartPen MinorGrid = ChartPen::None;
    int32_t MinorGridWidth = 0;
    // Time axis: a label and a tick every so many rows.
    int32_t DivisionsPerLabel = 1;
    int32_t DivisionsPerTick = 1;
};

struct ChartSeriesSettings {
    std::string Label; // the column's label, shown in the legend
    QColor Color;
    int32_t Width = 1; // in half pixels
    ChartPen Style = ChartPen::Solid;
    ChartAxis OnAxis = ChartAxis::Y;
};

// What a hit test found: the kind of part and, for a data point, its series and row (from 1).
struct ChartHit {
    int32_t kind = chartpart::Chart;
    int32_t series = 0;
    int32_t row = 0;
};

// Where things go for one size of the surface.
struct ChartGeometry {
    QRect data;     // the area the curves are drawn in
    QRect location; // the plot rectangle: the data area and, with time labels, the band below it
    QRect legend;   // empty without a legend
    double yMin = 0, yMax = 1, y2Min = 0, y2Max = 1;
};

class PlotSurface : public QWidget {
    Q_OBJECT
  public:
    explicit PlotSurface(QWidget* parent = nullptr);

    // The data: one assignment replaces the whole matrix.
    void setChartData(WaveMatrix data);
    const WaveMatrix& ChartData() const { return data_; }
    int32_t RowCount() const { return data_.rows(); }
    int32_t ColumnCount() const { return data_.cols(); }
    // Fewer columns drop the last ones; more add columns of zeros.
    void setColumnCount(int32_t n);
    // Series value at a row (both from 1); 0 outside the data.
    double value(int32_t row, int32_t series) const;

    // The label of each row along the time axis; only labelled rows ask for theirs.
    void setRowLabels(std::function<std::string(int32_t)> label);
    std::string rowLabel(int32_t row) const;

    // Settings; taking one for writing marks the picture as changed.
    ChartAxisSettings& axis(ChartAxis a);
    const ChartAxisSettings& axis(ChartAxis a) const { return axes_[static_cast<size_t>(a)]; }
    ChartSeriesSettings& series(int32_t n); // from 1; grows as needed
    const ChartSeriesSettings& seriesAt(int32_t n) const;
    void setBackdrop(QColor c);
    QColor backdrop() const { return backdrop_; }
    void setShowLegend(bool on);
    bool ShowLegend() const { return showLegend_; }

    // Repainting suspended while a view is built; switching it on again repaints.
    void setRepaint(bool on);
    bool Repaint() const { return repaint_; }
    // Draws the chart afresh; drawings laid over it are gone.
    void Refresh();

    // The time-axis label font, and the geometry for the current size.
    QFont labelFont() const { return font(); }
    ChartGeometry geometryFor(QSize size) const;
    // The plot rectangle in pixels of this widget: left, top, right and bottom edges.
    QRect plotRect() const { return geometryFor(size()).location; }
    ChartHit hitTest(QPoint pos) const;

    // The chart as it stands, for the widget, the clipboard, files and benchmarks. full: every
    // row becomes a point of its curve (only for comparison).
    void render(QPainter& p, QSize size, bool full = false) const;

    // Drawings over the chart, kept until the next refresh.
    struct OverlayText {
        QPoint at; // baseline point
        Qt::Alignment align;
        QString text;
        QFont font;
    };
    struct OverlayItem {
        QRect bar; // filled with barColor when not empty
        QColor barColor;
        OverlayText text;
    };
    void addOverlay(OverlayItem item);
    void clearOverlay();
    const std::vector<OverlayItem>& overlay() const { return overlay_; }

  signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF pos);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF pos, QPoint global);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void changed();
    void drawGrid(QPainter& p, const ChartGeometry& g) const;
    void drawAxes(QPainter& p, const ChartGeometry& g) const;
    void drawCurves(QPainter& p, const ChartGeometry& g, bool full) const;
    void drawLegend(QPainter& p, const ChartGeometry& g) const;
    static void drawOverlay(QPainter& p, const OverlayItem& item);
    // Where a series' rows and values land in the data area, and how wide its pen draws.
    CurvePlacement placement(const ChartGeometry& g, int32_t series) const;
    static int32_t penPixels(const ChartSeriesSettings& s);
    // Value range of the series on an axis.
    bool dataRange(ChartAxis a, double& lo, double& hi) const;

    WaveMatrix data_;
    std::function<std::string(int32_t)> rowLabel_;
    std::array<ChartAxisSettings, 3> axes_;
    std::deque<ChartSeriesSettings> series_; // references stay valid as it grows
    QColor backdrop_{255, 255, 255};
    bool showLegend_ = false;
    bool repaint_ = true;
    std::vector<OverlayItem> overlay_;
    QImage cache_;
    bool cacheValid_ = false;
};
