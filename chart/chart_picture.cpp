// The chart's picture: to the clipboard, and to a Windows bitmap file chosen in a save dialog.
#include "chart/bitmap_file.h"
#include "chart/tavo_chart.h"
#include "chart/window_copy.h"

#include "platform/prompt.h"

#include <filesystem>

void TavoChart::rmnuChartCopy_Click() {
    CopyWindowToClipboard(DataChart, DataChart->width(), DataChart->height());
}

void TavoChart::rmnuChartSave_Click() {
    // The picture as it is now, cursors included, before the dialog covers it.
    const QImage snapshot = CopyWindowToDC(DataChart, DataChart->width(), DataChart->height());
    if (prompt_ == nullptr) return;
    platform::Prompt::FileDialog d;
    d.title = "Save As";
    d.filter = "All Files (*.*)|*.*|Windows Bitmap (*.bmp)|*.bmp";
    d.filterIndex = 2;
    std::string name;
    for (;;) {
        d.fileName = saveName_;
        const auto chosen = prompt_->saveFileName(d);
        if (!chosen || chosen->empty()) return;
        name = *chosen;
        saveName_ = name;
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) break;
        const std::string q =
            "The file " + name + " already exists.\r\n\r\n Do you want to replace the existing file?";
        if (prompt_->messageBox(q, platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation, "Mirelon") ==
            platform::MsgResult::Yes)
            break;
    }
    const std::string why = saveBitmap(snapshot, name);
    if (!why.empty())
        prompt_->messageBox("Error saving file " + name + "\r\n" + why, platform::MsgButtons::Ok,
                            platform::MsgIcon::Stop, "Mirelon");
}
