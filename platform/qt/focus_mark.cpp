#include "platform/qt/focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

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
        if (watched == target_) {
            switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
                place();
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
        // A menu or an open drop-down draws its own current item.
        const Qt::WindowType type = w->window()->windowType();
        return type != Qt::Popup && type != Qt::ToolTip;
    }

    void follow(QWidget* now) {
        if (target_) target_->removeEventFilter(this);
        target_ = markable(now) ? now : nullptr;
        if (target_) target_->installEventFilter(this);
        place();
    }

    void place() {
        if (!target_ || !target_->isVisible()) {
            if (ring_) ring_->hide();
            return;
        }
        QWidget* parent = target_->parentWidget();
        if (!ring_)
            ring_ = new FocusRing(parent);
        else if (ring_->parentWidget() != parent)
            ring_->setParent(parent);
        const int k = kFocusMarkWidth;
        ring_->setGeometry(target_->geometry().adjusted(-k, -k, k, k));
        ring_->raise();
        ring_->show();
    }

    QPointer<QWidget> target_;
    QPointer<FocusRing> ring_;
};

} // namespace

QColor focusMarkColour() {
    return kRing;
}

void showFocusMarks() {
    static QPointer<QObject> tracker; // a new application (tests make several) gets its own
    if (qApp == nullptr || tracker) return;
    tracker = new FocusTracker();
}
