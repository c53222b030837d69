#include "scripted_prompt.h"

void ScriptedPrompt::script(std::initializer_list<platform::MsgResult> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

platform::MsgResult ScriptedPrompt::messageBox(const std::string& text, platform::MsgButtons buttons,
                                               platform::MsgIcon icon, const std::string& title) {
    calls.push_back({text, buttons, icon, title});
    if (answers_.empty()) return platform::MsgResult::Ok;
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompt::texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.text);
    return out;
}
