// The main window's state and its work that needs no widget: the files of start-up, the
// recovery offer, the log-file commands the closing and the recovery use, and shutdown. The
// window (frmMain) owns one and calls it in start-up order; tests drive it directly too.
#pragma once

#include "app/name_table.h"
#include "app/port_list.h"
#include "app/recent_files.h"
#include "app/settings_file.h"
#include "link/core/serial_port_list.h"
#include "model/context.h"
#include "platform/task.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class clsData;
class clsExposure;
struct FileIdentity;
class clsTempFile;
class clsXlFormats;
namespace platform {
struct DataFolder;
class FolderLock;
class Prompt;
class RegistryStore;
} // namespace platform

// The registry key of the program's values.
inline constexpr const char* kRegPath = "SOFTWARE\\Ostrana\\Mirelon";

class MainSession {
  public:
    // programFolder: where "strings.ini" and an old "mirelon.ini" are looked for (empty: the
    // executable's folder).
    MainSession(platform::Prompt& prompt, std::string programFolder = {});
    ~MainSession();
    MainSession(const MainSession&) = delete;
    MainSession& operator=(const MainSession&) = delete;

    platform::Prompt& prompt() { return prompt_; }

    // Program-wide state: settings values, the exposure log and the owned objects.
    ProgramContext ctx;
    std::unique_ptr<clsData> gData;
    // Which log gData is: another number each time New, Open or the start-up puts a new log in
    // its place. A command carries the number of the log its press saw.
    uint64_t logNumber() const { return logNumber_; }
    // The number of the log the window shows: gData's, except while a file is read into a new log,
    // when the window still names the log that the open replaced (gone already). A press that
    // means the log on screen carries this one.
    uint64_t logShown() const { return logShown_; }
    std::unique_ptr<clsXlFormats> xlFormats;
    SettingsFile settings;
    NameReplacements names;
    std::unique_ptr<platform::RegistryStore> registry;
    RecentMenuItems recentMenu{{"-", true}};
    std::unique_ptr<clsRecentFiles> recentFiles;
    std::unique_ptr<clsTempFile> tempFile;
    std::unique_ptr<clsSerialPortList> portList;
    PortListModel ports;
    clsSerialPortList::DeviceSource deviceSource; // empty: the machine's devices

    std::string programFolder, dataFolder, incomingExposureFile, tempFilePath, settingsFilePath;

    // Members of the main window that other windows share.
    bool AppLostFocus = false;
    bool ExcelConnected = false;
    int32_t focusArea = 0;
    bool linkStopped = true;
    bool viewSettings = true, viewComment = true, viewLargeValues = true, viewChart = true;
    int32_t startRow = 1, startCol = 1;
    // The spreadsheet column after which the next waveform block starts; 1 after start-up, New and Open.
    int32_t ChartDataColumn = 1;

    // What the window does for these steps; each may be left empty.
    std::function<void(int32_t)> SetMousePointer;
    std::function<void()> Update_Data;
    // Empties chart, grid, tiles, status panels, number box and navigator arrows.
    std::function<void()> ClearDisplay;
    std::function<void()> DisplayCaption;
    // The progress bar of a long open: shown with the range 1..n at 1, moved, hidden.
    std::function<void(int32_t n)> ProgressShow;
    std::function<void(int32_t value)> ProgressValue;
    std::function<void()> ProgressHide;
    // frmStatus.ResetFrm when the status window is open.
    std::function<void()> ResetStatusWindow;
    // ShowChartInfo(0): hides the chart notices.
    std::function<void()> HideChartInfo;
    std::function<void()> Form_Resize;
    // Told when the busy flag changes, so the receive poll stays out while the log is replaced or saved.
    std::function<void(bool)> BusyChanged;

