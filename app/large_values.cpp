/*
 * A widget that draws the exposure's large-value tiles in a grid inside a sunken, rounded frame.
 * setTiles caps and stores the tiles and asks for a repaint. The layout and tile size are computed
 * on demand from the tile count, the selected tile and the widget size. A click is mapped to a
 * tile index and handed to the selection, which changes the layout for the next paint. paintEvent
 * draws the frame, then the tiles row by row from the selection's first index.
 */
#include "app/large_values.h"

#include "platform/qt/program_fonts.h"
#include "platform/qt/qt_prompt.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

QColor grey(int v) {
    return QColor(v, v, v);
}

// The pen is set on every call, because each caller draws in its own colour.
void pixel(QPainter& p, int x, int y, const QColor& c) {
    p.setPen(c);
    p.drawPoint(x, y);
}

void line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// Background, four-line sunken frame and rounded corners of the whole view.
void DrawLargeValuesFrame(QPainter& p, int wi, int hi) {
    p.fillRect(0, 0, wi, hi, QColor(243, 243, 243));
    const int shades[4] = {135, 184, 218, 236};
    // Ring k is k pixels in from each edge, going from dark (135) at the outer edge to light (236)
    // inside.
    for (int k = 0; k < 4; ++k) {
        const QColor c = grey(shades[k]);
        line(p, 0, k, wi, k, c);
        line(p, 0, hi - 1 - k, wi, hi - 1 - k, c);
        line(p, k, 0, k, hi, c);
        line(p, wi - 1 - k, 0, wi - 1 - k, hi, c);
    }
    // One 5×5 table serves all four corners by flipping its indices. For the top right, i is
    // mirrored as t[j][4-i]; for the bottom, j is mirrored. Corners are drawn after the rings, so
    // they overwrite them.
    const auto& t = kViewCornerGreys;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            pixel(p, i, j, grey(t[j][i]));
            pixel(p, wi - 5 + i, j, grey(t[j][4 - i]));
            pixel(p, i, hi - 5 + j, grey(t[4 - j][i]));
            pixel(p, wi - 5 + i, hi - 5 + j, grey(t[4 - j][4 - i]));
        }
}

QFont tileFont(int points, bool bold) {
    return platform::sansFont(points, bold);
}

// Draws text with its top left corner at (x, y).
void textAt(QPainter& p, double x, double y, const QString& text, const QFont& font) {
    p.setFont(font);
    p.setPen(Qt::black);
    // drawText takes a baseline point, so the ascent is added to turn the top-left corner into a
    // baseline.
    p.drawText(QPointF(x, y + QFontMetricsF(font).ascent()), text);
}

