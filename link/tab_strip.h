// A tab strip painted by code: equal cells side by side, the current one shaded with a grey
// gradient and outlined, captions in Arial centred in their cells. A press selects the tab under
// the pointer, and Left and Right the tab beside the current one once the strip has the keyboard
// (Tab reaches it); the owner shows its page.
#pragma once

#include <QStringList>
#include <QWidget>

class TabStrip : public QWidget {
    Q_OBJECT
  public:
    explicit TabStrip(QStringList captions, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(captions_.size()); }
    int current() const { return current_; }
    // Makes tab the current one (clamped to the tabs) and repaints.
    void setCurrent(int tab);

    // The tab under x for a strip from left, width wide, of count tabs: the distance from the left
    // edge and the width rounded (halves to even), divided as whole numbers, clamped to the tabs.
    static int tabAt(double x, double left, double width, int count);

  signals:
    void tabPressed(int tab);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QStringList captions_;
    int current_ = 0;
};
