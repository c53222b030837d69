// A picture whose pixels in the mask colour are see-through and which answers a click anywhere
// in its rectangle, transparent parts included, with the pointer position. The navigator arrows,
// the status window's marks and the About logo are such pictures.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class TransPicBox : public QWidget {
    Q_OBJECT
  public:
    explicit TransPicBox(QWidget* parent = nullptr);

    // 1 three-dimensional, 0 flat: the look of the border.
    int32_t Appearance() const { return appearance_; }
    void Appearance(int32_t value);
    // 0 transparent, 1 opaque (the host's background fills the rectangle first).
    int32_t BackStyle() const { return backStyle_; }
    void BackStyle(int32_t value);
    // 0 none, 1 a single line around the rectangle.
    int32_t BorderStyle() const { return borderStyle_; }
    void BorderStyle(int32_t value);
    QColor MaskColor() const { return maskColor_; }
    void MaskColor(const QColor& value);
    const QImage& Picture() const { return picture_; }
    // The picture is also its own mask: its pixels in the mask colour are not drawn.
    void Picture(const QImage& value);

    // The saved properties "Appearance", "BackStyle", "BorderStyle", "MaskColor" (an RGB number
    // or a QColor) and "Picture" (a QImage); a missing one takes its default.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // The last pointer position over the control; (0, 0) until the pointer moved over it.
    QPointF lastPosition() const { return last_; }

  signals:
    // A click, with the position the pointer last moved to over the control.
    void PictureClick(double x, double y);
    // A property was written, so the host knows to save it.
    void PropertyChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void updateShown();

    int32_t appearance_ = 1;
    int32_t backStyle_ = 0;
    int32_t borderStyle_ = 0;
    QColor maskColor_{255, 255, 255};
    QImage picture_;
    QImage shown_; // the picture with its mask-colour pixels made transparent
    QPointF last_{0, 0};
    bool pressed_ = false;
};

// The 24-bit RGB number of a colour as the old property store kept it (red in the low byte).
int32_t colorToRgbNumber(const QColor& c);
QColor rgbNumberToColor(int32_t rgb);
