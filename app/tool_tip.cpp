/*
 * Shows delayed tooltips, plain or balloon-shaped, over registered widgets or rectangles inside
 * them. clsToolTip filters each owner's events: entering or moving finds the tool under the
 * pointer and starts the delay timer, whose timeout fills the one TipWindow with the title, text
 * and colours and places it; a second timer hides it after the visible time. Leaving, hiding, a
 * click or the wheel hides the tip and forgets the current tool. TipWindow sizes itself from the
 * wrapped text and the title, masks itself to its outline and paints it.
 */
#include "app/tool_tip.h"

#include "platform/qt/qt_prompt.h"
#include "platform/qt/trans_pic_box.h"

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kMargin = 6;
constexpr int kStem = 12;  // height of a balloon's stem
constexpr int kRadius = 8; // corner radius of a balloon
constexpr int kIconSize = 16;
constexpr int kPointerGap = 20; // a standard tip sits below the pointer
constexpr int kStemGap = 2;     // a balloon's stem ends just below the pointer

QFont titleFont(QFont f) {
    f.setBold(true);
    return f;
}

QIcon titleIcon(int32_t id) {
    QStyle* s = QApplication::style();
    switch (id) {
    case 1:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case 2:
        return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 3:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return {};
    }
}

} // namespace

// The tip lets the pointer through to the tool below it: a tip that took the pointer would make
// its tool see the pointer leave, hide the tip and show it again after the delay, over and over.
TipWindow::TipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput) {
    setObjectName(QStringLiteral("TipWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TipWindow::setContent(const Content& c) {
    c_ = c;
    // The text wraps at the tip width less both margins, never under 40 pixels; the large height
    // only lets the bounding rectangle grow as tall as the wrapped text needs.
    const int maxText = std::max(40, c_.maxWidth - 2 * kMargin);
    const QFontMetrics fm(font());
    const QRect text = fm.boundingRect(QRect(0, 0, maxText, 100000), Qt::TextWordWrap, c_.text);
    int width = text.width();
    // A balloon's body starts below its stem, so the title and text move down by kStem.
    int top = kMargin + (c_.balloon ? kStem : 0);
    titleRect_ = {};
    if (!c_.title.isEmpty()) {
        const QFontMetrics tf(titleFont(font()));
        const int iconRoom = c_.icon != 0 ? kIconSize + 4 : 0;
        const int h = std::max(tf.height(), c_.icon != 0 ? kIconSize : 0);
        // The title is cut at the wrapping width, so a long title widens the tip only up to that
        // width.
        titleRect_ = QRect(kMargin, top, std::min(maxText, iconRoom + tf.horizontalAdvance(c_.title)), h);
        width = std::max(width, titleRect_.width());
        top += h + 4;
    }
    textRect_ = QRect(kMargin, top, width, text.height());
    // textRect_.bottom() + 1 turns the rectangle's inclusive bottom into a height, and the window
    // ends kMargin below it.
    resize(width + 2 * kMargin, textRect_.bottom() + 1 + kMargin);
    // Without a compositing window manager the see-through corners would show black: the window
    // takes the balloon's shape itself.
    QBitmap outline(size());
    outline.fill(Qt::color0);
    QPainter p(&outline);
    p.setPen(Qt::color1);
    p.setBrush(Qt::color1);
    p.drawPath(shape());
    p.end();
    setMask(outline);
    update();
}

QRect TipWindow::bodyRect() const {
    // The body leaves out the stem strip on top and the last row and column, so the outline
    // paintEvent strokes stays inside the window.
    return rect().adjusted(0, c_.balloon ? kStem : 0, -1, -1);
}

QPainterPath TipWindow::shape() const {
    QPainterPath shape;
    const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, 0, 0);
    if (!c_.balloon) {
        shape.addRect(body);
        return shape;
    }
    shape.addRoundedRect(body, kRadius, kRadius);
    QPainterPath stem;
    // The stem's vertical edge sits kRadius + 4 from the left, clear of the rounded corner, and
    // its point reaches the window's top; showAt shifts a balloon left by the same amount so that
    // point lies under the pointer.
    const double x = kRadius + 4;
    stem.moveTo(x, 0.5);
    stem.lineTo(x, body.top() + 1);
    stem.lineTo(x + kStem, body.top() + 1);
    stem.closeSubpath();
    return shape.united(stem);
}

void TipWindow::showAt(QPoint point, bool centre) {
    QPoint at = centre ? QPoint(point.x() - width() / 2, point.y())
                       : QPoint(point.x() - (c_.balloon ? kRadius + 4 : 0), point.y());
    if (!centre) at.ry() += c_.balloon ? kStemGap : kPointerGap;
    // Keep the tip on the screen the pointer is on.
    if (const QScreen* s = QGuiApplication::screenAt(point)) {
        const QRect g = s->availableGeometry();
        // The max keeps the clamp range valid when the tip is larger than the screen; it then
        // starts at the screen's left or top edge.
        at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() - width())));
        at.setY(std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

void TipWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Antialiasing is on only for a balloon, whose rounded corners and slanted stem need it.
    p.setRenderHint(QPainter::Antialiasing, c_.balloon);
    p.setPen(QColor(118, 118, 118));
    p.setBrush(c_.background);
    p.drawPath(shape());

    p.setPen(c_.text_colour);
    if (!titleRect_.isNull()) {
        int x = titleRect_.left();
        const QIcon icon = titleIcon(c_.icon);
        if (!icon.isNull()) {
            icon.paint(&p, QRect(x, titleRect_.top(), kIconSize, kIconSize));
            x += kIconSize + 4;
        }
        p.setFont(titleFont(font()));
        p.drawText(QRect(x, titleRect_.top(), titleRect_.right() - x + 1, titleRect_.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, c_.title);
        // The base font comes back before the body text is drawn.
        p.setFont(font());
    }
    p.drawText(textRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, c_.text);
}

clsToolTip::clsToolTip() {
    tip_ = std::make_unique<TipWindow>();
    delay_.setSingleShot(true);
    visible_.setSingleShot(true);
    // The times are the user's settings: no early firing.
    delay_.setTimerType(Qt::PreciseTimer);
    visible_.setTimerType(Qt::PreciseTimer);
    connect(&delay_, &QTimer::timeout, this, &clsToolTip::showTip);
    connect(&visible_, &QTimer::timeout, this, &clsToolTip::hideTip);
    // The setters run after tip_ exists, because Style changes the balloon flag only when a tip
    // window is there.
    Style(1);
    TipWidth(450);
    BkColor(0xEEFFFF);
    TxtColor(0);
    DelayTime(500);
    VisibleTime(2000);
}

clsToolTip::~clsToolTip() {
    for (const Tool& t : tools_)
        if (t.owner) t.owner->removeEventFilter(this);
}

void clsToolTip::Style(int32_t value) {
    style_ = value;
    if (!tip_) return;
    // Other values are kept in style_ but leave the shape as it was.
    if (value == 2) balloonStyle_ = true;
    if (value == 1) balloonStyle_ = false;
}

bool clsToolTip::balloon() const {
    return balloonStyle_;
}

void clsToolTip::AddTitle(const std::string& sTipTitle, int32_t dwIconId) {
    title_ = platform::toQt(sTipTitle);
    titleIcon_ = dwIconId;
}

void clsToolTip::watch(QWidget* owner) {
    for (const Tool& t : tools_)
        if (t.owner == owner) return;
    // Each owner gets one event filter however many tools it carries.
    owner->installEventFilter(this);
}

void clsToolTip::SetToolTipObj(QWidget* objHwnd, const std::string& sTipText, bool bCenter) {
    if (objHwnd == nullptr) return;
    watch(objHwnd);
    // A whole-widget tool has id 0 and an empty rectangle; toolAt uses it only where no rectangle
    // of that widget holds the pointer.
    tools_.push_back({objHwnd, true, 0, {}, platform::toQt(sTipText), bCenter});
}

void clsToolTip::SetToolTipItem(QWidget* objHwnd, int32_t nItem, int32_t lft, int32_t tp, int32_t rght,
                                int32_t btm, const std::string& sTipText, bool bCenter) {
    if (objHwnd == nullptr) return;
    watch(objHwnd);
    // The pointer must be followed inside the widget, not only its entering.
    objHwnd->setMouseTracking(true);
    // The right and bottom given are exclusive, and QRect's corners inclusive: 0, 0, 100, 20
    // covers x 0 to 99 and y 0 to 19.
    tools_.push_back({objHwnd, false, nItem, QRect(QPoint(lft, tp), QPoint(rght - 1, btm - 1)),
                      platform::toQt(sTipText), bCenter});
}

void clsToolTip::DelToolTip(QWidget* objHwnd, int32_t nItem) {
    // A negative nItem deletes the widget's whole-widget tools, any other value its rectangle
    // tools with that id; a tip showing for a deleted tool is hidden and current_ cleared first,
    // so it never points at a removed tool.
    const bool whole = nItem < 0;
    tools_.remove_if([&](const Tool& t) {
        const bool match = t.owner == objHwnd && t.whole == whole && (whole || t.id == nItem);
        if (match && current_ == &t) {
            hideTip();
            current_ = nullptr;
        }
        return match;
    });
}

void clsToolTip::AjustItemRect(QWidget* objHwnd, int32_t nItem, int32_t lft, int32_t tp, int32_t rght,
                               int32_t btm) {
    for (Tool& t : tools_)
        if (t.owner == objHwnd && !t.whole && t.id == nItem)
            t.rect = QRect(QPoint(lft, tp), QPoint(rght - 1, btm - 1));
}

const clsToolTip::Tool* clsToolTip::toolAt(QWidget* owner, QPoint pos) const {
    // A rectangle tool is more particular than the whole widget.
    const Tool* found = nullptr;
    // The first rectangle in registration order that holds the point wins; the first whole-widget
    // tool is kept as the fallback.
    for (const Tool& t : tools_) {
        if (t.owner != owner) continue;
        if (!t.whole && t.rect.contains(pos)) return &t;
        if (t.whole && found == nullptr) found = &t;
    }
    return found;
}

void clsToolTip::pointerAt(QWidget* owner, QPoint pos) {
    const Tool* t = toolAt(owner, pos);
    // The global position is stored even when the tool is unchanged, so a tip shown after the
    // delay appears where the pointer last was.
    pointer_ = owner->mapToGlobal(pos);
    // Moving within the same tool restarts nothing: the pending delay or the shown tip carries on.
    if (t == current_) return;
    hideTip();
    current_ = t;
    // A negative delay counts as 0, and so does a negative visible time below.
    if (t != nullptr) delay_.start(std::max(0, delayTime_));
}

void clsToolTip::showTip() {
    // Nothing shows when the tool was cleared, its owner is gone or the owner is hidden by the
    // time the delay ends.
    if (current_ == nullptr || !current_->owner || !current_->owner->isVisible()) return;
    TipWindow::Content c;
    c.title = title_;
    c.icon = titleIcon_;
    c.text = current_->text;
    c.text_colour = rgbNumberToColor(txtColor_);
    c.background = rgbNumberToColor(bkColor_);
    c.maxWidth = tipWidth_;
    c.balloon = balloonStyle_;
    tip_->setContent(c);
    QPoint at = pointer_;
    // A centred tip hangs below the middle of the tool's rectangle, or of the whole widget,
    // instead of at the pointer.
    if (current_->centre) {
        QWidget* o = current_->owner;
        const QRect r = current_->whole ? o->rect() : current_->rect;
        at = o->mapToGlobal(QPoint(r.center().x(), r.bottom() + 1));
    }
    tip_->showAt(at, current_->centre);
    // The visible time counts from the moment the tip is shown.
    visible_.start(std::max(0, visibleTime_));
}

void clsToolTip::hideTip() {
    delay_.stop();
    visible_.stop();
    if (tip_) tip_->hide();
}

bool clsToolTip::eventFilter(QObject* watched, QEvent* e) {
    auto* owner = qobject_cast<QWidget*>(watched);
    if (owner == nullptr) return false;
    switch (e->type()) {
    case QEvent::Enter:
        pointerAt(owner, static_cast<QEnterEvent*>(e)->position().toPoint());
        break;
    case QEvent::MouseMove:
        pointerAt(owner, static_cast<QMouseEvent*>(e)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        hideTip();
        current_ = nullptr;
        break;
    case QEvent::ToolTip:
        // While a tool of this object is current, Qt's own tooltip event is swallowed so that only
        // this tip shows; otherwise it passes on like every other event.
        return current_ != nullptr; // our tip, not Qt's own
    default:
        break;
    }
    return false;
}