void DrawTile(QPainter& p, const LargeValueTile& tile, int left, int top, TileSize size) {
    const int w = size.width, h = size.height;
    const TileFonts fonts = tileFonts(w, h);
    p.fillRect(left, top, w, h, QColor(245, 245, 245));
    const double cx = left + w / 2.0, cy = top + h / 2.0;
    if (tile.IsMessage) {
        const QString text = platform::toQt(tile.Text);
        // The font size is chosen through a measuring callback that returns the message's width
        // and height at each candidate point size.
        const int points = messageFontSize(w, h, [&](int32_t pt) {
            QFontMetricsF m(tileFont(pt, false));
            return TextExtent{m.horizontalAdvance(text), m.height()};
        });
        const QFont f = tileFont(points, false);
        QFontMetricsF m(f);
        textAt(p, cx - m.horizontalAdvance(text) / 2, cy - std::nearbyint(m.height()) / 2, text, f);
    } else {
        const QString value = platform::toQt(tile.Text), unit = platform::toQt(tile.Unit);
        const QFont vf = tileFont(fonts.value, true), uf = tileFont(fonts.unit, false);
        QFontMetricsF vm(vf), um(uf);
        const double vh = std::nearbyint(vm.height());
        // The value's right edge ends at the tile centre, and the unit starts one space width past
        // it. With vh = 20, the value spans cy−10 to cy+10, and the unit's box ends at cy+8,
        // 0.4·vh below centre.
        textAt(p, cx - vm.horizontalAdvance(value), cy - vh / 2, value, vf);
        textAt(p, cx + um.horizontalAdvance(QStringLiteral(" ")), cy + 0.4 * vh - um.height(), unit, uf);
    }
    // Edges and corner pixels are drawn after the text, so they stay on top of it.
    const QColor edge(210, 210, 210);
    line(p, left, top, left + w, top, edge);
    line(p, left, top + 1, left + w, top + 1, grey(252));
    line(p, left, top + h, left + w, top + h, edge);
    line(p, left, top + h - 1, left + w, top + h - 1, grey(236));
    line(p, left, top, left, top + h, edge);
    line(p, left + w, top, left + w, top + h, edge);
    const QColor upper = grey(237), lower = grey(231);
    pixel(p, left, top, upper);
    pixel(p, left + 1, top + 1, edge);
    pixel(p, left + 2, top + 1, upper);
    pixel(p, left + 1, top + 2, upper);
    pixel(p, left + w, top, upper);
    pixel(p, left + w - 1, top + 1, edge);
    pixel(p, left + w - 2, top + 1, upper);
    pixel(p, left + w - 1, top + 2, upper);
    pixel(p, left, top + h, upper);
    pixel(p, left + 1, top + h - 1, edge);
    pixel(p, left + 2, top + h - 1, lower);
    pixel(p, left + 1, top + h - 2, lower);
    pixel(p, left + w, top + h, upper);
    pixel(p, left + w - 1, top + h - 1, edge);
    pixel(p, left + w - 2, top + h - 1, lower);
    pixel(p, left + w - 1, top + h - 2, lower);
}

} // namespace

LargeValuesView::LargeValuesView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole area itself through the frame's fillRect, so Qt need not erase
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LargeValuesView::setTiles(std::vector<LargeValueTile> tiles) {
    // This is the same cap exposureContent applies, so tiles from any source are limited alike.
    if (static_cast<int32_t>(tiles.size()) > kMaxTiles) tiles.resize(kMaxTiles);
    tiles_ = std::move(tiles);
    RedrawLargeValues();
}

void LargeValuesView::RedrawLargeValues() {
    // firstIndex is asked only when there is at least one tile; the repaint is scheduled either
    // way.
    if (TileCount() >= 1) selection_.firstIndex(TileCount());
    update();
}

TileGrid LargeValuesView::currentLayout() const {
    return TileLayout(TileCount(), selection_.SelectedTile);
}

TileSize LargeValuesView::currentTileSize() const {
    return TileRect(width(), height(), currentLayout());
}

void LargeValuesView::LargeValues_Click(int32_t x, int32_t y) {
    const int32_t index = tileAt(x, y, currentLayout(), currentTileSize());
    // The index from tileAt and the tile count go to the selection, which changes the layout
    // computed next.
    selection_.click(index, TileCount());
    RedrawLargeValues();
}

void LargeValuesView::mousePressEvent(QMouseEvent* event) {
    // The floating-point position is rounded to the nearest pixel before hit-testing.
    const QPointF pos = event->position();
    LargeValues_Click(static_cast<int32_t>(std::nearbyint(pos.x())),
                      static_cast<int32_t>(std::nearbyint(pos.y())));
}

void LargeValuesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The frame is drawn even with no tiles, so an empty view still shows its background.
    DrawLargeValuesFrame(p, width(), height());
    const int32_t count = TileCount();
    if (count < 1) return;
    int32_t index = selection_.firstIndex(count);
    const TileGrid grid = currentLayout();
    const TileSize size = currentTileSize();
    for (int32_t r = 0; r < grid.rows; ++r)
        for (int32_t c = 0; c < grid.columns; ++c) {
            // Tiles fill row by row, and drawing stops once the list runs out, so the last row may
            // be partly empty. Column c starts at kTileGap + c·(width + kTileGap).
            if (index >= count) return;
            DrawTile(p, tiles_[static_cast<size_t>(index)], kTileGap + c * (size.width + kTileGap),
                     kTileGap + r * (size.height + kTileGap), size);
            ++index;
        }
}
