// The File menu's commands on the exposure log: New, Open and the recent files, Save and Save As,
// the save question they share with closing, and OpenFile, which the recovery uses too.
#include "app/main_session.h"

#include "app/event_turn.h"

#include "model/data.h"
#include "model/file_identity.h"
#include "model/temp_file.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {
const char* const kOpenFilter = "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml";
const char* const kSaveFilter =
    "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml|CSV (Comma delimited) (*.csv)|*.csv";

// The log writes a name holding ".xml" as its XML file, else one holding ".csv" as CSV.
bool isCsvName(const std::string& name) {
    return name.find(".xml") == std::string::npos && name.find(".csv") != std::string::npos;
}

std::string exposuresText(int32_t n) {
    return vb::IntText(n) + (n == 1 ? " exposure" : " exposures");
}

// The progress bar of a long open (and the count's hook on the log that shows it), gone whichever
// way the reading ends.
class Progress {
  public:
    explicit Progress(MainSession& s) : s_(s), log_(*s.gData) {}
    ~Progress() {
        log_.CountProgress = nullptr;
        hide();
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Shown (again) with the range 1..n at 1.
    void show(int32_t n) {
        if (s_.ProgressShow) s_.ProgressShow(n);
        shown_ = true;
    }
    void hide() {
        if (shown_ && s_.ProgressHide) s_.ProgressHide();
        shown_ = false;
    }
    bool shown() const { return shown_; }

  private:
    MainSession& s_;
    clsData& log_;
    bool shown_ = false;
};
} // namespace

bool MainSession::SavePrompt() {
    for (;;) {
        if (!gData->DataChanged()) return true;
        const clsData* asked = gData.get();
        const uint64_t revision = gData->Revision();
        switch (prompt_.messageBox(SaveQuestion, MsgButtons::YesNoCancel, MsgIcon::Exclamation, "Mirelon")) {
        case MsgResult::Cancel:
            return false;
        case MsgResult::Yes: {
            csvExported_.clear();
            const bool saved = saveLog();
            if (saved || csvExported_.empty()) return saved;
            // A CSV file holds the values alone: the command goes on only once the log is saved.
            prompt_.messageBox(
                "The exposures were exported to " + csvExported_ +
                    ".\r\n\r\nA CSV file holds no raw records or waveforms: the log is not saved.",
                MsgButtons::Ok, MsgIcon::Information, "Mirelon");
            break;
        }
        default:
            // The receive poll runs while the question is open: No was not said about an exposure
            // that arrived meanwhile.
            if (gData.get() == asked && gData->Revision() == revision) return true;
        }
    }
}

void MainSession::mnuFileNew_Click() {
    const Command command(*this);
    if (!command.ok()) return;
    {
        const Busy busy(*this);
        if (!SavePrompt()) return;
        if (ClearDisplay) ClearDisplay();
        replaceLog();
        gData->DataChanged(false);
        setUndoSwitches();
        ChartDataColumn = 1;
        caption();
    }
    clearRecoveryStore();
    if (HideChartInfo) HideChartInfo();
    if (ResetStatusWindow) ResetStatusWindow();
    if (Form_Resize) Form_Resize();
}

platform::Task<> MainSession::mnuFileOpen_Click() {
    const Command command(*this);
    if (!command.ok()) co_return;
    const Busy busy(*this);
    if (!SavePrompt()) co_return;
    platform::Prompt::FileDialog d;
    d.title = "Open";
    d.filter = kOpenFilter;
    d.filterIndex = 2;
    d.fileName = dialogFileName_;
    d.folder = dialogFolder();
    const auto chosen = prompt_.openFileName(d);
    if (!chosen) co_return;
    dialogFileName_ = *chosen;
    if (chosen->empty()) co_return;
    // The store goes with the log the question was about; what joins the new log while the
    // file is read (events run meanwhile) is kept in it.
    clearRecoveryStore();
    const bool whole = co_await OpenFile(*chosen);
    // Only a file that was read whole is one the log stands for.
    if (whole && recentFiles) recentFiles->SavePath(gData->FileName(), true);
}

std::optional<std::string> MainSession::recentPath(int32_t Index) const {
    if (Index <= 0 || !recentFiles || Index > recentFiles->count()) return std::nullopt;
    return recentFiles->GetPath(Index);
}

platform::Task<> MainSession::mnuFileRecent_Click(std::string path) {
    if (!fileExists(path)) co_return;
    const Command command(*this);
    if (!command.ok()) co_return;
    const Busy busy(*this);
    if (!SavePrompt()) co_return;
    clearRecoveryStore();
    co_await OpenFile(path);
}

