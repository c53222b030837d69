/*
 * Builds the navigator's widgets and turns their events into a new exposure selection. create
 * makes a pair of pictures per arrow (index 0 active, index 1 greyed), the number box and three
 * status labels. ExposureNavigator watches them with its own event filter and hands clicks, Enter,
 * focus loss and "+"/"-" keys to the navigation functions. select then stores the result in the
 * log, shows that exposure and refreshes the labels. The log is fetched through log_ at each use
 * rather than kept.
 */
#include "app/navigator.h"

#include "app/exposure_display.h"
#include "app/navigation.h"
#include "app/status_panels.h"
#include "model/data.h"
#include "platform/qt/qt_prompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Two white symbols on dark grey: a bar with an arrow head (jump to the end) in the outer half
// and a single arrow head (one step) in the inner half; grey symbols when inactive.
QPixmap arrowPixmap(bool forward, bool active) {
    // 50 by 25 pixels; every symbol is centred on y 12.5 and is 12 pixels tall.
    QPixmap pm(50, 25);
    pm.fill(QColor(80, 80, 80));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? QColor(Qt::white) : QColor(130, 130, 130));
    // A head is a triangle with its tip at tipX and its base 8 pixels behind it, pointing left
    // when left is set.
    auto head = [&](double tipX, bool left) {
        const double back = left ? tipX + 8 : tipX - 8;
        p.drawPolygon(QPolygonF{QPointF(tipX, 12.5), QPointF(back, 6.5), QPointF(back, 18.5)});
    };
    if (!forward) {
        p.drawRect(QRectF(7, 6.5, 2, 12));
        head(10, true);
        head(33, true);
    } else {
        head(17, false);
        head(40, false);
        p.drawRect(QRectF(41, 6.5, 2, 12));
    }
    return pm;
}

// Hands the keys typed anywhere in one window to the navigator before the focused control sees them.
class KeyPreview : public QObject {
  public:
    // Parented to the navigator, so it is deleted with it; window_ is a QPointer, so once the
    // window is gone every key passes through.
    KeyPreview(ExposureNavigator& nav, QWidget* window) : QObject(&nav), nav_(nav), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys for objects outside the watched window, or for non-widgets, go on untouched.
        if (!widget || !window_ || widget->window() != window_) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only a one-character key text becomes a code; anything else gives 0, which Form_KeyPress
        // passes on.
        int32_t key = text.size() == 1 ? text.at(0).unicode() : 0;
        // True swallows "+" and "-" before the focused control, so even the number box never
        // receives them.
        return nav_.Form_KeyPress(key);
    }

  private:
    ExposureNavigator& nav_;
    QPointer<QWidget> window_;
};

} // namespace

NavigatorWidgets NavigatorWidgets::create(QWidget* parent) {
    NavigatorWidgets w;
    // Index 0 holds the white symbols and index 1 the grey ones; UpdateExposureStatus shows
    // exactly one of each pair.
    for (int i = 0; i < 2; ++i) {
        w.imgBack[i] = new QLabel(parent);
        w.imgBack[i]->setPixmap(arrowPixmap(false, i == 0));
        w.imgForward[i] = new QLabel(parent);
        w.imgForward[i]->setPixmap(arrowPixmap(true, i == 0));
        for (QLabel* l : {w.imgBack[i], w.imgForward[i]})
            l->resize(50, 25);
    }
    w.txtExposure = new QLineEdit(parent);
    w.txtExposure->setAlignment(Qt::AlignCenter);
    for (auto& p : w.panels)
        p = new QLabel(parent);
    return w;
}

ExposureNavigator::ExposureNavigator(LogSource log, ExposureDisplay& display, NavigatorWidgets widgets,
                                     QObject* parent)
    : QObject(parent), log_(std::move(log)), display_(display), w_(widgets) {
    // The hook captures this, so it lets the display refresh the labels only while the navigator
    // lives.
    display_.UpdateExposureStatus = [this] { UpdateExposureStatus(); };
    // Missing widgets are skipped, so a partial set of widgets still works.
    for (auto* l : {w_.imgBack[0], w_.imgBack[1], w_.imgForward[0], w_.imgForward[1]})
        if (l) l->installEventFilter(this);
    if (w_.txtExposure) w_.txtExposure->installEventFilter(this);
}

void ExposureNavigator::installKeyPreview(QWidget* window) {
    // Deleting the previous filter also takes it off the application, so only one preview is
    // active.
    delete keyPreview_;
    keyPreview_ = new KeyPreview(*this, window);
    qApp->installEventFilter(keyPreview_);
}

