// Message boxes and file dialogs on screen. Texts arrive as Windows-1252 bytes and are converted
// here, at the Qt boundary; file names are the file system's bytes (UTF-8) on both sides.
#pragma once

#include "platform/prompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <deque>

class QWidget;

namespace platform {

class QtPrompt : public Prompt {
  public:
    // parent: the window the boxes belong to (may be null).
    explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    ~QtPrompt() override;
    void setParent(QWidget* parent) { parent_ = parent; }

    MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title = "Mirelon") override;
    // A box of its own (no modality): the window behind it takes clicks, keys and closing.
    void showMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                     std::function<void(MsgResult)> answered) override;
    void dismissMessages() override;
    // The box of showMessage on screen now, or null.
    QMessageBox* shownMessage() const { return shown_; }
    std::optional<std::string> openFileName(const FileDialog& d) override;
    std::optional<std::string> saveFileName(const FileDialog& d) override;

  private:
    struct Waiting {
        std::string text;
        MsgButtons buttons;
        MsgIcon icon;
        std::string title;
        std::function<void(MsgResult)> answered;
    };
    void showNext();

    QWidget* parent_;
    std::deque<Waiting> waiting_;
    QPointer<QMessageBox> shown_;
};

// Bytes of the program to a Qt string; CR LF becomes a plain line break.
QString toQt(const std::string& bytes);
std::string fromQt(const QString& text);
// A file name: the file system's bytes, never through the code page, so that every name the
// file system can hold comes back as the same bytes.
QString pathToQt(const std::string& path);
std::string pathFromQt(const QString& path);
// A message that may name a file: the file name shows as the file system spells it.
QString messageToQt(const std::string& text);
// "Desc|*.x|Desc2|*.y" to Qt's "Desc (*.x);;Desc2 (*.y)" form: each description as written (the
// dialogs hide the patterns Qt reads), "*.*" as "*" (every file); selected receives the filter at
// the 1-based index.
QString qtFilter(const std::string& filter, int index, QString* selected);

} // namespace platform
