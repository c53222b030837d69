#include "app/port_list_box.h"

#include "app/port_list.h"
#include "platform/qt/qt_prompt.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// Closed: white on RGB(128, 128, 128), as the program has always shown it; disabled: dimmer
// text on a darker grey. Open: a list of its own colours (white on dark grey, the chosen entry
// dark on the default button's blue-grey), as a plain drop-down list that honours the row count.
const char* const kStyle = R"(
QComboBox { color: white; background: rgb(128, 128, 128); combobox-popup: 0; }
QComboBox:disabled { color: rgb(170, 170, 170); background: rgb(85, 85, 85); }
QComboBox QAbstractItemView { color: white; background: rgb(72, 72, 72); outline: 0;
    selection-color: black; selection-background-color: rgb(140, 180, 187); }
)";

} // namespace

void showPortEntries(QComboBox* box, const PortListModel& model) {
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& e : model.entries())
        box->addItem(platform::toQt(e));
    box->setCurrentIndex(model.selectedIndex());
    box->setToolTip(box->currentText());
}

PortListBox::PortListBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("comboboxPorts"));
    setStyleSheet(QString::fromLatin1(kStyle));
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& t) { setToolTip(t); });
}

QRect PortListBox::textRect() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
}

QString PortListBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textRect().width());
}

int PortListBox::rowsShown() const {
    const QScreen* s = screen();
    const int rowHeight =
        qMax(1, view()->sizeHintForRow(0) > 0 ? view()->sizeHintForRow(0) : fontMetrics().height());
    const int screenRows = s ? s->availableGeometry().height() / rowHeight - 1 : count();
    return qMax(1, qMin(count(), screenRows));
}

void PortListBox::showPopup() {
    emit aboutToPopup();
    setMaxVisibleItems(rowsShown());
    // As wide as the longest name, never narrower than the box.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    view()->setMinimumWidth(qMax(width(), widest + 24));
    QComboBox::showPopup();
}

void PortListBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
