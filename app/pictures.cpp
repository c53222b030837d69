/*
 * Draws the connection dot and the navigator arrows into new pixmaps at run time, each filled with
 * one shared dark-grey background and painted antialiased without an outline.
 */
#include "app/pictures.h"

#include <QPainter>
#include <QPolygonF>

namespace {
const QColor kBackground(60, 60, 60);
}

QPixmap connectionPicture(bool on) {
    QPixmap pm(16, 16);
    pm.fill(kBackground);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(40, 200, 70) : QColor(240, 80, 30));
    p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    return pm;
}

QPixmap arrowPicture(bool forward, bool active) {
    QPixmap pm(50, 25);
    pm.fill(kBackground);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? QColor(140, 180, 187) : QColor(110, 110, 110));
    QPolygonF tri;
    // Both triangles are centred on the 25-pixel height, and the back one mirrors the forward one
    // about x 25 (15 becomes 35, 37 becomes 13).
    if (forward)
        tri << QPointF(15, 4) << QPointF(37, 12.5) << QPointF(15, 21);
    else
        tri << QPointF(35, 4) << QPointF(13, 12.5) << QPointF(35, 21);
    p.drawPolygon(tri);
    return pm;
}
