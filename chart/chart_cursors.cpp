// The measuring cursors A and B: placed by a press on a plotted point (B with Shift alone), drawn
// as thin bars with their letters above the plot, a read-out line each near its bottom, and, with
// both placed, the time between them and the means of the waveform rows between them.
#include "chart/cursor_texts.h"
#include "chart/tavo_chart.h"
#include "chart/window_copy.h"

#include "model/data.h"
#include "model/exposure.h"
#include "platform/numbers.h"

#include <QFontMetrics>

#include <cmath>

namespace {

// Positions are worked out in twips, as the cursor record keeps them, and drawn in pixels.
constexpr double TPPX = 15;
constexpr double TPPY = 15;

int32_t nearest(double v) {
    return vb::CLng(v);
}

const char* partWord(int32_t kind) {
    switch (kind) {
    case 0:
        return " chart";
    case 1:
        return " title";
    case 2:
        return " footnote";
    case 3:
        return " legend";
    case 4:
        return " plot";
    case 5:
        return " series";
    case 7:
        return " point";
    case 8:
        return " pointlabel";
    case 9:
        return " axis";
    case 10:
        return " axislabel";
    case 11:
        return " axistitle";
    default:
        return "";
    }
}

} // namespace

const clsExposure* TavoChart::measuredExposure() const {
    if (!log_) return exposure_.get();
    const clsData* data = log_();
    if (data == nullptr || data->ExpCount() <= 0) return nullptr;
    const int32_t sel = data->ExpSelected();
    // A selection that a removal left behind names no exposure: measure nothing then.
    if (sel < 1 || sel > data->ExpCount()) return nullptr;
    return data->Exposure(sel).get();
}

void TavoChart::DataChart_MouseDown(int32_t Button, int32_t Shift, double X, double Y) {
    if (Button == 2) return; // the right button belongs to the context menu
    const ChartHit hit = DataChart->hitTest(QPoint(nearest(nearest(X) / TPPX), nearest(nearest(Y) / TPPY)));
    text1_ = vb::GeneralNumber(X) + " : " + vb::GeneralNumber(Y) + " " + vb::IntText(hit.kind) + " " +
             vb::IntText(hit.series) + " " + vb::IntText(hit.row) + " 0 0" + partWord(hit.kind);
    const bool logged = log_ ? (log_() != nullptr && log_()->ExpCount() >= 1) : exposure_ != nullptr;
    if (!logged || hit.kind != chartpart::Point) return;
    if (Shift == 1) {
        cursors_.BX = nearest(X);
        cursors_.BRow = hit.row;
    } else {
        cursors_.AX = nearest(X);
        cursors_.ARow = hit.row;
    }
    RepaintCursors(true);
}

void TavoChart::RepaintCursors(bool refreshchart) {
    const clsExposure* E = measuredExposure();
    if (E == nullptr) return;
    if (refreshchart) DataChart->Refresh();

    const QFont font = CreateNormalFont(14, DataChart->labelFont().family());
    const QRect plot = DataChart->plotRect();
    const double MinX = plot.left() * TPPX, MaxX = (plot.left() + plot.width()) * TPPX;
    const double MinY = plot.top() * TPPY, MaxY = (plot.top() + plot.height()) * TPPY;
    const QColor barColor = palette().color(QPalette::Shadow);
    const auto text = [&](int32_t x, int32_t y, Qt::Alignment align, const std::string& t) {
        if (t.empty()) return;
        PlotSurface::OverlayItem item;
        item.text = {QPoint(x, y), align, QString::fromStdString(t), font};
        DataChart->addOverlay(item);
    };

    // Bars and letters; each letter stands on the outer side of its bar.
    const auto cursor = [&](int32_t cx, int32_t row, int32_t otherRow, const char* letter) {
        if (row <= 0) return;
        PlotSurface::OverlayItem bar;
        const int32_t left = nearest(cx / TPPX), top = nearest(MinY / TPPY + 5);
        const int32_t right = nearest(cx / TPPX + 2);
        const int32_t bottom = ShowXLabels ? nearest(MaxY / TPPY - 45) : nearest(MaxY / TPPY);
        bar.bar = QRect(left, top, right - left, bottom - top);
        bar.barColor = barColor;
        DataChart->addOverlay(bar);
        Qt::Alignment align = Qt::AlignHCenter;
        int32_t offset = 0;
        if (otherRow > 0) {
            if (row < otherRow)
                align = Qt::AlignRight, offset = -2;
            else
                align = Qt::AlignLeft, offset = 3;
        }
        text(nearest(cx / TPPX + offset), nearest(MinY / TPPY), align, letter);
    };
    cursor(cursors_.AX, cursors_.ARow, cursors_.BRow, "A");
    cursor(cursors_.BX, cursors_.BRow, cursors_.ARow, "B");

    // Read-outs a quarter and three quarters along the plot, near its bottom edge.
    const bool zoomed = IsZoomed();
    const CurveChoice curves{DrawRadiation, DrawKvp, DrawmA};
    const auto timeOf = [&](int32_t row) {
        return cursorTime(row, zoomed, zoom_.ZoomStart, leadRows_, E->ExpTrigDelay, E->ExpkVpDelay);
    };
    const auto readout = [&](char letter, int32_t row, double quarters) {
        if (row <= 0) return;
        const int32_t x = nearest(nearest(MaxX - MinX) / 4.0 * quarters + MinX);
        const int32_t yR = nearest(MaxY);
        const auto t = cursorReadout(letter, E->ExpSensor, curves, DataChart->value(row, 1),
                                     DataChart->value(row, 2), timeOf(row));
        if (!t) return;
        const int32_t y = ShowXLabels ? nearest(yR / TPPY - 10) : nearest(yR / TPPY + 10);
        text(nearest(x / TPPX), y, Qt::AlignHCenter, *t);
    };
    readout('A', cursors_.ARow, 1);
    readout('B', cursors_.BRow, 3);

    std::string M;
    if (cursors_.ARow > 0 && cursors_.BRow > 0)
        M = meanLine(E->ExpSensor, vectorData_, std::min(cursors_.ARow, cursors_.BRow),
                     std::max(cursors_.ARow, cursors_.BRow), zoomed, zoom_.ZoomStart, leadRows_);

    if (cursors_.AX > 0 && cursors_.BX > 0) {
        const std::string D = timeDifference(timeOf(cursors_.ARow), timeOf(cursors_.BRow));
        const int32_t w = QFontMetrics(font).horizontalAdvance(QString::fromStdString(D));
        const int32_t gap = std::abs(cursors_.BX - cursors_.AX);
        Qt::Alignment align;
        int32_t x;
        if (TPPX * w < gap) {
            align = Qt::AlignHCenter;
            x = nearest(std::min(cursors_.AX, cursors_.BX) + gap / 2.0);
        } else {
            align = Qt::AlignLeft;
            x = nearest(std::max(cursors_.AX, cursors_.BX) + 15 * TPPX);
        }
        const int32_t yT = nearest(MinY);
        text(nearest(x / TPPX), nearest(yT / TPPY), align, D);
        text(nearest(x / TPPX), nearest((yT + 200) / TPPY), align, M);
    }
}
