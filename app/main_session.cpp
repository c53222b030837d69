#include "app/main_session.h"

#include "excel/columns.h"
#include "model/data.h"
#include "model/temp_file.h"
#include "model/xl_formats.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/registry.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

const char* const MainSession::RecoverText =
    "There were unsaved exposure data found, this might indicate that \r\nMirelon was not properly closed "
    "last time it was used.\r\n\r\nTry to load this unsaved exposure data?";
const char* const MainSession::SaveQuestion = "Do you want to save your exposures?";

bool MainSession::fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

MainSession::MainSession(platform::Prompt& prompt, std::string folder)
    : programFolder(folder.empty() ? platform::programFolder() : std::move(folder)), prompt_(prompt) {
    ctx.prompt = &prompt_;
    ctx.excel = &noExcel_;
}

MainSession::~MainSession() = default;

void MainSession::createLog() {
    gData = std::make_unique<clsData>(ctx);
    gData->DataChanged(false);
    gData->UndoRedoExcel = true;
    gData->UndoRedoMirelon = true;
}

void MainSession::createFormats() {
    xlFormats = std::make_unique<clsXlFormats>();
}

void MainSession::moveOldSettingsFile() const {
    const std::string old = programFolder + "/mirelon.ini";
    if (!fileExists(old) || fs::path(programFolder) == fs::path(dataFolder)) return;
    // The user's own settings in the data folder always win: the old file moves only into a
    // folder that has none, and never over one (link fails when the target exists).
    const std::string target = dataFolder + "/mirelon.ini";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return;
    // Best effort: a read-only program folder or a full disk must not stop the program.
    if (::link(old.c_str(), target.c_str()) == 0) {
        fs::remove(old, ec);
        return;
    }
    if (errno == EEXIST) return;
    // Another file system, or one without links: copy (never over a file), then remove the old.
    if (fs::copy_file(old, target, fs::copy_options::none, ec)) fs::remove(old, ec);
}

void MainSession::resolveDataFolder() {
    dataFolder = platform::dataFolder();
    moveOldSettingsFile();
    settingsFilePath = dataFolder + "/mirelon.ini";
    incomingExposureFile = dataFolder + "/incomingexposure.tmp";
    tempFilePath = dataFolder + "/exposures.tmp";
    settings.setPath(settingsFilePath);
    registry =
        std::make_unique<platform::RegistryStore>(dataFolder + "/" + platform::RegistryStore::FileName);
    ctx.registry = registry.get();
}

void MainSession::setUndoSwitches() {
    gData->UndoRedoExcel = ctx.UndoRedoInExcel;
    gData->UndoRedoMirelon = ctx.UndoRedoInMirelon;
}

void MainSession::readSettings() {
    settings.LoadSettings(ctx);
    names.LoadNameReplacements(programFolder);
    setUndoSwitches();
    startRow = ctx.StartRow;
    startCol = ctx.StartCol;
}

std::string MainSession::startCellText() const {
    return excel::startCellText(startCol, startRow);
}

void MainSession::createRecentFiles() {
    recentFiles = std::make_unique<clsRecentFiles>(registry.get());
    recentFiles->Init(&recentMenu, 5, kRegPath);
    recentFiles->LoadFromReg();
}

bool MainSession::createRecoveryStore() {
    tempFile = std::make_unique<clsTempFile>(registry.get());
    tempFile->Init(tempFilePath, kRegPath);
    try {
        tempFile->Load();
    } catch (const std::system_error&) {
        // An unreadable store is as good as none: start-up goes on without the offer.
    }
    // The records stay in the file, once; what arrives from now on is appended after them.
    recovered_ = tempFile->TakeStr();
    recoveryPending_ = !recovered_.empty();
    return recoveryPending_;
}

void MainSession::createPortList() {
    ports.CreatePortList();
    portList = std::make_unique<clsSerialPortList>();
    portList->setDataFolder(dataFolder);
    if (deviceSource) portList->setDeviceSource(deviceSource);
}

void MainSession::refreshPortList() {
    if (portList) ports.RefreshPortList(*portList, ctx.COM);
}

void MainSession::comboboxPorts_LostFocus(int32_t index) {
    if (!portList) return;
    ctx.COM = ports.SelectPortFromCombo(*portList, index, ctx.COM);
    refreshPortList();
}

void MainSession::clearRecoveryStore() {
    // Records the log has not taken in yet exist nowhere else.
    if (!tempFile || recoveryPending_) return;
    try {
        tempFile->Clear();
    } catch (const std::system_error&) {
        // A store file that cannot be deleted is offered again at the next start; nothing is lost.
    }
}

bool MainSession::timeTempLoad_Timer() {
    if (commandRunning_) return false;
    if (prompt_.messageBox(RecoverText, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") ==
        MsgResult::Yes) {
        RecoverUnsavedExposures();
    } else {
        recovered_.clear();
        recoveryPending_ = false;
        clearRecoveryStore();
    }
    return true;
}

void MainSession::RecoverUnsavedExposures() {
    const Command command(*this);
    if (!command.ok()) return;
    // A record arriving meanwhile waits rather than landing in a log that is being replaced.
    const Busy busy(*this);
    const std::string last = tempFile->GetLastFilePath();
    // Appending means opening that file in place of the log: not over exposures still unsaved.
    if (fileExists(last) && !gData->DataChanged()) {
        const std::string q = "Append the unsaved exposures to the last used file?\r\n\r\n" + last;
        if (prompt_.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
            OpenFile(last);
    }
    pointer(11);
    static const std::string endTag = "</Tavo>";
    const std::string text = std::move(recovered_);
    recovered_.clear();
    size_t start = 0;
    for (;;) {
        pointer(11);
        const size_t end = text.find(endTag, start);
        const std::string record =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The text after the last record's end tag is no record unless it holds a root element.
        if (record.find("<Tavo ") != std::string::npos) gData->ParseData(record + endTag, true, false);
        if (end == std::string::npos) break;
        start = end + endTag.size();
    }
    recoveryPending_ = false;
    pointer(0);
    if (Update_Data) Update_Data();
}

bool MainSession::Form_QueryUnload() {
    // Closing after a cancelled or failed save would lose the exposures: stay open instead.
    return gData && !SavePrompt();
}

void MainSession::Form_Unload() {
    clearRecoveryStore();
    if (recentFiles) recentFiles->SaveToReg();
    ctx.ShowLargeValues = viewLargeValues;
    ctx.ShowChart = viewChart;
    settings.SaveSettings(ctx);
}
