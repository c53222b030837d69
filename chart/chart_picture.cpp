// The chart's picture: to the clipboard, and to a Windows bitmap file chosen in a save dialog.
#include "chart/bitmap_file.h"
#include "chart/tavo_chart.h"
#include "chart/window_copy.h"

#include "platform/prompt.h"

void TavoChart::rmnuChartCopy_Click() {
    CopyWindowToClipboard(DataChart, DataChart->width(), DataChart->height());
}

void TavoChart::rmnuChartSave_Click() {
    // The picture as it is now, cursors included, before the dialog covers it.
    savePicture(picture());
}

QImage TavoChart::picture() {
    return CopyWindowToDC(DataChart, DataChart->width(), DataChart->height());
}

void TavoChart::savePicture(const QImage& snapshot) {
    if (prompt_ == nullptr) return;
    platform::Prompt::FileDialog d;
    d.title = "Save As";
    d.filter = "All Files (*.*)|*.*|Windows Bitmap (*.bmp)|*.bmp";
    d.filterIndex = 2;
    if (dialogFolder_) d.folder = dialogFolder_();
    const auto chosen = platform::askSaveName(*prompt_, d, saveName_);
    if (!chosen) return;
    const std::string& name = *chosen;
    const std::string why = saveBitmap(snapshot, name);
    if (!why.empty())
        prompt_->messageBox("Error saving file " + name + "\r\n" + why, platform::MsgButtons::Ok,
                            platform::MsgIcon::Stop, "Mirelon");
}
