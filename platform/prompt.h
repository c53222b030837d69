// Every message box, file dialog and modal dialog goes through this interface: the Qt
// implementation shows them, the test implementation answers from a script.
#pragma once

#include <functional>
#include <optional>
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

    // A box that nothing waits for: the program, and the window the box belongs to, go on while
    // it is open (the user may close that window meanwhile). Boxes shown this way appear one at a
    // time, in the order given; answered (when set) gets the answer once the user gave it. Here:
    // shown as messageBox shows it, answered at once.
    virtual void showMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& title = "Mirelon",
                             std::function<void(MsgResult)> answered = {}) {
        const MsgResult r = messageBox(text, buttons, icon, title);
        if (answered) answered(r);
    }
    // The window of the boxes of showMessage closes: the open one goes and those still to come are
    // dropped, none of them answered.
    virtual void dismissMessages() {}

    // Open and Save As dialogs. The filter is written "Description|pattern|Description|pattern",
    // filterIndex counts its pairs from 1. The chosen path, or nullopt when cancelled. A prompt
    // that shows no dialogs answers as if the user cancelled.
    struct FileDialog {
        std::string title;
        std::string filter;
        int filterIndex = 1;
        std::string fileName; // the name the dialog starts with
        // The folder it starts in when it names no file (or that file's folder is gone); empty:
        // the user's home folder. Never the folder the program happened to be started from.
        std::string folder;
    };
    virtual std::optional<std::string> openFileName(const FileDialog&) { return std::nullopt; }
    virtual std::optional<std::string> saveFileName(const FileDialog&) { return std::nullopt; }
};

// The save dialog, shown again until the chosen name is no existing file or the user agrees to
// replace that file (the file a link there points to: the question names it). remembered is the
// name the dialog starts with and keeps each choice. The name, or nullopt when the user cancelled
// or chose a link that is not saved through (see write_target.h; he is told why).
std::optional<std::string> askSaveName(Prompt& prompt, Prompt::FileDialog d, std::string& remembered);

} // namespace platform
