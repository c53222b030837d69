#include "app/main_session.h"

#include "app/exposure_arrival.h"

#include "excel/columns.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/record.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "model/xl_formats.h"
#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/open_file.h"
#include "platform/ports/port_files.h"
#include "platform/prompt.h"
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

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

std::string MainSession::alreadyRunningText(const std::string& folder) {
    return "Mirelon is already running with the data folder " + folder +
           ".\r\n\r\nOnly one Mirelon at a time can use this folder, which holds the settings and the "
           "exposures not yet saved. Please use the Mirelon that is running.";
}

std::string MainSession::folderNotLockedText(const std::string& folder, const std::string& why) {
    return "Mirelon cannot lock its data folder " + folder + ".\r\n\r\n" + why +
           "\r\n\r\nMirelon runs all the same, but it cannot keep another Mirelon from using this folder "
           "meanwhile. Please start no other Mirelon with it, or the settings and the exposures not yet "
           "saved may be written over.";
}

namespace {

// What to set so that the program looks elsewhere for its data folder.
std::string variableToSet(const platform::DataFolder& f) {
    return f.namedBy == "APPDATA" ? "APPDATA" : "XDG_CONFIG_HOME";
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

std::string MainSession::dataFolderNotUsedText(const platform::DataFolder& f) {
    using Problem = platform::DataFolder::Problem;
    const std::string elsewhere = "start Mirelon with " + variableToSet(f) + " naming a folder of yours";
    std::string why, todo;
    switch (f.problem) {
    case Problem::AnotherUsers:
        why = f.where + " belongs to another user (" + platform::userName(f.owner) +
              "), who could read and change what Mirelon keeps there.";
        todo = "To use it, have it made yours (chown, as root), or " + elsewhere + ".";
        break;
    case Problem::OpenToOthers:
        why = f.where + " may be written by other users (mode " + modeText(f.mode) +
              "), who could put their files there or take Mirelon's away.";
        todo = f.owner == ::geteuid()
                   ? "To use it, make it yours alone (chmod go-w " + f.where + "), or " + elsewhere + "."
                   : "To use it, have it made writable by its owner alone (chmod go-w, as "
                     "root), or " +
                         elsewhere + ".";
        break;
    case Problem::AnotherUsersLink:
        why = f.where + " is a link to " + f.linkTarget + ", made by another user (" +
              platform::userName(f.owner) + ").";
        todo = "To use it, remove the link, or " + elsewhere + ".";
        break;
    case Problem::CannotMake:
        why = f.error == ENOTDIR ? f.where + " is not a folder."
                                 : f.where + " cannot be made: " + std::strerror(f.error) + ".";
        todo = "Please " + elsewhere + ".";
        break;
    default:
        why = "No folder is known for it: neither APPDATA nor XDG_CONFIG_HOME names one, and the home "
              "folder is not known.";
        todo = "Please " + elsewhere + ".";
        break;
    }
    const std::string folder = f.path.empty() ? "" : " " + f.path;
    return "Mirelon does not use its data folder" + folder + ".\r\n\r\n" + why + "\r\n\r\n" + todo +
           "\r\n\r\nUntil then Mirelon runs without a data folder: the settings are the defaults, and "
           "nothing is saved (settings, recent files, COM numbers). No copy of the exposures is kept for "
           "recovery: an unexpected end of Mirelon would lose those not yet saved, so please save the log "
           "(File > Save) as you go.";
}

std::string MainSession::setAsideText(const platform::DataFolder& f) {
    std::string files;
    for (const platform::DataFolder::SetAside& a : f.setAside)
        files += (files.empty() ? "" : ", ") + a.name + " (" + platform::userName(a.owner) + ")";
    return "Other users had put files into your data folder " + f.path +
           ", which was open to them: " + files +
           ".\r\n\r\nMirelon has made the folder yours alone and moved their files into " + f.setAsideFolder +
           ". It never deletes them, and reads nothing of them.";
}

bool MainSession::claimDataFolder() {
    const platform::DataFolder found = platform::openDataFolder();
    dataFolderClaimed_ = true;
    if (!found.used()) {
        // Never another folder unasked: the program runs with nothing of its own to read or write.
        dataFolder.clear();
        prompt_.messageBox(dataFolderNotUsedText(found), MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
        return true;
    }
    dataFolder = found.path;
    if (!found.setAside.empty())
        prompt_.messageBox(setAsideText(found), MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
    folderLock_ = std::make_unique<platform::FolderLock>(dataFolder);
    switch (folderLock_->status()) {
    case platform::FolderLock::Status::InUse:
        folderLock_.reset();
        prompt_.messageBox(alreadyRunningText(dataFolder), MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
        return false;
    case platform::FolderLock::Status::Unavailable:
        // Users of a folder that cannot be locked (read-only, on a file system without locks) have
        // always had their program: it runs, but not silently without its lock.
        prompt_.messageBox(folderNotLockedText(dataFolder, folderLock_->error()), MsgButtons::Ok,
                           MsgIcon::Exclamation, "Mirelon");
        return true;
    default:
        return true;
    }
}

void MainSession::replaceLog(bool shown) {
    gData = std::make_unique<clsData>(ctx);
    ++logNumber_;
    if (shown) logShown_ = logNumber_;
}

void MainSession::createLog() {
    replaceLog();
    gData->DataChanged(false);
    gData->UndoRedoExcel = true;
    gData->UndoRedoMirelon = true;
}

void MainSession::createFormats() {
    xlFormats = std::make_unique<clsXlFormats>();
}

void MainSession::moveOldSettingsFile() const {
    const std::string old = programFolder + "/mirelon.ini";
    if (dataFolder.empty() || !fileExists(old) || fs::path(programFolder) == fs::path(dataFolder)) return;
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
    if (!dataFolderClaimed_ && dataFolder.empty()) dataFolder = platform::dataFolder();
    moveOldSettingsFile();
    // Without a data folder no file has a place: nothing is read, written or kept for recovery.
    const auto inFolder = [this](const std::string& name) {
        return dataFolder.empty() ? std::string() : dataFolder + "/" + name;
    };
    settingsFilePath = inFolder("mirelon.ini");
    incomingExposureFile = inFolder("incomingexposure.tmp");
    tempFilePath = inFolder("exposures.tmp");
    settings.setPath(settingsFilePath);
    registry.reset();
    if (!dataFolder.empty())
        registry = std::make_unique<platform::RegistryStore>(inFolder(platform::RegistryStore::FileName));
    ctx.registry = registry.get();
}

std::string MainSession::untoldRefusals(const std::vector<std::string>& files) {
    std::string told;
    for (const std::string& file : files) {
        if (file.empty()) continue;
        const std::string refusal = platform::refusalOf(file);
        if (refusal.empty() || !toldRefusals_.insert(refusal).second) continue;
        told += (told.empty() ? "" : "\r\n\r\n") + refusal;
    }
    return told;
}

std::string MainSession::refusedFilesText() {
    if (dataFolder.empty()) return "";
    const std::string refused = untoldRefusals(
        {settingsFilePath, registry ? registry->file() : std::string(), dataFolder + "/" + ports::kMapFile,
         dataFolder + "/" + ports::kAssignedFile, incomingExposureFile, tempFilePath});
    if (refused.empty()) return refused;
    return refused +
           "\r\n\r\nMirelon neither reads nor writes such a file: what it keeps there (settings, recent "
           "files, COM numbers, the copy of the exposures not yet saved) is neither read nor saved while "
           "it is in its place.";
}

std::string MainSession::notSavedAtCloseText() {
    const std::string refused =
        untoldRefusals({settingsFilePath, registry ? registry->file() : std::string()});
    if (refused.empty()) return refused;
    return refused + "\r\n\r\nThe settings and the recent files are not saved there.";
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
    // Records that a completed save holds (the program ended before it emptied the store) are no
    // longer the store's: offered again and appended to that file, they would be in it twice.
    storeSavedPart_ = unsavedFrom(recovered_);
    recovered_.erase(0, storeSavedPart_);
    try {
        if (storeSavedPart_ > 0) tempFile->DropFirst(storeSavedPart_);
        storeSavedPart_ = 0;
    } catch (const std::system_error&) {
        // Left in the file; dropped with the rest when the store is emptied.
    }
    // Notes alone (a comment on an exposure saved since) bring nothing back: no offer for them.
    recoveryPending_ = !storedRecords(recovered_).empty();
    return recoveryPending_;
}

std::string MainSession::storeLoadText() const {
    if (!tempFile) return "";
    const clsTempFile::LoadNote& note = tempFile->loadNote();
    switch (note.kind) {
    case clsTempFile::LoadNote::Kind::rewritten:
        return "The recovery file " + tempFile->file() +
               " was written by an earlier version of Mirelon, or is damaged. It has been written again "
               "with everything that could be read from it.\r\n\r\nThe file as it was is kept as " +
               note.keptAs + ".";
    case clsTempFile::LoadNote::Kind::tooLarge:
        return "The recovery file " + tempFile->file() + " is too large to be read (" +
               std::to_string(note.size) + " bytes). It is kept as " + note.keptAs +
               ", and Mirelon starts with an empty recovery file.";
    case clsTempFile::LoadNote::Kind::none:
        break;
    }
    return "";
}

void MainSession::createPortList() {
    ports.CreatePortList();
    portList = std::make_unique<clsSerialPortList>();
    portList->setDataFolder(dataFolder);
    if (deviceSource) portList->setDeviceSource(deviceSource);
}

void MainSession::refreshPortList() {
    // While the link runs the list keeps showing the port it holds open, found or not (a line of
    // ports.ini taken out meanwhile); a refresh would show, and make the setting, another port.
    if (portList && linkStopped) ports.RefreshPortList(*portList, ctx.COM);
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
        undoneSinceStoreClear_.clear();
    } catch (const std::system_error&) {
        // A store file that cannot be deleted is offered again at the next start; nothing is lost.
    }
}

void MainSession::noteSaveInStore(const std::string& path, const FileIdentity& written) {
    // Records the log has not taken in yet are in no file.
    if (!tempFile || recoveryPending_) return;
    tempFile->PutStr(savedNoteEntry(path, written, tempFile->storeChain()));
    try {
        tempFile->Save();
    } catch (const std::system_error&) {
        // The store is emptied after the save all the same; only an end of the program in between
        // would offer its records again.
    }
}

platform::Task<> MainSession::timeTempLoad_Timer() {
    if (prompt_.messageBox(RecoverText, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") ==
        MsgResult::Yes) {
        co_await RecoverUnsavedExposures();
    } else {
        // Only the records found at start-up go: one received while the question was open is
        // the log's and stays in the store.
        const size_t older = storeSavedPart_ + recovered_.size();
        recovered_.clear();
        recoveryPending_ = false;
        try {
            tempFile->DropFirst(older);
        } catch (const std::system_error&) {
            // Left as it is: offered again at the next start, nothing lost.
        }
    }
}

platform::Task<> MainSession::RecoverUnsavedExposures() {
    const Command command(*this);
    if (!command.ok()) co_return;
    // A record arriving meanwhile waits rather than landing in a log that is being replaced.
    const Busy busy(*this);
    const std::string last = tempFile->GetLastFilePath();
    // An open of that file that fails is told once the records are in the log that it left.
    std::exception_ptr openFailed;
    // Appending means opening that file in place of the log: not over exposures still unsaved.
    if (fileExists(last) && !gData->DataChanged()) {
        const std::string q = "Append the unsaved exposures to the last used file?\r\n\r\n" + last;
        if (prompt_.messageBox(q, MsgButtons::YesNo, MsgIcon::Exclamation, "Mirelon") == MsgResult::Yes) {
            try {
                co_await OpenFile(last);
            } catch (...) {
                openFailed = std::current_exception();
            }
        }
    }
    pointer(11);
    const std::string text = std::move(recovered_);
    recovered_.clear();
    // Each with the time it was received (records of an older store get the time of now).
    // The exposure each record gave (the first reading of a light record), with its record's key.
    std::vector<std::pair<clsData::ExpRef, uint64_t>> given;
    for (const StoredRecord& r : storedRecords(text)) {
        pointer(11);
        const int32_t first = gData->ExpCount() + 1;
        gData->ParseData(r.text, true, false, r.received);
        // What was left of a damaged record is shown as damaged, whatever its text decodes to.
        for (int32_t i = first; r.damaged && i <= gData->ExpCount(); ++i)
            setDamagedState(*gData->Exposure(i));
        if (r.received) given.emplace_back(gData->Exposure(first), storedRecordKey(r.text));
        dropDamagedFirstCopy(*gData);
    }
    restoreComments(text, given);
    recoveryPending_ = false;
    pointer(0);
    if (Update_Data) Update_Data();
    if (openFailed) std::rethrow_exception(openFailed);
}

void MainSession::restoreComments(const std::string& store,
                                  const std::vector<std::pair<clsData::ExpRef, uint64_t>>& given) {
    std::unordered_map<const clsExposure*, int32_t> index;
    for (int32_t i = 1; i <= gData->ExpCount(); ++i)
        index.emplace(gData->Exposure(i).get(), i);
    // A note names the exposure by the key of its kept text, or of the record stored for it (one
    // brought back by Redo is stored as its kept text). Each exposure is hashed once, so a store
    // of many notes and records is read in linear time; the newest exposure a note names wins.
    std::map<std::pair<vb::Date, uint64_t>, int32_t> named;
    for (const auto& [e, recordKey] : given) {
        const auto at = index.find(e.get());
        const std::optional<vb::Date> received = receivedAt(*e);
        if (at == index.end() || !received) continue;
        named[{*received, recordKey}] = at->second;
        named[{*received, storedRecordKey(e->ExposureData())}] = at->second;
    }
    for (const StoredComment& c : storedComments(store)) {
        const auto n = named.find({c.received, c.record});
        // On every reading of a light record, as the comment box gave it.
        if (n != named.end()) gData->SetComment(n->second, c.text);
    }
}

void MainSession::UndoExp(const std::shared_ptr<clsExposure>& meant) {
    if (!meant || gData->UndoTarget() != meant) return;
    const size_t before = gData->Redo().size();
    gData->UndoExp();
    if (gData->UndoRedoMirelon && gData->Redo().size() > before)
        undoneSinceStoreClear_.insert(gData->Redo().back().get());
}

bool MainSession::RedoExp(const std::shared_ptr<clsExposure>& meant) {
    if (!meant || gData->RedoTarget() != meant) return false;
    const clsData::ExpRef e = gData->Redo().back();
    gData->RedoExp();
    if (!gData->UndoRedoMirelon) return true; // it never left the log
    if (undoneSinceStoreClear_.erase(e.get()) == 0 && SecureExposure) SecureExposure(*e);
    return true;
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
    // What another user put at their names meanwhile kept them from being saved: the user learns of
    // it now, not at the next start.
    if (const std::string refused = notSavedAtCloseText(); !refused.empty())
        prompt_.messageBox(refused, MsgButtons::Ok, MsgIcon::Exclamation, "Mirelon");
    // Done with the folder: another program may take it from here.
    folderLock_.reset();
}
