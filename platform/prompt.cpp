#include "platform/prompt.h"

#include <filesystem>

namespace platform {

std::optional<std::string> askSaveName(Prompt& prompt, Prompt::FileDialog d, std::string& remembered) {
    for (;;) {
        d.fileName = remembered;
        const auto chosen = prompt.saveFileName(d);
        if (!chosen || chosen->empty()) return std::nullopt;
        remembered = *chosen;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*chosen, ec)) return chosen;
        const std::string q =
            "The file " + *chosen + " already exists.\r\n\r\n Do you want to replace the existing file?";
        if (prompt.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
            return chosen;
    }
}

} // namespace platform
