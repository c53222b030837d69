// Every message box, file dialog and modal dialog goes through this interface: the Qt
// implementation shows them, the test implementation answers from a script.
#pragma once

#include <string>

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Stop, Question, Exclamation, Information };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class Prompt {
  public:
    virtual ~Prompt() = default;
    // Texts are Windows-1252 bytes, as everywhere in the program; the title is "Mirelon".
    virtual MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                 const std::string& title = "Mirelon") = 0;
};

} // namespace platform