platform::Task<bool> MainSession::OpenFile(std::string path) {
    pointer(11);
    if (ClearDisplay) ClearDisplay();
    // However the open ends (read whole or in part, refused, or by an exception), the new log is
    // the one the window shows from then on, and the one Save and Save As act on.
    const ShownOnceRead shown(*this);
    replaceLog(false);
    gData->FileName(path);
    // A failure while reading or showing ends the command, told, once the log read so far is
    // shown as any open leaves it.
    std::exception_ptr failed;
    try {
        co_await readLogFile();
    } catch (...) {
        failed = std::current_exception();
    }
    const bool whole = gData->LoadedWhole();
    if (!whole) {
        // Tied to a file it holds only part of, the log would overwrite the file with less.
        gData->FileName("");
        const int32_t read = gData->ExpCount();
        prompt_.messageBox(
            (read == 0 ? "No exposure was read from the file " + path + "."
                       : "Only " + exposuresText(read) + " could be read from the file " + path + ".") +
                "\r\n\r\nThe log is not tied to this file, which stays as it is: Save asks for a file name.",
            MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
    }
    try {
        if (Update_Data) Update_Data();
    } catch (...) {
        if (!failed) failed = std::current_exception();
    }
    pointer(0);
    ChartDataColumn = 1;
    if (ResetStatusWindow) ResetStatusWindow();
    setUndoSwitches();
    caption();
    if (failed) std::rethrow_exception(failed);
    co_return whole;
}

platform::Task<> MainSession::readLogFile() {
    Progress progress(*this);
    // A long count shows its progress in percent of the file (one fast pass: it runs through).
    gData->CountProgress = [this, &progress](int64_t done, int64_t total) {
        if (!progress.shown()) progress.show(100);
        if (ProgressValue) ProgressValue(static_cast<int32_t>(std::max<int64_t>(1, done * 100 / total)));
    };
    const int32_t n = gData->LoadDataFromFile();
    pointer(11);
    const bool bar = n >= 2;
    if (bar)
        progress.show(n);
    else
        progress.hide();
    if (n < 1) co_return;
    // The log being read stays this command's: New or Open given meanwhile waits for it.
    clsData* const reading = gData.get();
    auto slice = std::chrono::steady_clock::now();
    for (;;) {
        const int32_t r = reading->LoadExpFromFile(true);
        if (bar && n - r >= 1 && n - r <= n && ProgressValue) ProgressValue(n - r);
        if (r < 1) break;
        if (std::chrono::steady_clock::now() - slice >= readSlice) {
            co_await EventTurn();
            slice = std::chrono::steady_clock::now();
        }
    }
}

std::string MainSession::dialogFolder() const {
    std::string known = dialogFileName_;
    if (known.empty() && recentFiles && recentFiles->count() > 0) known = recentFiles->GetPath(1);
    if (known.empty()) return {};
    return std::filesystem::path(known).parent_path().string();
}

bool MainSession::mnuFileSave_Click() {
    const Command command(*this);
    return command.ok() && saveLog();
}

bool MainSession::mnuFileSaveAs_Click() {
    const Command command(*this);
    return command.ok() && saveLogAs();
}

std::string MainSession::changedOnDiskText(const std::string& file) {
    return "The file " + file +
           " was changed by another program after Mirelon opened or saved it.\r\n\r\nReplace it with "
           "this log? What the other program wrote to it would be lost.\r\n\r\nYes: replace the "
           "file.\r\nNo: save this log under another name.\r\nCancel: do not save.";
}

bool MainSession::saveLog() {
    if (gData->FileName().empty()) return saveLogAs();
    if (gData->FileChangedOnDisk()) {
        switch (prompt_.messageBox(changedOnDiskText(gData->FileName()), MsgButtons::YesNoCancel,
                                   MsgIcon::Exclamation, "Mirelon")) {
        case MsgResult::Yes:
            break;
        case MsgResult::No:
            return saveLogAs();
        default:
            return false;
        }
    }
    pointer(11);
    const bool saved = writeLogFile();
    caption();
    pointer(0);
    // The recovery copy is the only other copy of the exposures: keep it until a save succeeded.
    if (saved) clearRecoveryStore();
    return saved;
}

bool MainSession::writeLogFile() {
    const Busy busy(*this);
    gData->BeforeReplace = [this](const std::string& path, const FileIdentity& written) {
        noteSaveInStore(path, written);
    };
    const bool saved = gData->SaveDataToFile();
    gData->BeforeReplace = nullptr;
    return saved;
}

bool MainSession::saveLogAs() {
    if (gData->ExpCount() == 0) {
        prompt_.messageBox("No exposures to save.", MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
        return false;
    }
    platform::Prompt::FileDialog d;
    d.title = "Save As";
    d.filter = kSaveFilter;
    d.filterIndex = 2;
    // No name offered, in the folder last used.
    d.folder = dialogFolder();
    dialogFileName_.clear();
    csvExported_.clear();
    const auto chosen = platform::askSaveName(prompt_, d, dialogFileName_);
    if (!chosen) return false;
    const std::string name = *chosen;
    if (isCsvName(name)) {
        // Values only, no raw records or waveforms: an export. The log keeps its own file for
        // Save, its changed mark, its store and the close question until a log file is saved.
        pointer(11);
        if (gData->ExportCSV(name)) csvExported_ = name;
        pointer(0);
        return false;
    }
    gData->FileName(name);
    pointer(11);
    const bool saved = writeLogFile();
    pointer(0);
    caption();
    if (!saved) return false;
    clearRecoveryStore();
    // A file that does not hold the log is no recent file.
    if (name.find(".xml") != std::string::npos && recentFiles) recentFiles->SavePath(name, true);
    return true;
}
