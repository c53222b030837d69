#include "app/comment_box.h"

#include "app/exposure_content.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/qt/qt_prompt.h"

#include <QEvent>
#include <QLineEdit>

CommentBox::CommentBox(LogSource log, QLineEdit* box, QObject* parent)
    : QObject(parent), log_(std::move(log)), box_(box) {
    box_->installEventFilter(this);
    // The navigator's "+" and "-" show another exposure while the box keeps the focus.
    connect(box_, &QLineEdit::textChanged, this, [this] { shown(); });
    // An edit without a key (pasted or cut with the mouse) is stored at once too: the display may
    // show another exposure before the box is left.
    connect(box_, &QLineEdit::textEdited, this, [this] { store(); });
}

void CommentBox::shown() {
    // Typing marks the box modified; a text set by the display does not.
    if (!box_->isModified() && box_->hasFocus() && box_->text() == QLatin1String(kCommentPlaceholder))
        box_->clear();
}

bool CommentBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            txtComment_GotFocus();
            break;
        case QEvent::FocusOut:
            txtComment_LostFocus();
            break;
        case QEvent::KeyRelease:
            txtComment_KeyUp();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommentBox::txtComment_GotFocus() {
    if (box_->text() == QLatin1String(kCommentPlaceholder)) box_->clear();
}

void CommentBox::txtComment_KeyUp() {
    store();
}

void CommentBox::txtComment_LostFocus() {
    store();
    if (box_->text().isEmpty()) box_->setText(QString::fromLatin1(kCommentPlaceholder));
}

void CommentBox::store() {
    clsData& data = log_();
    const int32_t n = data.ExpSelected();
    if (data.ExpCount() <= 0 || n < 1 || n > data.ExpCount()) return;
    const std::string text = platform::fromQt(box_->text());
    if (text == kCommentPlaceholder) return;
    if (data.Exposure(n)->ExpComment == text) return;
    // The readings of a light record share one comment, as the file keeps it.
    data.SetComment(n, text);
}
