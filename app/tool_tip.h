// Explanatory tips over parts of a window: a tip with a title (and an optional icon) and a text,
// shown after a delay while the pointer rests over a tool and hidden after a while. A tool is a
// whole widget or a rectangle inside one. Standard tips are plain boxes; balloon tips are rounded
// with a stem pointing at the pointer. Colours are RGB numbers (red in the low byte).
#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// The window that shows one tip.
class TipWindow : public QWidget {
    Q_OBJECT
  public:
    TipWindow();

    struct Content {
        QString title;
        int32_t icon = 0; // 0 none, 1 information, 2 warning, 3 error
        QString text;
        QColor text_colour{Qt::black};
        QColor background{255, 255, 238};
        int32_t maxWidth = 450;
        bool balloon = false;
    };
    void setContent(const Content& c);
    const Content& content() const { return c_; }
    // Shows the tip with its stem (or its top-left corner) at point, in global pixels; centred
    // horizontally on point when centre is set.
    void showAt(QPoint point, bool centre);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRect bodyRect() const;
    // The outline: a rectangle, or a rounded balloon with its stem at the top left.
    QPainterPath shape() const;
    Content c_;
    QRect textRect_, titleRect_;
};

class clsToolTip : public QObject {
    Q_OBJECT
  public:
    // Standard tips, width 450, background RGB(255, 255, 238), black text, 500 ms delay, shown 2000 ms.
    clsToolTip();
    ~clsToolTip() override;

    int32_t TxtColor() const { return txtColor_; }
    void TxtColor(int32_t colour) { txtColor_ = colour; }
    int32_t BkColor() const { return bkColor_; }
    void BkColor(int32_t colour) { bkColor_ = colour; }
    int32_t VisibleTime() const { return visibleTime_; }
    void VisibleTime(int32_t ms) { visibleTime_ = ms; }
    int32_t DelayTime() const { return delayTime_; }
    void DelayTime(int32_t ms) { delayTime_ = ms; }
    int32_t TipWidth() const { return tipWidth_; }
    void TipWidth(int32_t pixels) { tipWidth_ = pixels; }
    // 1 standard, 2 balloon; other values leave the look as it was.
    int32_t Style() const { return style_; }
    void Style(int32_t value);

    void AddTitle(const std::string& sTipTitle, int32_t dwIconId = 0);
    // A tool for the whole widget.
    void SetToolTipObj(QWidget* objHwnd, const std::string& sTipText, bool bCenter = false);
    // A tool for the rectangle (pixels of objHwnd) with id nItem.
    void SetToolTipItem(QWidget* objHwnd, int32_t nItem, int32_t lft, int32_t tp, int32_t rght, int32_t btm,
                        const std::string& sTipText, bool bCenter = false);
    // Removes the tool nItem of objHwnd, or its whole-widget tool when nItem is negative.
    void DelToolTip(QWidget* objHwnd, int32_t nItem = -1);
    // Gives the tool nItem of objHwnd a new rectangle.
    void AjustItemRect(QWidget* objHwnd, int32_t nItem, int32_t lft, int32_t tp, int32_t rght, int32_t btm);

    // What is registered and shown, for the window's own checks and for tests.
    struct Tool {
        QPointer<QWidget> owner;
        bool whole = false; // the whole widget, else the rectangle
        int32_t id = 0;
        QRect rect;
        QString text;
        bool centre = false;
    };
    const std::list<Tool>& tools() const { return tools_; }
    bool balloon() const;
    TipWindow* window() { return tip_.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    const Tool* toolAt(QWidget* owner, QPoint pos) const;
    void pointerAt(QWidget* owner, QPoint pos);
    void showTip();
    void hideTip();
    void watch(QWidget* owner);

    std::unique_ptr<TipWindow> tip_;
    int32_t txtColor_ = 0, bkColor_ = 0, visibleTime_ = 0, delayTime_ = 0, tipWidth_ = 0, style_ = 1;
    bool balloonStyle_ = false;
    QString title_;
    int32_t titleIcon_ = 0;
    std::list<Tool> tools_; // a list: the current tool is kept by address
    QTimer delay_, visible_;
    // The tool under the pointer and where the pointer is, in global pixels.
    const Tool* current_ = nullptr;
    QPoint pointer_;
};