    // Start-up, in the order the window calls them. First of all the data folder is checked (see
    // platform/folders.h) and claimed for this program alone: false when another program holds it
    // (the user has been told; start-up must stop without touching anything in the folder). A
    // folder that cannot be locked at all (read-only, or its lock file another user's) is used as
    // before, once the user has been told. One that is not the user's is not used: the user is told,
    // and the program runs without a data folder (dataFolder empty: no file is read or written there).
    bool claimDataFolder();
    void createLog();         // a new empty log with both undo switches on
    void createFormats();     // the output formats
    void resolveDataFolder(); // data folder, old settings file moved in, file paths, registry store
    // The files of the data folder that are refused (another user's link or file, or no regular
    // file: see platform/open_file.h): settings, registry values, COM numbers,
    // the copy of the latest record and the recovery store. The message that names each, and whose
    // it is or what it is; empty when there are none. Each is told once in the program's life.
    std::string refusedFilesText();
    // At close, once the settings and the registry values have been written: those of the two
    // files that are refused and were not told yet (planted meanwhile), told as not saved; empty
    // when there are none.
    std::string notSavedAtCloseText();
    void readSettings(); // settings file, display names, undo switches, start cell
    std::string startCellText() const;
    void createRecentFiles();
    // Loads "exposures.tmp"; true when it holds data and the recovery offer is due.
    bool createRecoveryStore();
    // What the load did to the store besides reading it (written again with its original kept
    // beside it, or set aside as too large), for the user; empty when nothing.
    std::string storeLoadText() const;
    void createPortList();
    void refreshPortList();
    // The port list lost the focus with entry `index` chosen.
    void comboboxPorts_LostFocus(int32_t index);

    // The recovery offer (once, after start-up, as a command of its own) and the restore itself.
    platform::Task<> timeTempLoad_Timer();
    platform::Task<> RecoverUnsavedExposures();
    // True while the store holds records that the log has not taken in yet (the offer is still
    // to come or is being answered): nothing may delete the store then.
    bool recoveryPending() const { return recoveryPending_; }

    // Log-file commands (log_file_commands.cpp). Each runs alone: one that is asked for while
    // another runs does nothing. The saves return true when the log was written (a CSV file
    // written by Save As is an export: the log stays unsaved). A long open hands the event loop
    // its turns while it reads: the window answers, and the commands given meanwhile wait.
    void mnuFileNew_Click();
    platform::Task<> mnuFileOpen_Click();
    // The recent file at Index, as the menu shows it now; none for no such item.
    std::optional<std::string> recentPath(int32_t Index) const;
    // The recent-file item whose file was path when it was chosen.
    platform::Task<> mnuFileRecent_Click(std::string path);
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();
    // Replaces the log by the file's exposures. The log keeps the file's name only when the whole
    // file was read (true); otherwise the user is told how many exposures were read and a save
    // asks for a name, so this open never leads to the file being overwritten with less.
    platform::Task<bool> OpenFile(std::string path);
    // "Do you want to save your exposures?" when the log has unsaved changes. False: the user
    // cancelled, or the save he asked for did not happen. Asked again when exposures arrived
    // while the question was open and the answer was No.
    bool SavePrompt();
    bool fileCommandRunning() const { return commandRunning_; }
    // The folder the program's file dialogs start in when they name no file: that of the name
    // last chosen in Open or Save As, else that of the newest recent file; empty when neither is
    // known (the dialog takes the home folder).
    std::string dialogFolder() const;
    // How long a long open reads between the turns it gives the event loop.
    std::chrono::milliseconds readSlice{40};
    // The busy flag: set while a log-file command replaces or writes the log, so that the receive
    // poll hands no record to it. Only those commands set and clear it: Start and Stop leave it.
    bool busy() const { return busy_; }

    // Undo and Redo of the log (the Exposure menu and the status window). An exposure brought
    // back that was taken back before the log was last saved is in no file and no longer in the
    // recovery store: it goes into the store again (SecureExposure). Each acts only on meant, the
    // exposure the press saw it would take back or bring back (UndoTarget, RedoTarget): when
    // something else has come to the top meanwhile (a record, another log), nothing happens.
    void UndoExp(const std::shared_ptr<clsExposure>& meant);
    // True when it brought meant back.
    bool RedoExp(const std::shared_ptr<clsExposure>& meant);
    // Puts an exposure's record into the recovery store with its receive time.
    std::function<void(const clsExposure&)> SecureExposure;

    // Closing: true keeps the window open.
    bool Form_QueryUnload();
    // Shutdown: clears the recovery store, stores recent files and settings (the link's port
    // is closed by the window first).
    void Form_Unload();

