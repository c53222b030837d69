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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class clsData;
class clsTempFile;
class clsXlFormats;
namespace platform {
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
    bool busy = false;
    int32_t focusArea = 0;
    bool linkStopped = true;
    bool viewSettings = true, viewComment = true, viewLargeValues = true, viewChart = true;
    int32_t startRow = 1, startCol = 1;
    // The spreadsheet column after which the next waveform block starts; 1 after start-up, New and Open.
    int32_t ChartDataColumn = 1;

    // What the window does for these steps; each may be left empty.
    std::function<void(int32_t)> SetMousePointer;
    std::function<void()> Update_Data;
    std::function<void()> ClearDisplay;
    std::function<void()> DisplayCaption;
    std::function<void()> DoEvents;
    // Told when the busy flag changes, so the receive poll stays out while the log is replaced or saved.
    std::function<void(bool)> BusyChanged;

    // Start-up, in the order the window calls them.
    void createLog();         // a new empty log with both undo switches on
    void createFormats();     // the output formats
    void resolveDataFolder(); // data folder, old settings file moved in, file paths, registry store
    void readSettings();      // settings file, display names, undo switches, start cell
    std::string startCellText() const;
    void createRecentFiles();
    // Loads "exposures.tmp"; true when it holds data and the recovery offer is due.
    bool createRecoveryStore();
    void createPortList();
    void refreshPortList();
    // The port list lost the focus with entry `index` chosen.
    void comboboxPorts_LostFocus(int32_t index);

    // The recovery offer (once, after start-up) and the restore itself.
    void timeTempLoad_Timer();
    void RecoverUnsavedExposures();

    // Log-file commands that closing and recovery rely on. The two saves return true when the
    // log was written.
    void OpenFile(const std::string& path);
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();

    // Closing: true keeps the window open.
    bool Form_QueryUnload();
    // Shutdown: clears the recovery store, stores recent files and settings (the link's port
    // is closed by the window first).
    void Form_Unload();

    static const char* const RecoverText;
    static const char* const SaveQuestion;

  private:
    void setBusy(bool value) {
        busy = value;
        if (BusyChanged) BusyChanged(value);
    }
    void pointer(int32_t p) {
        if (SetMousePointer) SetMousePointer(p);
    }
    void caption() {
        if (DisplayCaption) DisplayCaption();
    }
    void clearRecoveryStore();
    void setUndoSwitches();
    void moveOldSettingsFile() const;

    platform::Prompt& prompt_;
    NoExcel noExcel_;
};
