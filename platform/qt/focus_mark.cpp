#include "platform/qt/focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Amber: far from the greys and the blue-grey of the default button, bright on the dark ground.
const QColor kRing(255, 190, 40);

class FocusRing : public QWidget {
  public:
    explicit FocusRing(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int k = kFocusMarkWidth, w = width(), h = height();
        p.fillRect(0, 0, w, k, kRing);
        p.fillRect(0, h - k, w, k, kRing);
        p.fillRect(0, k, k, h - 2 * k, kRing);
        p.fillRect(w - k, k, k, h - 2 * k, kRing);
    }
};

// One ring for the program: it goes where the focus goes. Lives as long as the application.
class FocusTracker : public QObject {
  public:
    FocusTracker() : QObject(qApp) {
        setObjectName(QStringLiteral("focusMarks"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        follow(QApplication::focusWidget());
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (std::find(watched_.begin(), watched_.end(), watched) != watched_.end()) {
            switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            case QEvent::ParentChange:
                follow(target_); // held elsewhere now
                break;
            default:
                break;
            }
        }
        return false;
    }

  private:
    static bool markable(const QWidget* w) {
        if (w == nullptr || w->isWindow() || w->parentWidget() == nullptr) return false;
        // A menu, an open drop-down and the menu bar draw their own current item.
        if (qobject_cast<const QMenuBar*>(w)) return false;
        const Qt::WindowType type = w->window()->windowType();
        return type != Qt::Popup && type != Qt::ToolTip;
    }

    void follow(QWidget* now) {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
        watched_.clear();
        target_ = markable(now) ? now : nullptr;
        // The control and what holds it: a holder that moves or hides takes the control along.
        for (QWidget* w = target_; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
            w->installEventFilter(this);
            watched_.emplace_back(w);
        }
        place();
    }

    void place() {
        if (!target_ || !target_->isVisible()) {
            if (ring_) ring_->hide();
            return;
        }
        // The ring goes into the nearest holder with room for all of it: in the holder of a
        // control flush with its edges (a message box's buttons in their row) it would be cut.
        const int k = kFocusMarkWidth;
        QRect at = target_->geometry().adjusted(-k, -k, k, k);
        QWidget* holder = target_->parentWidget();
        while (!holder->isWindow() && !holder->rect().contains(at)) {
            at.translate(holder->pos());
            holder = holder->parentWidget();
        }
        if (!ring_)
            ring_ = new FocusRing(holder);
        else if (ring_->parentWidget() != holder)
            ring_->setParent(holder);
        ring_->setGeometry(at);
        ring_->raise();
        ring_->show();
    }

    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> watched_;
    QPointer<FocusRing> ring_;
};

// The menu bar has the focus only while the keyboard is in it; its current title then shows
// as the title of an open menu does.
class MenuBarKeyboardTitle : public QProxyStyle {
  public:
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (ce != CE_MenuBarItem || item == nullptr || w == nullptr || !w->hasFocus() ||
            !(opt->state & State_Selected)) {
            QProxyStyle::drawControl(ce, opt, p, w);
            return;
        }
        QStyleOptionMenuItem current = *item;
        current.state |= State_Sunken;
        QProxyStyle::drawControl(ce, &current, p, w);
    }
};

} // namespace

void markMenuBarKeyboard(QMenuBar* bar) {
    static QPointer<QStyle> style;
    if (!style) style = new MenuBarKeyboardTitle();
    bar->setStyle(style);
}

QColor focusMarkColour() {
    return kRing;
}

void showFocusMarks() {
    static QPointer<QObject> tracker; // a new application (tests make several) gets its own
    if (qApp == nullptr || tracker) return;
    tracker = new FocusTracker();
}
