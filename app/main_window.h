// The main window: the start object of the program. It builds its controls, runs start-up in
// its fixed order (Form_Load), offers the exposures an unclean exit left behind, places its panes
// (twips layout) and asks before closing with unsaved exposures. The work without widgets lives
// in MainSession; controls are public, as other windows and later features fill them.
#pragma once

#include "app/large_values.h"
#include "app/layout.h"
#include "app/main_session.h"
#include "app/value_grid.h"
#include "chart/tavo_chart.h"
#include "platform/prompt.h"
#ifndef Q_MOC_RUN // the meta-object compiler cannot read the coroutine headers
#include "platform/task.h"
#endif

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class BoxButton;
class clsExposure;
class clsToolTip;
class CommandQueue;
class CommentBox;
class ExposureDisplay;
class ExposureNavigator;
class frmManual;
class LinkGlue;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class SpreadsheetPanel;
struct ExportPress;
namespace excel {
class Backend;
}
namespace platform {
class Prompt;
class SoundPlayer;
} // namespace platform

// What the window is given instead of finding it itself; tests give their own.
struct MainServices {
    platform::Prompt* prompt = nullptr;      // null: message boxes and dialogs on screen
    platform::SoundPlayer* sound = nullptr;  // null: Qt Multimedia
    std::string programFolder;               // empty: the executable's folder
    clsSerialPortList::DeviceSource devices; // empty: the machine's serial devices
    excel::Backend* spreadsheet = nullptr;   // null: LibreOffice Calc of the user's profile
};

class frmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmMain(QWidget* parent = nullptr);
    explicit frmMain(MainServices services, QWidget* parent = nullptr);
    ~frmMain() override;

    MainSession& session() { return *session_; }
    // Another program holds the data folder: this window did not start (the user was told) and
    // must not be shown; the program ends.
    bool dataFolderInUse() const { return dataFolderInUse_; }
    // The link to the instrument (engine, timers, status window) and the exposure display.
    LinkGlue& link() { return *link_; }
    ExposureDisplay& display() { return *display_; }
    // The spreadsheet panel and the exports to the spreadsheet.
    SpreadsheetPanel& spreadsheet() { return *spreadsheet_; }
    platform::Prompt& prompt() { return *prompt_; }
    // The manual's window: made by the first Help > Mirelon Manual, null until then.
    frmManual* manualWindow() const { return manual_.get(); }
    platform::SoundPlayer& sound() { return *sound_; }

    // Shared members of the window (the rest live in the session).
    void SetMousePointer(int32_t pointer);
    // Open windows whose form name (object name) equals name, ignoring case.
    static int32_t CountLoadedForms(const QString& name);
    // Mouse wheel over any part of the window: MK_* key state, rotation in 1/120 notches and the
    // screen position, as the chart's zoom and pan expect them.
    void MouseWheel(int32_t MouseKeys, int32_t Rotation, int32_t xPos, int32_t yPos);

    void DisplayCaption();
    // Selects the newest exposure and shows it.
    void Update_Data();
    // The empty display of New and Open: chart, grid, tiles, status panels, number box, grey
    // arrows, settings line and comment placeholder.
    void ClearDisplay();
    // A message of the program's own (the line was lost, the recovery store failed), shown in its
    // turn among the user's commands: never inside another command's dialog.
    void notice(const std::string& text, platform::MsgIcon icon, const std::string& title = "Mirelon");
    // A command (or a sequence of the link's own) ended by an exception that said what: the user
    // is told so in its turn, by what was pressed for it (commandFailedText). A message of the
    // program's own that could not be shown is shown once more instead.
    void commandFailed(const std::string& key, const std::string& what);
    // What the user is told of the command of key that failed: the caption of the item or button
    // pressed for it, or what the program was doing, and what the exception said; never the key.
    static std::string commandFailedText(const std::string& key, const std::string& what);
    // The user's commands, one at a time and in order.
    CommandQueue& commands() { return *commands_; }
    // Runs fn as the user's command key in its turn (see CommandQueue); false when the same
    // command already waits or runs.
    bool command(const std::string& key, std::function<void()> fn);
    // A command that puts another log in place of this one (New, Open, a recent file, the
    // recovery) waits or runs: a command pressed now finds another log in its turn.
    bool logBeingReplaced() const;
    // Exposure e, at place n of the log, as a command's key names it: two keys name the same
    // exposure exactly when they name the same one of the log.
    static std::string exposureKey(int32_t n, const clsExposure* e);
    // The key of Undo or Redo (command "undo" or "redo") pressed to take back or bring back meant
    // (null: none), of the menu and of the status window alike: a press that means another
    // exposure is another command.
    static std::string undoRedoKey(const char* command, const clsExposure* meant);
    // Start when the link is stopped, Stop when it runs (the button and File > Start/Stop): the
    // press means what the button showed then, even when it has to wait its turn.
    void boxStartStop_Click();
    void RefreshStatusAndUndoMenus(int32_t delay);
    // The start of the message when the manual cannot be opened.
    static const char* const ManualProblem;
    void UpdateStartStopButton();
    void RefreshPortList();
    void ArrangeControls();
    // The splitter drag, with Y relative to the splitter bar in twips.
    void HSplitter_MouseDown();
    void HSplitter_MouseMove(int32_t Y);
    void HSplitter_MouseUp();

    const MainLayout& layoutTwips() const { return layout_; }
    // The layout's view of the window, in twips.
    LayoutInput layoutInput() const;

    // Controls, named as the rest of the program knows them.
    QWidget* client = nullptr; // the client area, status bar included
    QLabel *lblExcelConnection = nullptr, *lblExcelExport = nullptr, *lblExposure = nullptr;
    BoxButton *boxInitExcel = nullptr, *boxSelectedExcel = nullptr, *boxSendExcel = nullptr,
              *boxStartStop = nullptr;
    QComboBox *combBooks = nullptr, *combSheets = nullptr, *combExport = nullptr, *comboboxPorts = nullptr;
    QLineEdit *StartCell = nullptr, *txtExposure = nullptr, *txtComment = nullptr, *txtTavoSettings = nullptr;
    std::array<QLabel*, 2> imgBack{}, imgForward{};
    std::array<QLineEdit*, 3> txtChartInfo{};
    ValueGridView* DataGrid = nullptr;
    LargeValuesView* PictureGrid = nullptr;
    TavoChart* VectorDataChart = nullptr;
    QFrame *HSplitter = nullptr, *HSplitterGray = nullptr;
    QLabel *imgConnectionOn = nullptr, *imgConnectionOff = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    std::array<QLabel*, 4> sbPanels{};
    QProgressBar* pbStatusBarProgress = nullptr;
    // Hidden debug controls.
    QLineEdit* Text1 = nullptr;
    QCheckBox *chkDbgGainS = nullptr, *chkDbgCrc = nullptr;
    QPushButton *cmdDebugA = nullptr, *cmdDebugB = nullptr;

    // Menus.
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuExposure = nullptr, *mnuMeasure = nullptr,
          *mnuView = nullptr, *mnuHelp = nullptr;
    QAction *mnuFileNew = nullptr, *mnuFileOpen = nullptr, *mnuFileSave = nullptr, *mnuFileSaveAs = nullptr,
            *mnuFileSageGraphAs = nullptr, *mnuChartToExcel = nullptr, *mnuThisToExcel = nullptr,
            *mnuAllToExcel = nullptr, *mnuFilePrint = nullptr, *mnuFileStat = nullptr,
            *mnuFileSettings = nullptr, *mnuTavoSettings = nullptr, *mnuFileExit = nullptr,
            *mnuEditCopy = nullptr, *mnuExposureRemove = nullptr, *mnuExposureUndo = nullptr,
            *mnuExposureRedo = nullptr, *mnuMeasureFDD = nullptr, *mnuHighBandwidth = nullptr,
            *mnuViewChart = nullptr, *mnuViewSettings = nullptr, *mnuViewComment = nullptr,
            *mnuViewStatus = nullptr, *mnuTestExposure = nullptr, *mnuHelpFile = nullptr,
            *mnuHelpContents = nullptr, *mnuHelpAbout = nullptr;
    std::vector<QAction*> mnuFileRecent; // 0 the separator above the list, then 1..5 and the closing one

    // The balloon tips over the two kV notice boxes (txtChartInfo 1 and 2).
    std::array<std::unique_ptr<clsToolTip>, 2> tipChartInfo;

    // Timers: the receive poll and the handshake timer belong to the link; timeTempLoad offers recovery.
    QTimer timeSp, CheckTargetTimer, timeTempLoad;

  signals:
    // Each wheel message, for the chart's zoom and pan.
    void mouseWheelMoved(int MouseKeys, int Rotation, int xPos, int yPos);
    // A recent-file item was chosen (1 = newest).
    void recentFileChosen(int index);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Form_Load();
    void Form_Unload();
    void createControls();
    void createMenus();
    void SetupButtons();
    void SetupNewBookButton();
    void SetupSelectedButton();
    void SetupSendButton();
    void showRecentMenu();
    void applyLayout();
    void hookMainWindow();
    void createDisplay();
    void connectCommands();
    void mnuExposureUndo_Click(const std::shared_ptr<clsExposure>& meant);
    void mnuExposureRedo_Click(const std::shared_ptr<clsExposure>& meant);

    // Menu handlers, one file per topic: log files (main_window_files.cpp), the instrument's
    // settings (main_window_instrument.cpp), the chart (main_window_chart.cpp), the spreadsheet
    // exports (main_window_excel.cpp) and the rest of the menu bar (main_window_menus.cpp).
    void connectMenuHandlers();
    void bindFileCommands();
    // The comments typed on received exposures go to the recovery store once the typing pauses
    // (a write per key would make the window wait on the disk), and before the window closes.
    void commentStored(const std::shared_ptr<clsExposure>& e);
    void secureComments();
    // The chart's picture as it was when the item was chosen, to a file.
    void mnuFileSageGraphAs_Click(const QImage& picture);
    void mnuChartToExcel_Click(const ExportPress& press);
    void mnuThisToExcel_Click(const ExportPress& press);
    void mnuAllToExcel_Click(const ExportPress& press);
    void mnuFilePrint_Click();
    void mnuFileSettings_Click();
    void mnuTavoSettings_Click();
    // The instrument settings command: read, dialog, write (main_window_instrument.cpp).
    platform::Task<> instrumentSettings();
    void mnuEdit_Click();
    void mnuEditCopy_Click();
    // Removes shown, the exposure that was on screen when Remove was pressed, if the log still
    // holds it.
    void mnuExposureRemove_Click(const std::shared_ptr<clsExposure>& shown);
    void mnuMeasure_Click();
    void mnuMeasureFDD_Click();
    void mnuHighBandwidth_Click();
    void mnuHelpAbout_Click();
    void mnuTestExposure_Click();
    void mnuHelpFile_Click();
    // Help > Test Exposure: "TestExposure.txt" of the program folder, taken in like a received record.
    void LoadTestExposure();
    // Shows the selected exposure again (after a dialog changed what the display shows).
    void showSelectedExposure();

    std::unique_ptr<platform::Prompt> ownPrompt_;
    std::unique_ptr<platform::SoundPlayer> ownSound_;
    platform::Prompt* prompt_ = nullptr;
    platform::SoundPlayer* sound_ = nullptr;
    std::unique_ptr<MainSession> session_;
    std::unique_ptr<ExposureDisplay> display_;
    std::unique_ptr<ExposureNavigator> navigator_;
    std::unique_ptr<CommentBox> comment_;
    QTimer commentsToStoreTimer_;
    // Tries again, every few seconds, to write what the recovery file could not take.
    QTimer storeRetryTimer_;
    std::vector<std::weak_ptr<clsExposure>> commentsToStore_;
    std::unique_ptr<LinkGlue> link_;
    std::unique_ptr<SpreadsheetPanel> spreadsheet_;
    std::unique_ptr<frmManual> manual_;
    // Declared after what the commands use: it goes first, and no command outlives them.
    std::unique_ptr<CommandQueue> commands_;
    MainLayout layout_;
    bool splitterDrag_ = false;
    bool highBandwidth_ = false; // Measure > High Bandwidth: the chart's waveforms unfiltered
    bool unloaded_ = false;
    bool dataFolderInUse_ = false;
    // The command of a message of the program's own (see notice) starts so; the rest is its text.
    static constexpr const char* kNoticeKey = "notice ";
    // The messages that could not be shown, shown once more and not yet seen.
    std::set<std::string> noticesShownAgain_;
    // What the user was last told about the port list's COM numbers: each problem once.
    std::string toldNumberingProblem_;
    qint64 lastWheel_ = -1;
};
