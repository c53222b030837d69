/*
 * Gives dialogs their dark palette and redraws check boxes and option buttons readably.
 * ReadableIndicators is a proxy style that repaints only these two indicators; every other
 * primitive goes to the base style. All buttons share one instance of it through
 * readableIndicators. applyDialogLook sets the palette and installs an IndicatorLook filter, owned
 * by the dialog. That filter hands the shared style to each check box and option button it finds,
 * and marks each button so it is styled only once.
 */
#include "platform/qt/dialog_look.h"

#include "platform/qt/focus_mark.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace {

// The style's own indicators are grey on grey here, ticked and unticked alike: these are drawn
// as a white box with a black tick (a white circle with a black dot), dimmed when disabled.
class ReadableIndicators : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        if (pe != PE_IndicatorCheckBox && pe != PE_IndicatorRadioButton)
            return QProxyStyle::drawPrimitive(pe, opt, p, w);
        const bool enabled = opt->state & State_Enabled;
        const bool pressed = opt->state & State_Sunken;
        const QColor box = !enabled  ? QColor(150, 150, 150)
                           : pressed ? QColor(215, 215, 215)
                                     : QColor(250, 250, 250);
        const QColor mark = enabled ? QColor(10, 10, 10) : QColor(70, 70, 70);
        const QColor border(25, 25, 25);
        // The rectangle is inset by half a pixel, so the 1-pixel antialiased border falls on pixel
        // centres.
        const QRectF r = QRectF(opt->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(border, 1));
        p->setBrush(box);
        if (pe == PE_IndicatorRadioButton) {
            p->drawEllipse(r);
            if (opt->state & State_On) {
                p->setPen(Qt::NoPen);
                p->setBrush(mark);
                // The dot is inset by a quarter of the width on each side, giving half the
                // diameter: a 12-pixel circle gets d=3 and a 6-pixel dot.
                const double d = r.width() * 0.25;
                p->drawEllipse(r.adjusted(d, d, -d, -d));
            }
        } else {
            p->drawRect(r);
            const double w = r.width(), h = r.height();
            if (opt->state & State_On) {
                QPainterPath tick;
                tick.moveTo(r.left() + 0.2 * w, r.top() + 0.52 * h);
                tick.lineTo(r.left() + 0.42 * w, r.top() + 0.74 * h);
                tick.lineTo(r.left() + 0.8 * w, r.top() + 0.26 * h);
                // The tick is at least 2 pixels wide, and thicker on larger boxes: w=18 gives 3.
                p->setPen(QPen(mark, std::max(2.0, w / 6.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p->setBrush(Qt::NoBrush);
                p->drawPath(tick);
            } else if (opt->state & State_NoChange) { // greyed: neither ticked nor not
                // The dash is centred, spans half the width and is 2 pixels high.
                p->fillRect(QRectF(r.left() + 0.25 * w, r.center().y() - 1, 0.5 * w, 2), mark);
            }
        }
        p->restore();
    }
};

QStyle* readableIndicators() {
    // The QPointer lets a new instance be made if the old one was deleted.
    static QPointer<QStyle> style;
    if (!style) style = new ReadableIndicators();
    return style;
}

// Gives the dialog's check boxes and option buttons their look once they are all made: when the
// dialog is first polished (shown or drawn), and again for any made later.
class IndicatorLook : public QObject {
    // This property marks buttons that already have the style, so later Polish or Show events do
    // not call setStyle on them again.
    static constexpr const char* kStyled = "readableIndicator";

  public:
    explicit IndicatorLook(QWidget* dialog) : QObject(dialog) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Buttons added after the first polish are picked up at the next Show. findChildren also
        // searches nested containers.
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show) {
            auto* dialog = static_cast<QWidget*>(watched);
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) continue;
                if (b->property(kStyled).toBool()) continue;
                b->setStyle(readableIndicators());
                b->setProperty(kStyled, true);
            }
        }
        // The filter never consumes an event.
        return false;
    }
};

} // namespace

void applyDialogLook(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(60, 60, 60));
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::Button, QColor(128, 128, 128));
    pal.setColor(QPalette::Base, QColor(128, 128, 128));
    // Disabled text in every role uses grey 150, the same as a disabled indicator box.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    w->setPalette(pal);
    // Without this the Window colour would not be painted behind w.
    w->setAutoFillBackground(true);
    w->installEventFilter(new IndicatorLook(w));
    showFocusMarks();
}

QLabel* skinLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment alignment,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    label->setFont(font);
    // The label's own palette makes it white whatever palette its parent has.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}
