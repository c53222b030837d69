// Message boxes and file dialogs on screen. Texts arrive as Windows-1252 bytes and are converted
// here, at the Qt boundary.
#pragma once

#include "platform/prompt.h"

#include <QString>

class QWidget;

namespace platform {

class QtPrompt : public Prompt {
  public:
    // parent: the window the boxes belong to (may be null).
    explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title = "Mirelon") override;
    std::optional<std::string> openFileName(const FileDialog& d) override;
    std::optional<std::string> saveFileName(const FileDialog& d) override;

  private:
    QWidget* parent_;
};

// Bytes of the program to a Qt string; CR LF becomes a plain line break.
QString toQt(const std::string& bytes);
std::string fromQt(const QString& text);
// "Desc|*.x|Desc2|*.y" to Qt's "Desc (*.x);;Desc2 (*.y)" form, keeping the descriptions as written;
// selected receives the filter at the 1-based index.
QString qtFilter(const std::string& filter, int index, QString* selected);

} // namespace platform
