// A prompt for tests: answers message boxes from a script and records what was asked.
#pragma once

#include "platform/prompt.h"

#include <deque>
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

    std::vector<PromptCall> calls;
    // The texts alone, for short assertions.
    std::vector<std::string> texts() const;

  private:
    std::deque<platform::MsgResult> answers_;
};
