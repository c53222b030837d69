// A prompt for tests: answers message boxes from a script and records what was asked.
#pragma once

#include "platform/prompt.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PromptCall {
    std::string text;
    platform::MsgButtons buttons;
    platform::MsgIcon icon;
    std::string title;
};

class ScriptedPrompt : public platform::Prompt {
  public:
    // Answers given in order; when the script is used up every box answers Ok.
    void script(std::initializer_list<platform::MsgResult> answers);
    platform::MsgResult messageBox(const std::string& text, platform::MsgButtons buttons,
                                   platform::MsgIcon icon, const std::string& title = "Mirelon") override;
    // Recorded and answered like messageBox, one box at a time as on screen: one shown while
    // another is open (inside onMessage) comes once that one is answered.
    void showMessage(const std::string& text, platform::MsgButtons buttons, platform::MsgIcon icon,
                     const std::string& title, std::function<void(platform::MsgResult)> answered) override;
    void dismissMessages() override { waiting_.clear(); }

    // File dialogs answer from their own script, in order; nullopt (or a used-up script) cancels.
    void scriptFiles(std::initializer_list<std::optional<std::string>> names);
    std::optional<std::string> openFileName(const FileDialog& d) override;
    std::optional<std::string> saveFileName(const FileDialog& d) override;
    std::vector<FileDialog> fileDialogs;

    std::vector<PromptCall> calls;
    // Runs while a message box is "open", before it is answered: what a modal box on screen lets
    // happen meanwhile (the receive poll, a timer).
    std::function<void(const PromptCall&)> onMessage;
    // The texts alone, for short assertions.
    std::vector<std::string> texts() const;
    // Told as a box or dialog opens that holds its caller until it is answered (a message box not
    // shown through showMessage, a file dialog), with its text or title: for checks a whole test
    // program makes where such a dialog opens.
    static inline std::function<void(const std::string&)> opens;

  private:
    std::optional<std::string> nextFile(const FileDialog& d);
    std::deque<platform::MsgResult> answers_;
    struct Waiting {
        PromptCall call;
        std::function<void(platform::MsgResult)> answered;
    };
    std::deque<Waiting> waiting_;
    bool showing_ = false;
    std::deque<std::optional<std::string>> files_;
};
