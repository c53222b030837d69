#include "platform/prompt.h"

#include "platform/write_target.h"

#include <filesystem>

namespace platform {

std::optional<std::string> askSaveName(Prompt& prompt, Prompt::FileDialog d, std::string& remembered) {
    for (;;) {
        d.fileName = remembered;
        const auto chosen = prompt.saveFileName(d);
        if (!chosen || chosen->empty()) return std::nullopt;
        remembered = *chosen;
        // The question names the file that would be replaced: through a link, the one it points to.
        std::string target;
        try {
            target = writeTarget(*chosen);
        } catch (const std::system_error& e) {
            // Another user's link is not saved through, whatever the answer would be.
            prompt.messageBox("Error saving file " + *chosen + "\r\n" + e.what(), MsgButtons::Ok,
                              MsgIcon::Stop, "Mirelon");
            return std::nullopt;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(target, ec)) return chosen;
        const std::string throughLink = target == *chosen ? "" : " (" + *chosen + " is a link to it)";
        const std::string q = "The file " + target + " already exists" + throughLink +
                              ".\r\n\r\n Do you want to replace the existing file?";
        if (prompt.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
            return chosen;
    }
}

} // namespace platform
