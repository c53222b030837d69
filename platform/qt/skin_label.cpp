#include "platform/qt/skin_label.h"

#include <QPalette>
#include <vector>

namespace {

// Frame and caption of a fixed dialog of the old look: 3 pixels of border on every side and a
// caption bar of 22 pixels.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 28;

} // namespace

int twipsToPx(int32_t twips) {
    return (twips + 7) / 15;
}

SkinLabel::SkinLabel(QWidget* parent) : QLabel(parent) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setAutoFillBackground(false);
}

int32_t skinAlignment(Qt::Alignment a) {
    if (a & Qt::AlignRight) return 3;
    if (a & Qt::AlignHCenter) return 2;
    return 1;
}

int32_t SkinLabel::Alignment() const {
    return skinAlignment(alignment());
}

void SkinLabel::Alignment(int32_t value) {
    Qt::Alignment h = Qt::AlignLeft;
    if (value == 2) h = Qt::AlignHCenter;
    if (value == 3) h = Qt::AlignRight;
    setAlignment(h | (alignment() & Qt::AlignVertical_Mask));
}

void SkinLabels(QWidget* form) {
    if (form == nullptr) return;
    // Collected first: the labels added below are not visited.
    std::vector<QLabel*> plain;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->metaObject() == &QLabel::staticMetaObject) plain.push_back(l);
    for (QLabel* l : plain) {
        auto* sc = new SkinLabel(form);
        sc->setObjectName(QStringLiteral("sc_") + l->objectName());
        // A label inside a frame keeps its place on the form.
        const QPoint at = l->parentWidget() == form ? l->pos() : l->parentWidget()->mapTo(form, l->pos());
        sc->setGeometry(QRect(at, l->size()));
        sc->setText(l->text());
        sc->setFont(l->font());
        sc->setWordWrap(l->wordWrap());
        sc->setAlignment(l->alignment());
        sc->show();
        l->hide();
    }
}

QFont dialogFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return font;
}

void setDialogSizeTwips(QWidget* dialog, int32_t width, int32_t height) {
    dialog->setFixedSize(twipsToPx(width) - kFrameWidth, twipsToPx(height) - kFrameHeight);
}

void placeTwips(QWidget* w, int32_t left, int32_t top, int32_t width, int32_t height) {
    w->setGeometry(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}
