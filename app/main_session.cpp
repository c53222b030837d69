#include "app/main_session.h"

#include "app/start_cell.h"
#include "model/data.h"
#include "model/temp_file.h"
#include "model/xl_formats.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/registry.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

const char* const MainSession::RecoverText =
    "There were unsaved exposure data found, this might indicate that \r\nMirelon was not properly closed "
    "last time it was used.\r\n\r\nTry to load this unsaved exposure data?";
const char* const MainSession::SaveQuestion = "Do you want to save your exposures?";

namespace {

bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

} // namespace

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
    const std::string target = dataFolder + "/mirelon.ini";
    // Best effort: a read-only program folder or a full disk must not stop the program.
    std::error_code ec;
    fs::remove(target, ec);
    fs::rename(old, target, ec);
    if (ec) {
        // Across file systems a rename fails: copy, then remove the old file.
        std::error_code ec2;
        if (fs::copy_file(old, target, fs::copy_options::overwrite_existing, ec2)) fs::remove(old, ec2);
    }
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
    return ::startCellText(startCol, startRow);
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
    return tempFile->Size() > 0;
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
    if (!tempFile) return;
    try {
        tempFile->Clear();
    } catch (const std::system_error&) {
        // A store file that cannot be deleted is offered again at the next start; nothing is lost.
    }
}

void MainSession::timeTempLoad_Timer() {
    if (prompt_.messageBox(RecoverText, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
        RecoverUnsavedExposures();
    else
        clearRecoveryStore();
}

void MainSession::RecoverUnsavedExposures() {
    const std::string last = tempFile->GetLastFilePath();
    if (fileExists(last)) {
        const std::string q = "Append the unsaved exposures to the last used file?\r\n\r\n" + last;
        if (prompt_.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
            OpenFile(last);
    }
    pointer(11);
    static const std::string endTag = "</Tavo>";
    const std::string text = tempFile->GetStr();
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
    pointer(0);
    if (Update_Data) Update_Data();
}

void MainSession::OpenFile(const std::string& path) {
    // Loading pumps events: a record arriving meanwhile must wait, not land in a half-read log.
    setBusy(true);
    pointer(11);
    if (ClearDisplay) ClearDisplay();
    gData = std::make_unique<clsData>(ctx);
    gData->FileName(path);
    const int32_t n = gData->LoadDataFromFile();
    if (n >= 1) {
        while (gData->LoadExpFromFile(true) >= 1)
            if (DoEvents) DoEvents();
    }
    setBusy(false);
    if (Update_Data) Update_Data();
    pointer(0);
    setUndoSwitches();
    caption();
}

bool MainSession::mnuFileSave_Click() {
    if (gData->FileName().empty()) return mnuFileSaveAs_Click();
    pointer(11);
    setBusy(true);
    const bool saved = gData->SaveDataToFile();
    setBusy(false);
    caption();
    pointer(0);
    // The recovery copy is the only other copy of the exposures: keep it until a save succeeded.
    if (saved) clearRecoveryStore();
    return saved;
}

bool MainSession::mnuFileSaveAs_Click() {
    if (gData->ExpCount() == 0) {
        prompt_.messageBox("No exposures to save.", MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
        return false;
    }
    platform::Prompt::FileDialog d;
    d.title = "Save As";
    d.filter =
        "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml|CSV (Comma delimited) (*.csv)|*.csv";
    d.filterIndex = 2;
    std::string name;
    for (;;) {
        const auto chosen = prompt_.saveFileName(d);
        if (!chosen || chosen->empty()) return false;
        name = *chosen;
        if (!fileExists(name)) break;
        const std::string q =
            "The file " + name + " already exists.\r\n\r\n Do you want to replace the existing file?";
        if (prompt_.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes)
            break;
    }
    gData->FileName(name);
    pointer(11);
    setBusy(true);
    const bool saved = gData->SaveDataToFile();
    setBusy(false);
    pointer(0);
    caption();
    if (saved) clearRecoveryStore();
    if (name.find(".xml") != std::string::npos && recentFiles) recentFiles->SavePath(name, true);
    return saved;
}

bool MainSession::Form_QueryUnload() {
    if (!gData || !gData->DataChanged()) return false;
    switch (prompt_.messageBox(SaveQuestion, MsgButtons::YesNoCancel, MsgIcon::Exclamation, "Mirelon")) {
    case MsgResult::Cancel:
        return true;
    case MsgResult::Yes:
        // Closing after a cancelled or failed save would lose the exposures: stay open instead.
        return !mnuFileSave_Click();
    default:
        return false;
    }
}

void MainSession::Form_Unload() {
    clearRecoveryStore();
    if (recentFiles) recentFiles->SaveToReg();
    ctx.ShowLargeValues = viewLargeValues;
    ctx.ShowChart = viewChart;
    settings.SaveSettings(ctx);
}
