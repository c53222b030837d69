// The comment box: edits the comment of the exposure on display. Its placeholder text "Comment"
// stands for an empty comment and is never stored; it is never there while the box has the focus,
// so nothing typed is glued to it.
#pragma once

#include "app/log_source.h"

#include <QObject>

#include <functional>
#include <memory>

class QLineEdit;
class clsExposure;
namespace platform {
class Prompt;
}

class CommentBox : public QObject {
    Q_OBJECT
  public:
    // Watches box's focus and key events. The log file is written in Windows-1252: characters it
    // cannot hold are left out of the box as they are typed or pasted, and prompt (when given)
    // tells the user which ones.
    CommentBox(LogSource log, QLineEdit* box, platform::Prompt* prompt = nullptr, QObject* parent = nullptr);

    void txtComment_GotFocus();
    void txtComment_KeyUp();
    void txtComment_LostFocus();

    // Told of each comment stored in the log, with the exposure it was stored on; may be empty.
    std::function<void(const std::shared_ptr<clsExposure>&)> Stored;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void store();
    // Takes the characters the log file cannot hold out of the box; true when there were any.
    bool refuseUnwritable();
    // The display put a text in: the placeholder does not stay in a box that has the focus.
    void shown();

    LogSource log_;
    QLineEdit* box_;
    platform::Prompt* prompt_;
};
