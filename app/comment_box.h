// The comment box: edits the comment of the exposure on display. Its placeholder text "Comment"
// stands for an empty comment and is never stored; it is never there while the box has the focus,
// so nothing typed is glued to it.
#pragma once

#include "app/log_source.h"

#include <QObject>

class QLineEdit;

class CommentBox : public QObject {
    Q_OBJECT
  public:
    // Watches box's focus and key events.
    CommentBox(LogSource log, QLineEdit* box, QObject* parent = nullptr);

    void txtComment_GotFocus();
    void txtComment_KeyUp();
    void txtComment_LostFocus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void store();
    // The display put a text in: the placeholder does not stay in a box that has the focus.
    void shown();

    LogSource log_;
    QLineEdit* box_;
};
