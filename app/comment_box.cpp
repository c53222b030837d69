#include "app/comment_box.h"

#include "app/exposure_content.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/codec1252.h"
#include "platform/prompt.h"
#include "platform/qt/qt_prompt.h"

#include <QEvent>
#include <QLineEdit>

CommentBox::CommentBox(LogSource log, QLineEdit* box, platform::Prompt* prompt, QObject* parent)
    : QObject(parent), log_(std::move(log)), box_(box), prompt_(prompt) {
    box_->installEventFilter(this);
    // The navigator's "+" and "-" show another exposure while the box keeps the focus.
    connect(box_, &QLineEdit::textChanged, this, [this] { shown(); });
    // An edit without a key (pasted or cut with the mouse) is stored at once too: the display may
    // show another exposure before the box is left.
    connect(box_, &QLineEdit::textEdited, this, [this] {
        refuseUnwritable();
        store();
    });
}

bool CommentBox::refuseUnwritable() {
    const QString text = box_->text();
    QString kept, refused;
    int cursor = box_->cursorPosition();
    const int cursorWas = cursor;
    int at = 0;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (platform::unicodeToCp1252(c) >= 0) {
            kept += one;
        } else {
            if (!refused.contains(one))
                refused += (refused.isEmpty() ? QString() : QStringLiteral(" ")) + one;
            if (at < cursorWas) cursor -= static_cast<int>(one.size());
        }
        at += static_cast<int>(one.size());
    }
    if (refused.isEmpty()) return false;
    box_->setText(kept);
    box_->setCursorPosition(cursor);
    box_->setModified(true);
    // The message carries the characters themselves, as UTF-8 among the program's bytes.
    if (prompt_)
        prompt_->messageBox("The log file cannot hold the characters " + refused.toStdString() +
                                " (it is written in the Windows-1252 code page): they were left out of "
                                "the comment.",
                            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
    return true;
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
    if (Stored) Stored(data.Exposure(n));
}
