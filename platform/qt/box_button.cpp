/*
 * Draws a push-button picture into a BoxButton's kept image and turns mouse and keyboard input on
 * the box into its clicked signal. DrawBoxButton paints at the box's current width and height, so
 * it has to be called again after the box is resized. drawButtonImage paints in three passes: the
 * gradient, line by line; then the four corner pixels; then the centred caption. paintEvent only
 * copies the kept image.
 */
#include "platform/qt/box_button.h"

#include "platform/qt/program_fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}
const QColor kCorner(60, 60, 60);
const QColor kCaption(240, 240, 240);
} // namespace

// Worked numbers: for H=10 and y=5, the plain button gives 140-11=129 for each channel. The
// default button gives {129, 164, 170}, because 163.5 rounds to the even 164.
Rgb buttonLineColor(int y, int H, bool isDefault) {
    // A height of zero or less is treated as 1, so the division below never divides by zero.
    if (H <= 0) H = 1;
    if (isDefault)
        return {roundEven(140 - y * 22.0 / H), roundEven(180 - y * 33.0 / H), roundEven(187 - y * 34.0 / H)};
    const int v = roundEven(140 - y * 22.0 / H);
    return {v, v, v};
}

void drawButtonImage(QImage& image, int w, int h, const QString& caption, int16_t size, bool isDefault) {
    if (w <= 0 || h <= 0) return;
    // The image is reallocated only when the size changes. Otherwise the gradient loop paints over
    // every line of the old drawing.
    if (image.size() != QSize(w, h)) image = QImage(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    for (int y = 0; y < h; ++y) {
        const Rgb c = buttonLineColor(y, h, isDefault);
        p.setPen(QColor(c.r, c.g, c.b));
        p.drawLine(0, y, w, y);
    }
    // The painter is closed before pixels are set directly on the image, then opened again for the
    // caption.
    p.end();
    image.setPixelColor(0, 0, kCorner);
    image.setPixelColor(w - 1, 0, kCorner);
    image.setPixelColor(0, h - 1, kCorner);
    image.setPixelColor(w - 1, h - 1, kCorner);

    p.begin(&image);
    const QFont font = platform::sansFont(size);
    p.setFont(font);
    p.setPen(kCaption);
    const QFontMetrics fm(font);
    const double x = w * 0.5 - fm.horizontalAdvance(caption) * 0.5;
    // This is the top of the text box. The baseline is one ascent lower, so h=24, height 16 and
    // ascent 13 put the baseline at 17.
    const double y = h * 0.5 - fm.height() * 0.5;
    p.drawText(QPointF(x, y + fm.ascent()), caption);
}

void DrawBoxButton(BoxButton* box, const QString& caption, int16_t size, bool isDefault) {
    drawButtonImage(box->picture(), box->width(), box->height(), caption, size, isDefault);
    box->update();
}

BoxButton::BoxButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

void BoxButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

void BoxButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void BoxButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = pressed_;
    pressed_ = false;
    // A click needs the left-button press to have started on the box and the release to land
    // inside it. pressed_ is cleared on every release.
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void BoxButton::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is ignored, so keypad Enter counts as a plain key.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain) break;
        if (!e->isAutoRepeat()) emit clicked(); // a key held down presses once
        e->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}
