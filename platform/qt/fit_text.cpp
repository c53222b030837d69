#include "platform/qt/fit_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace {

// The pixels box has for its text before it scrolls.
int textRoom(const QLineEdit* box) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
    const QMargins m = box->textMargins();
    constexpr int kHorizontalMargin = 2; // the line edit's own, each side
    return contents.width() - m.left() - m.right() - 2 * kHorizontalMargin;
}

// Width the line edit needs for text: its advance, the cursor's pixel and the bearings that
// overhang the ends, as the box itself reckons before it scrolls.
double neededWidth(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    return fm.horizontalAdvance(text) + 1 + std::max(0.0, -fm.minLeftBearing()) +
           std::max(0.0, -fm.minRightBearing());
}

class TextFitter : public QObject {
  public:
    TextFitter(QLineEdit* box, double minPoints) : QObject(box), box_(box), min_(minPoints) {
        base_ = box->font().pointSizeF();
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this] { fit(); });
        fit();
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) fit();
        // A font given from outside (the window's own) becomes the size to start from.
        if (e->type() == QEvent::FontChange && !fitting_) {
            base_ = box_->font().pointSizeF();
            fit();
        }
        return false;
    }

  private:
    void fit() {
        fitting_ = true;
        QFont font = box_->font();
        const int room = textRoom(box_);
        double size = base_;
        font.setPointSizeF(size);
        while (size - 0.25 >= min_ && neededWidth(font, box_->text()) > room) {
            size -= 0.25;
            font.setPointSizeF(size);
        }
        if (font != box_->font()) box_->setFont(font);
        fitting_ = false;
    }

    QLineEdit* box_;
    double min_;
    double base_ = 0;
    bool fitting_ = false;
};

} // namespace

void keepTextWhole(QLineEdit* box, double minPoints) {
    new TextFitter(box, minPoints);
}
