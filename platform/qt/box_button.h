// Buttons of the program are boxes painted as push buttons: a vertical gradient, darkened corner
// points and a centred caption. A click on the box is the button's click.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Colour of line y (0-based) of a box H lines high.
Rgb buttonLineColor(int y, int H, bool isDefault);

// A box that keeps what was drawn into it and shows it on every repaint. Tab reaches it (a click
// leaves the focus where it was, as the boxes always have); Space, Return and Enter press it.
class BoxButton : public QWidget {
    Q_OBJECT
  public:
    explicit BoxButton(QWidget* parent = nullptr);
    // The kept drawing; sized to the box when drawn.
    const QImage& picture() const { return picture_; }
    QImage& picture() { return picture_; }
    // Presses the button as a click on it does.
    void click() { emit clicked(); }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void mouseReleaseEvent(class QMouseEvent* e) override;
    void keyPressEvent(class QKeyEvent* e) override;

  private:
    QImage picture_;
    bool pressed_ = false;
};

// Paints box as a button with caption in Arial of the given point size.
void DrawBoxButton(BoxButton* box, const QString& caption, int16_t size, bool isDefault);
// The same drawing into an image of w x h pixels (the box's own scale).
void drawButtonImage(QImage& image, int w, int h, const QString& caption, int16_t size, bool isDefault);