bool ExposureNavigator::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        // All four pictures report presses, but the click handlers act on index 0 only, so the
        // grey pictures ignore them.
        const double x = static_cast<QMouseEvent*>(event)->position().x();
        for (int32_t i = 0; i < 2; ++i) {
            if (watched == w_.imgBack[static_cast<size_t>(i)]) imgBack_PictureClick(i, x);
            if (watched == w_.imgForward[static_cast<size_t>(i)]) imgForward_PictureClick(i, x);
        }
    }
    if (watched == w_.txtExposure) {
        if (type == QEvent::MouseButtonRelease) txtExposure_Click();
        if (type == QEvent::FocusOut) txtExposure_LostFocus();
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter is consumed once it is handled, so the line edit does not also process it.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && txtExposure_KeyPress(13)) return true;
        }
    }
    // Every other event carries on normally; only a handled Enter is stopped here.
    return QObject::eventFilter(watched, event);
}

void ExposureNavigator::UpdateExposureStatus() {
    const ExposureStatus s = exposureStatus(log_());
    // Labels 0, 1 and 2 take panel2, panel3 and panel4 in that order.
    for (int i = 0; i < 3; ++i)
        if (w_.panels[static_cast<size_t>(i)])
            w_.panels[static_cast<size_t>(i)]->setText(platform::toQt(i == 0   ? s.panel2
                                                                      : i == 1 ? s.panel3
                                                                               : s.panel4));
    if (w_.txtExposure) w_.txtExposure->setText(platform::toQt(s.numberBox));
    // Each arrow shows its white picture when that direction can move and its grey one otherwise.
    for (auto [arrow, active] :
         {std::pair{&w_.imgBack, s.backActive}, std::pair{&w_.imgForward, s.forwardActive}}) {
        if ((*arrow)[0]) (*arrow)[0]->setVisible(active);
        if ((*arrow)[1]) (*arrow)[1]->setVisible(!active);
    }
}

void ExposureNavigator::select(int32_t n) {
    clsData& data = log_();
    // An unchanged selection redraws nothing and leaves the number box as it is.
    if (n == data.ExpSelected()) return;
    data.ExpSelected(n);
    display_.ShowExposure(n);
    UpdateExposureStatus();
}

void ExposureNavigator::GoToTypedExposure() {
    clsData& data = log_();
    const std::string typed = w_.txtExposure ? platform::fromQt(w_.txtExposure->text()) : std::string();
    // Unusable text keeps the selection, and the box is then rewritten: "abc" typed while on 3 of
    // 12 goes back to the text for 3 of 12.
    select(typedExposure(typed, data.ExpSelected(), data.ExpCount()));
    if (w_.txtExposure)
        w_.txtExposure->setText(platform::toQt(numberBoxText(data.ExpSelected(), data.ExpCount())));
}

void ExposureNavigator::txtExposure_Click() {
    if (w_.txtExposure) w_.txtExposure->selectAll();
}

bool ExposureNavigator::txtExposure_KeyPress(int32_t KeyAscii) {
    if (KeyAscii != 13) return false;
    GoToTypedExposure();
    // Selecting everything lets the next typed number replace the old one.
    if (w_.txtExposure) w_.txtExposure->selectAll();
    return true;
}

void ExposureNavigator::txtExposure_LostFocus() {
    // With no exposures there is no number to restore, so the box is emptied.
    if (log_().ExpCount() <= 0) {
        if (w_.txtExposure) w_.txtExposure->clear();
        return;
    }
    GoToTypedExposure();
}

// Both arrows are measured by their active picture, with 50, the picture's drawn width, when it is
// missing.
double ExposureNavigator::arrowWidth(int32_t which) const {
    const QLabel* l = which == 0 ? w_.imgBack[0] : w_.imgForward[0];
    return l ? l->width() : 50;
}

void ExposureNavigator::imgBack_PictureClick(int32_t Index, double x) {
    // Index 1 is the greyed picture: clicking it does nothing.
    if (Index != 0) return;
    const clsData& data = log_();
    select(backArrowTarget(data.ExpSelected(), data.ExpCount(), x, arrowWidth(0)));
}

void ExposureNavigator::imgForward_PictureClick(int32_t Index, double x) {
    if (Index != 0) return;
    const clsData& data = log_();
    select(forwardArrowTarget(data.ExpSelected(), data.ExpCount(), x, arrowWidth(1)));
}

bool ExposureNavigator::Form_KeyPress(int32_t& KeyAscii) {
    // Only "+" and "-" are handled; for any other key false lets it reach the focused control.
    if (KeyAscii != 43 && KeyAscii != 45) return false;
    const clsData& data = log_();
    select(keyTarget(KeyAscii, data.ExpSelected(), data.ExpCount()));
    // The key is reset to 0 once used, and true tells the key preview to swallow it.
    KeyAscii = 0;
    return true;
}
