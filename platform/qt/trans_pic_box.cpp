/*
 * Implements a picture control that leaves out the pixels of its mask colour and reports clicks.
 * Setting MaskColor or Picture rebuilds shown_, an ARGB copy with masked pixels zeroed, which
 * paintEvent draws over an optional background fill and under an optional border; the other
 * setters only repaint. Each of the five setters emits PropertyChanged, and ReadProperties goes
 * through them, so loading a bag emits one signal per property. Pointer moves record last_, and a
 * left press followed by a left release inside the rectangle emits PictureClick at last_.
 */
#include "platform/qt/trans_pic_box.h"

#include <QMouseEvent>
#include <QPainter>

TransPicBox::TransPicBox(QWidget* parent) : QWidget(parent) {
    // Positions are remembered on every move, not only while a button is down.
    setMouseTracking(true);
    // A new control draws nothing behind its picture: the host shows through.
    setAutoFillBackground(false);
}

void TransPicBox::Appearance(int32_t value) {
    appearance_ = value;
    update();
    emit PropertyChanged(QStringLiteral("Appearance"));
}

void TransPicBox::BackStyle(int32_t value) {
    backStyle_ = value;
    update();
    emit PropertyChanged(QStringLiteral("BackStyle"));
}

void TransPicBox::BorderStyle(int32_t value) {
    borderStyle_ = value;
    update();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void TransPicBox::MaskColor(const QColor& value) {
    maskColor_ = value;
    updateShown();
    emit PropertyChanged(QStringLiteral("MaskColor"));
}

void TransPicBox::Picture(const QImage& value) {
    picture_ = value;
    updateShown();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void TransPicBox::updateShown() {
    if (picture_.isNull()) {
        shown_ = QImage();
    } else {
        shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
        // Alpha is ignored on both sides: with the white mask, pixel 0xFFFFFFFF matches and
        // becomes 0, fully transparent.
        const QRgb mask = maskColor_.rgb() & 0xFFFFFF;
        for (int y = 0; y < shown_.height(); ++y) {
            // Format_ARGB32 holds each pixel as one 32-bit QRgb, so a scan line can be read as
            // width QRgb values.
            auto* line = reinterpret_cast<QRgb*>(shown_.scanLine(y));
            for (int x = 0; x < shown_.width(); ++x)
                if ((line[x] & 0xFFFFFF) == mask) line[x] = 0;
        }
    }
    update();
}

void TransPicBox::ReadProperties(const QVariantMap& bag) {
    Appearance(bag.value(QStringLiteral("Appearance"), 1).toInt());
    BackStyle(bag.value(QStringLiteral("BackStyle"), 0).toInt());
    BorderStyle(bag.value(QStringLiteral("BorderStyle"), 0).toInt());
    // The default 0xFFFFFF is white in either byte order, the same as maskColor_'s default.
    const QVariant mask = bag.value(QStringLiteral("MaskColor"), 0xFFFFFF);
    // A stored number keeps red in the low byte, so 0x0000FF reads as red, not blue.
    MaskColor(mask.typeId() == QMetaType::QColor ? mask.value<QColor>() : rgbNumberToColor(mask.toInt()));
    Picture(bag.value(QStringLiteral("Picture")).value<QImage>());
}

QVariantMap TransPicBox::WriteProperties() const {
    QVariantMap bag;
    bag.insert(QStringLiteral("Appearance"), appearance_);
    bag.insert(QStringLiteral("BackStyle"), backStyle_);
    bag.insert(QStringLiteral("BorderStyle"), borderStyle_);
    // The mask is always written back as a number, even when it was read as a QColor, so any alpha
    // is dropped.
    bag.insert(QStringLiteral("MaskColor"), colorToRgbNumber(maskColor_));
    bag.insert(QStringLiteral("Picture"), picture_);
    return bag;
}

void TransPicBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backStyle_ == 1) p.fillRect(rect(), palette().window());
    if (!shown_.isNull()) p.drawImage(QPoint(0, 0), shown_);
    if (borderStyle_ == 1) {
        // Appearance 1 draws the border in the palette's dark shade; any other value uses the text
        // colour.
        p.setPen(appearance_ == 1 ? palette().dark().color() : palette().windowText().color());
        // Shrinking by one pixel keeps the right and bottom lines inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TransPicBox::mouseMoveEvent(QMouseEvent* e) {
    last_ = e->position();
    QWidget::mouseMoveEvent(e);
}

void TransPicBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    QWidget::mousePressEvent(e);
}

void TransPicBox::mouseReleaseEvent(QMouseEvent* e) {
    // A click: pressed and released over the control, wherever the pixel is see-through.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    // The position sent is the latest move, not the release point; without any move over the
    // control it is (0, 0).
    if (click) emit PictureClick(last_.x(), last_.y());
    QWidget::mouseReleaseEvent(e);
}

int32_t colorToRgbNumber(const QColor& c) {
    // Example: red 255, green 128, blue 0 gives 0x0080FF.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor rgbNumberToColor(int32_t rgb) {
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
