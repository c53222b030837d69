#include "link/status_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace statuswindow {

namespace {

QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(PictureMask);
    return img;
}

} // namespace

QImage dotPicture(bool error) {
    QImage img = blank(15, 15);
    QPainter p(&img);
    // No antialiasing: a blended edge would not match the mask colour and show as a fringe.
    p.setPen(Qt::NoPen);
    p.setBrush(error ? QColor(255, 69, 0) : QColor(0, 200, 0));
    p.drawEllipse(1, 1, 13, 13);
    p.setBrush(error ? QColor(255, 150, 110) : QColor(140, 255, 140));
    p.drawEllipse(4, 3, 4, 4);
    return img;
}

QImage arrowPicture(bool redo, bool possible) {
    QImage img = blank(16, 16);
    QPainter p(&img);
    const QColor c = possible ? QColor(255, 255, 255) : QColor(120, 120, 120);
    // A curved arrow: an arc with its head at the start side.
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(6, 2, 13, 3, 13, 9);
    arc.lineTo(13, 12);
    QPen pen(c, 2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPolygon head({QPoint(0, 7), QPoint(7, 3), QPoint(7, 11)});
    p.drawPolygon(head);
    p.end();
    return redo ? img.mirrored(true, false) : img;
}

std::vector<QImage> stripPictures() {
    // Eight cells of 4 px with 1 px gaps inside a 45 x 11 frame; a run of three lit cells moves
    // from the left end to the right end (6 pictures) and back (5 pictures).
    constexpr int cells = 8, run = 3, cellW = 4, left = 3;
    std::vector<int> starts;
    for (int s = 0; s <= cells - run; ++s)
        starts.push_back(s);
    for (int s = cells - run - 1; s >= 0; --s)
        starts.push_back(s);
    const auto draw = [](int start) {
        QImage img(45, 11, QImage::Format_RGB32);
        img.fill(QColor(60, 60, 60));
        QPainter p(&img);
        p.setPen(QColor(110, 110, 110));
        p.setBrush(QColor(35, 35, 35));
        p.drawRect(0, 0, 44, 10);
        p.setPen(Qt::NoPen);
        for (int c = 0; c < cells; ++c) {
            const bool lit = start >= 0 && c >= start && c < start + run;
            p.setBrush(lit ? QColor(0, 220, 0) : QColor(50, 50, 50));
            p.drawRect(left + c * (cellW + 1), 3, cellW, 5);
        }
        return img;
    };
    std::vector<QImage> out{draw(-1)};
    for (int s : starts)
        out.push_back(draw(s));
    out.push_back(draw(-1));
    return out;
}

} // namespace statuswindow