    static const char* const RecoverText;
    static const char* const SaveQuestion;
    // Asked before a save over a file that another program changed: Yes writes over it, No saves
    // under another name, Cancel saves nothing.
    static std::string changedOnDiskText(const std::string& file);
    // Told to a second program started on a data folder in use.
    static std::string alreadyRunningText(const std::string& folder);
    // Told when the folder cannot be locked; why: the lock's reason (see platform::FolderLock).
    static std::string folderNotLockedText(const std::string& folder, const std::string& why);
    // Told when the data folder is not used: the folder, what is wrong on the way to it, what to do,
    // and what running without it means.
    static std::string dataFolderNotUsedText(const platform::DataFolder& found);
    // Told when other users' files were found in the data folder and set aside: each by name and
    // owner, and where they are now.
    static std::string setAsideText(const platform::DataFolder& found);
    // The status bar's word while the program runs without a data folder.
    static constexpr const char* NoDataFolderStatus = "No data folder: nothing saved, no recovery copy";

  private:
    void setBusy(bool value) {
        busy_ = value;
        if (BusyChanged) BusyChanged(value);
    }
    // The busy flag for a scope; the state before comes back after it, so a save inside a
    // command does not end the command's busy time.
    class Busy {
      public:
        explicit Busy(MainSession& s) : s_(s), was_(s.busy_) { s_.setBusy(true); }
        ~Busy() { s_.setBusy(was_); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        MainSession& s_;
        bool was_;
    };
    // Marks a log-file command as running; ok() is false when another one already runs.
    class Command {
      public:
        explicit Command(MainSession& s) : s_(s), ok_(!s.commandRunning_) { s_.commandRunning_ = true; }
        ~Command() {
            if (ok_) s_.commandRunning_ = false;
        }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;
        bool ok() const { return ok_; }

      private:
        MainSession& s_;
        bool ok_;
    };
    // gData becomes a new empty log; shown false: it is to be read from a file, and the window
    // names the log it replaced until the reading is over (see logShown and ShownOnceRead).
    void replaceLog(bool shown = true);
    // The log in gData is the one shown once this goes, whichever way the open that reads it ends.
    class ShownOnceRead {
      public:
        explicit ShownOnceRead(MainSession& s) : s_(s) {}
        ~ShownOnceRead() { s_.logShown_ = s_.logNumber_; }
        ShownOnceRead(const ShownOnceRead&) = delete;
        ShownOnceRead& operator=(const ShownOnceRead&) = delete;

      private:
        MainSession& s_;
    };
    // Reads the file of the new log in gData, the progress bar shown for a long count or for two
    // exposures or more; hands the event loop its turns meanwhile.
    platform::Task<> readLogFile();
    bool saveLog();
    bool saveLogAs();
    static bool fileExists(const std::string& path);
    void pointer(int32_t p) {
        if (SetMousePointer) SetMousePointer(p);
    }
    void caption() {
        if (DisplayCaption) DisplayCaption();
    }
    void clearRecoveryStore();
    // Gives the exposures recovered from the store (each with its record's key) the comments the
    // store noted for them.
    void restoreComments(const std::string& store,
                         const std::vector<std::pair<std::shared_ptr<clsExposure>, uint64_t>>& given);
    // Writes the log to its file; the store notes the save just before the file takes its place
    // (see stored_records.h), so that an end of the program before the store is emptied does not
    // offer the saved records again.
    bool writeLogFile();
    void noteSaveInStore(const std::string& path, const FileIdentity& written);
    void setUndoSwitches();
    void moveOldSettingsFile() const;

    // The refusals of files told so far (see refusedFilesText), and the text of those not told yet
    // among files, joined.
    std::set<std::string> toldRefusals_;
    std::string untoldRefusals(const std::vector<std::string>& files);

    platform::Prompt& prompt_;
    // The data folder was looked at by claimDataFolder (empty dataFolder: none is used).
    bool dataFolderClaimed_ = false;
    std::unique_ptr<platform::FolderLock> folderLock_;
    NoExcel noExcel_;
    bool commandRunning_ = false;
    uint64_t logNumber_ = 0, logShown_ = 0;
    bool busy_ = false;
    // The CSV file the last Save As exported to instead of saving the log; empty otherwise.
    std::string csvExported_;
    // The records the store held at start-up, until the offer is answered; and the part of the
    // store before them that a save holds, when it could not be removed from the file.
    std::string recovered_;
    size_t storeSavedPart_ = 0;
    bool recoveryPending_ = false;
    // Exposures taken back (in the log itself) since the recovery store was last cleared: the store
    // still holds them, or the file saved before the clear does.
    std::set<const clsExposure*> undoneSinceStoreClear_;
    // The Open and Save As dialogs start at the name last chosen in either.
    std::string dialogFileName_;
};
