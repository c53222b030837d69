/*
 * Paints the tab captions in equal cells and turns mouse presses and the Left and Right keys into
 * tabPressed signals. The strip never moves its own highlight on input: the owner answers the
 * signal by calling setCurrent, which clamps the index and repaints. Painting and hit testing both
 * divide the width by the tab count as whole numbers, so their cells line up.
 */
#include "link/tab_strip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
const QColor kStrip(60, 60, 60);
const QColor kOutline(150, 150, 150);
const QColor kCurrentCaption(245, 245, 245);
const QColor kOtherCaption(150, 150, 150);
} // namespace

TabStrip::TabStrip(QStringList captions, QWidget* parent) : QWidget(parent), captions_(std::move(captions)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    setFocusPolicy(Qt::TabFocus);
}

void TabStrip::setCurrent(int tab) {
    // With no tabs the upper bound is max(-1, 0) = 0, so current_ becomes 0 rather than an
    // inverted clamp range.
    current_ = std::clamp(tab, 0, std::max(count() - 1, 0));
    update();
}

// Example: x 100.4, left 0, width 301, two tabs gives offset 100 and cell 150, so 100 / 150 = tab
// 0; x -200 gives -200 / 150 = -1, which is clamped to tab 0.
int TabStrip::tabAt(double x, double left, double width, int count) {
    if (count < 1) return 0;
    const auto offset = static_cast<long long>(std::nearbyint(x - left));
    const long long cell = static_cast<long long>(std::nearbyint(width)) / count;
    // A strip narrower than its tab count has zero-width cells; tab 0 is returned instead of
    // dividing by zero.
    if (cell <= 0) return 0;
    return static_cast<int>(std::clamp<long long>(offset / cell, 0, count - 1));
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kStrip);
    if (count() == 0) return;
    // Any remainder of the integer division is left as bare strip colour at the right edge.
    const int cell = width() / count();
    const int h = height();
    const QRect cur(current_ * cell, 0, cell, h);
    // Each pixel row of the current cell is one grey step darker, from 100 at the top down to
    // black from row 100 on.
    for (int i = 0; i < h; ++i) {
        const int v = std::max(100 - i, 0);
        p.setPen(QColor(v, v, v));
        p.drawLine(cur.left(), i, cur.right(), i);
    }
    p.setPen(kOutline);
    p.drawRect(cur.adjusted(0, 0, -1, -1));
    for (int t = 0; t < count(); ++t) {
        p.setPen(t == current_ ? kCurrentCaption : kOtherCaption);
        p.drawText(QRect(t * cell, 0, cell, h), Qt::AlignCenter, captions_[t]);
    }
}

void TabStrip::mousePressEvent(QMouseEvent* e) {
    emit tabPressed(tabAt(e->position().x(), 0, width(), count()));
}

void TabStrip::keyPressEvent(QKeyEvent* e) {
    // Only an unmodified Left or Right arrow is handled (the keypad flag is ignored); every other
    // key goes to QWidget. Moving past either end emits nothing, but the key is still accepted.
    const int step = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::keyPressEvent(e);
    const int tab = current_ + step;
    if (tab >= 0 && tab < count()) emit tabPressed(tab);
    e->accept();
}
