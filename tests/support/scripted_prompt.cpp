/*
 * Answers message boxes and file dialogs from two first-in, first-out scripts, and records every
 * request in calls and fileDialogs. messageBox records the request, tells the static opens hook
 * unless showMessage is draining, runs onMessage, then hands out the next scripted answer.
 * showMessage queues its request and answers the queue one box at a time. A box requested while
 * another is being answered is queued rather than nested.
 */
#include "scripted_prompt.h"

void ScriptedPrompt::script(std::initializer_list<platform::MsgResult> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

platform::MsgResult ScriptedPrompt::messageBox(const std::string& text, platform::MsgButtons buttons,
                                               platform::MsgIcon icon, const std::string& title) {
    calls.push_back({text, buttons, icon, title});
    // While showMessage is draining, showing_ is true, so boxes it shows do not fire opens.
    if (opens && !showing_) opens(text);
    if (onMessage) {
        // A copy, because the hook may call messageBox again, and that push can reallocate calls
        // and leave a reference to back() dangling.
        const PromptCall call = calls.back(); // the hook may ask again
        onMessage(call);
    }
    if (answers_.empty()) return platform::MsgResult::Ok;
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedPrompt::showMessage(const std::string& text, platform::MsgButtons buttons,
                                 platform::MsgIcon icon, const std::string& title,
                                 std::function<void(platform::MsgResult)> answered) {
    waiting_.push_back({{text, buttons, icon, title}, std::move(answered)});
    // A request made during the drain only queues, and the running loop below answers it after the
    // current callback.
    if (showing_) return;
    showing_ = true;
    while (!waiting_.empty()) {
        // Moved out before the pop so that the callback survives, even if it queues more requests.
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        const auto r = messageBox(next.call.text, next.call.buttons, next.call.icon, next.call.title);
        if (next.answered) next.answered(r);
    }
    showing_ = false;
}

std::vector<std::string> ScriptedPrompt::texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.text);
    return out;
}

void ScriptedPrompt::scriptFiles(std::initializer_list<std::optional<std::string>> names) {
    files_.insert(files_.end(), names.begin(), names.end());
}

std::optional<std::string> ScriptedPrompt::nextFile(const FileDialog& d) {
    fileDialogs.push_back(d);
    if (opens) opens(d.title);
    if (files_.empty()) return std::nullopt;
    auto name = files_.front();
    files_.pop_front();
    return name;
}

std::optional<std::string> ScriptedPrompt::openFileName(const FileDialog& d) {
    return nextFile(d);
}

std::optional<std::string> ScriptedPrompt::saveFileName(const FileDialog& d) {
    return nextFile(d);
}
