#include "app/main_window.h"

#include "app/command_queue.h"
#include "app/event_turn.h"

#include "app/comment_box.h"
#include "app/exposure_display.h"
#include "app/large_values.h"
#include "app/link_glue.h"
#include "app/manual_window.h"
#include "app/navigator.h"
#include "app/pictures.h"
#include "app/port_list_box.h"
#include "app/spreadsheet_panel.h"
#include "app/tool_tip.h"
#include "app/value_grid.h"
#include "app/window_icon.h"
#include "link/core/serial_port_list.h"
#include "link/core/wscl32.h"
#include "link/status_window.h"
#include "model/data.h"
#include "platform/qt/box_button.h"
#include "platform/qt/fit_text.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/sound_player.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QWheelEvent>

#include <charconv>
#include <cstdint>

// The resources live in a static library: make sure they are linked and registered.
static void initResources() {
    Q_INIT_RESOURCE(mirelon);
}

namespace {

const QColor kBackground(60, 60, 60);
constexpr int32_t kStatusBarHeight = 285;

void place(QWidget* w, const TwipRect& r) {
    w->setGeometry(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width),
                   twipsToPixels(r.height));
}

QLabel* caption(QWidget* parent, const QString& text, const TwipRect& r) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: white; background: rgb(60,60,60);"));
    place(l, r);
    // Where Arial is missing the stand-in font is wider: let the caption grow rather than clip.
    if (l->sizeHint().width() > l->width()) l->resize(l->sizeHint().width(), l->height());
    return l;
}

// The balloon tip over a kV notice box.
std::unique_ptr<clsToolTip> kvTip(QWidget* box, const char* text) {
    auto tip = std::make_unique<clsToolTip>();
    tip->Style(2);
    tip->DelayTime(100);
    tip->VisibleTime(7000);
    tip->AddTitle("kV vector out of range", 1);
    tip->SetToolTipObj(box, text);
    return tip;
}

// Keys that mean editing inside a text box and a menu command elsewhere.
bool isEditingKey(const QKeyEvent* k) {
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    switch (k->key()) {
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_Z:
    case Qt::Key_Y:
        return true;
    default:
        return false;
    }
}

// MK_* key state of a wheel message.
int32_t mouseKeys(const QWheelEvent* e) {
    int32_t k = 0;
    if (e->buttons() & Qt::LeftButton) k |= 0x1;
    if (e->buttons() & Qt::RightButton) k |= 0x2;
    if (e->modifiers() & Qt::ShiftModifier) k |= 0x4;
    if (e->modifiers() & Qt::ControlModifier) k |= 0x8;
    if (e->buttons() & Qt::MiddleButton) k |= 0x10;
    return k;
}

} // namespace

frmMain::frmMain(QWidget* parent) : frmMain(MainServices{}, parent) {}

frmMain::frmMain(MainServices services, QWidget* parent) : QMainWindow(parent) {
    initResources();
    setObjectName(QStringLiteral("frmMain"));
    if (services.prompt == nullptr) {
        ownPrompt_ = std::make_unique<platform::QtPrompt>(this);
        services.prompt = ownPrompt_.get();
    }
    if (services.sound == nullptr) {
        ownSound_ = std::make_unique<platform::QtSoundPlayer>();
        services.sound = ownSound_.get();
    }
    prompt_ = services.prompt;
    sound_ = services.sound;
    session_ = std::make_unique<MainSession>(*prompt_, services.programFolder);
    session_->deviceSource = std::move(services.devices);
    if (!session_->claimDataFolder()) {
        dataFolderInUse_ = true;
        return;
    }
    session_->SetMousePointer = [this](int32_t p) { SetMousePointer(p); };
    session_->DisplayCaption = [this] { DisplayCaption(); };
    session_->Update_Data = [this] { Update_Data(); };
    bindFileCommands();

    showFocusMarks();
    createControls();
    createMenus();
    Form_Load();
    commands_ = std::make_unique<CommandQueue>();
    commands_->failed = [this](const std::string& key, const std::string& what) { commandFailed(key, what); };
    // The link needs the recovery store and the settings that the load has just read.
    link_ = std::make_unique<LinkGlue>(*this, *commands_);
    link_->arrival().StoreFailed = [this](const std::string& text) {
        notice(text, platform::MsgIcon::Exclamation);
        storeRetryTimer_.start();
    };
    // Space freed on the disk with no record arriving: what waits is written all the same.
    storeRetryTimer_.setInterval(2000);
    connect(&storeRetryTimer_, &QTimer::timeout, this, [this] {
        if (link_->arrival().retryStore()) storeRetryTimer_.stop();
    });
    spreadsheet_ = std::make_unique<SpreadsheetPanel>(*this, services.spreadsheet);
    connectCommands();
}

frmMain::~frmMain() {
    if (commands_) commands_->shutDown();
    if (link_) link_->closePort();
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

void frmMain::createControls() {
    // The window's own font, small enough for the captions of the fixed top band.
    setFont(platform::sansFont(8.25));
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, kBackground);
    client->setPalette(pal);
    setCentralWidget(client);

    // The top band keeps its places whatever the window's size.
    lblExcelConnection = caption(client, QStringLiteral("Excel connection"), {120, 120, 1455, 255});
    lblExcelExport = caption(client, QStringLiteral("Excel export"), {7920, 120, 975, 255});
    lblExposure = caption(client, QStringLiteral("Exposure"), {10800, 120, 1095, 255});
    boxInitExcel = new BoxButton(client);
    place(boxInitExcel, {120, 360, 855, 315});
    combBooks = new QComboBox(client);
    place(combBooks, {1080, 360, 2175, 330});
    combSheets = new QComboBox(client);
    place(combSheets, {3360, 360, 2175, 330});
    StartCell = new QLineEdit(QStringLiteral("A1"), client);
    // Grown into the gaps beside it (3 pixels are left on each side), for cells such as AAB1500;
    // longer ones shrink the font.
    place(StartCell, {5580, 360, 855, 315});
    keepTextWhole(StartCell);
    boxSelectedExcel = new BoxButton(client);
    place(boxSelectedExcel, {6480, 360, 1215, 315});
    boxSendExcel = new BoxButton(client);
    place(boxSendExcel, {7920, 360, 495, 315});
    combExport = new QComboBox(client);
    place(combExport, {8520, 360, 1420, 330});
    for (int i = 0; i < 2; ++i) {
        imgBack[i] = new QLabel(client);
        imgBack[i]->setPixmap(arrowPicture(false, i == 0));
        place(imgBack[i], {9960, 360, 750, 375});
        imgForward[i] = new QLabel(client);
        imgForward[i]->setPixmap(arrowPicture(true, i == 0));
        place(imgForward[i], {11640, 360, 750, 375});
    }
    txtExposure = new QLineEdit(client);
    txtExposure->setAlignment(Qt::AlignCenter);
    place(txtExposure, {10680, 360, 975, 285});
    keepTextWhole(txtExposure); // up to "32767 of 32767" between the arrows

    // The panes below the band; the layout places them.
    DataGrid = new ValueGridView(client);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    PictureGrid = new LargeValuesView(client);
    PictureGrid->setObjectName(QStringLiteral("PictureGrid"));
    PictureGrid->setAutoFillBackground(true);
    QPalette tiles = PictureGrid->palette();
    tiles.setColor(QPalette::Window, QColor(45, 45, 45));
    PictureGrid->setPalette(tiles);
    txtComment = new QLineEdit(client);
    commentPaneLook(txtComment);
    for (auto& box : txtChartInfo) {
        box = new QLineEdit(client);
        darkPaneLook(box);
    }
    HSplitter = new QFrame(client);
    HSplitterGray = new QFrame(client);
    for (auto [bar, colour] :
         {std::pair{HSplitter, QColor(136, 136, 136)}, std::pair{HSplitterGray, QColor(130, 171, 165)}}) {
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, colour);
        bar->setPalette(p);
        bar->setCursor(Qt::SizeVerCursor);
    }
    HSplitterGray->hide();
    HSplitter->installEventFilter(this);
    VectorDataChart = new TavoChart(client);
    VectorDataChart->setLog([this]() -> const clsData* { return session_->gData.get(); });
    VectorDataChart->setSettings(&session_->ctx);
    VectorDataChart->setPrompt(prompt_);
    // Its first save starts where the log's dialogs last were.
    VectorDataChart->setDialogFolder([this] { return session_->dialogFolder(); });
    txtTavoSettings = new QLineEdit(client);
    darkPaneLook(txtTavoSettings);
    auto* ports = new PortListBox(client);
    comboboxPorts = ports;
    comboboxPorts->installEventFilter(this);
    // The COM setting follows every choice at once, so Start opens the entry shown; opening the
    // list lists the ports anew.
    connect(comboboxPorts, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (session_->portList)
            session_->ctx.COM =
                session_->ports.SelectPortFromCombo(*session_->portList, index, session_->ctx.COM);
    });
    connect(ports, &PortListBox::aboutToPopup, this, &frmMain::RefreshPortList);
    imgConnectionOn = new QLabel(client);
    imgConnectionOn->setPixmap(connectionPicture(true));
    imgConnectionOff = new QLabel(client);
    imgConnectionOff->setPixmap(connectionPicture(false));
    boxStartStop = new BoxButton(client);

    sbStatusBar = new QStatusBar(client);
    sbStatusBar->setSizeGripEnabled(false);
    for (size_t i = 0; i < sbPanels.size(); ++i) {
        sbPanels[i] = new QLabel(sbStatusBar);
        sbPanels[i]->setStyleSheet(QStringLiteral("color: white;"));
        // Shares by the usual length of each panel's text: link state, number, serials, date.
        static constexpr int kPanelShares[4] = {3, 3, 4, 5};
        sbStatusBar->addWidget(sbPanels[i], kPanelShares[i]);
    }
    pbStatusBarProgress = new QProgressBar(client);

    Text1 = new QLineEdit(client);
    chkDbgGainS = new QCheckBox(QStringLiteral("kVp / S+Gain"), client);
    chkDbgGainS->setToolTip(QStringLiteral("kVp+radiation or S+Gain vectors"));
    cmdDebugA = new QPushButton(QStringLiteral("dbg"), client);
    cmdDebugA->setToolTip(QStringLiteral("Debug command"));
    cmdDebugB = new QPushButton(QStringLiteral("dbg"), client);
    cmdDebugB->setToolTip(QStringLiteral("Debug command"));
    chkDbgCrc = new QCheckBox(QStringLiteral("crc"), client);
    chkDbgCrc->setToolTip(QStringLiteral("Turn CRC on/off"));
    connect(cmdDebugA, &QPushButton::clicked, this, [this] {
        session_->gData->UndoRedoExcel = !session_->gData->UndoRedoExcel;
        cmdDebugA->setText(session_->gData->UndoRedoExcel ? QStringLiteral("True") : QStringLiteral("False"));
    });
    connect(cmdDebugB, &QPushButton::clicked, this, [this] {
        session_->gData->UndoRedoMirelon = !session_->gData->UndoRedoMirelon;
        cmdDebugB->setText(session_->gData->UndoRedoMirelon ? QStringLiteral("True")
                                                            : QStringLiteral("False"));
    });

    createDisplay();

    connect(&timeTempLoad, &QTimer::timeout, this, [this] {
        timeTempLoad.stop(); // it fires once
        // A command of its own: not over another command, nor inside its dialog.
        commands_->submit("recovery", [this] { return session_->timeTempLoad_Timer(); });
    });
}

void frmMain::Form_Load() {
    MainSession& s = *session_;
    s.linkStopped = true;
    resize(twipsToPixels(kStartWidth), twipsToPixels(kStartHeight));
    SetupButtons();

    combExport->clear();
    combExport->addItems(
        {QStringLiteral("Waveforms"), QStringLiteral("This exposure"), QStringLiteral("All exposures")});
    combExport->setCurrentIndex(2);
    SetIcon(this, "AAA", true);

    DataGrid->clear();
    DataGrid->setRowCount(0);
    DataGrid->setColumnCount(0);
    DataGrid->horizontalHeader()->hide();
    DataGrid->verticalHeader()->hide();
    DataGrid->setStyleSheet(QStringLiteral("QTableWidget:!focus { selection-background-color: transparent; "
                                           "selection-color: palette(text); }"));
    for (auto* box : txtChartInfo)
        box->hide();
    for (QLabel* p : sbPanels)
        p->clear();
    txtExposure->clear();
    pbStatusBarProgress->setParent(sbStatusBar);
    pbStatusBarProgress->hide();
    imgBack[0]->hide();
    imgForward[0]->hide();
    imgBack[1]->show();
    imgForward[1]->show();

    splitterDrag_ = false;
    if (layout() != nullptr) layout()->activate();
    const int32_t inner =
        pixelsToTwips(client->height() > 0 ? client->height() : height() - menuBar()->sizeHint().height());
    layout_.HSplitter.top = initialSplitterTop(inner, kStatusBarHeight);
    layout_.HSplitter.height = 60;
    layout_.HSplitter.left = 0;
    layout_.HSplitter.width = pixelsToTwips(client->width());
    layout_.HSplitterGray = layout_.HSplitter;

    s.ExcelConnected = false;
    // The start cell box holds its design text here.
    combBooks->clear();
    combBooks->addItem(QStringLiteral("No Book Selected"));
    combBooks->setCurrentIndex(0);
    combSheets->clear();
    combSheets->addItem(QStringLiteral("No Sheet Selected"));
    combSheets->setCurrentIndex(0);

    s.createLog();
    s.createFormats();
    s.resolveDataFolder();
    if (s.dataFolder.empty()) {
        // Said for as long as it lasts, beside the link's state.
        auto* none = new QLabel(QString::fromLatin1(MainSession::NoDataFolderStatus), sbStatusBar);
        none->setObjectName(QStringLiteral("sbNoDataFolder"));
        none->setStyleSheet(QStringLiteral("color: white;"));
        sbStatusBar->addPermanentWidget(none);
    }
    if (const std::string refused = s.refusedFilesText(); !refused.empty())
        notice(refused, platform::MsgIcon::Exclamation);
    s.readSettings();
    StartCell->setText(QString::fromStdString(s.startCellText()));

    setMinimumSize(twipsToPixels(kMinWidth), twipsToPixels(kMinHeight));
    s.focusArea = 0;
    DisplayCaption();
    RefreshStatusAndUndoMenus(0);
    hookMainWindow();
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, chkDbgGainS, cmdDebugA, cmdDebugB, chkDbgCrc})
        w->hide();
    s.AppLostFocus = false;

    mnuViewSettings->setChecked(true);
    s.viewSettings = true;
    txtTavoSettings->setVisible(true);
    mnuViewComment->setChecked(true);
    s.viewComment = true;
    txtComment->setVisible(true);
    s.viewLargeValues = s.ctx.ShowLargeValues;
    if (s.viewLargeValues) {
        PictureGrid->raise();
        // The grid lies hidden behind the tiles: the keyboard passes it by.
        DataGrid->setFocusPolicy(Qt::NoFocus);
    } else {
        DataGrid->raise();
    }
    mnuViewChart->setChecked(s.ctx.ShowChart);
    s.viewChart = s.ctx.ShowChart;

    mnuTavoSettings->setEnabled(false);
    UpdateStartStopButton();
    s.createRecentFiles();
    showRecentMenu();
    s.recentFiles->Refreshed = [this] { showRecentMenu(); };

    tipChartInfo[0] = kvTip(txtChartInfo[1], "To view a reliable kV waveform please increase the radiation "
                                             "output by increasing mA \r\nor decreasing the distance.");
    tipChartInfo[1] =
        kvTip(txtChartInfo[2],
              "The kV waveform is not displayed due to unfavorable signal to noise ratios.\r\n\r\nTo "
              "view a kV waveform please increase the radiation output by increasing mA \r\nor "
              "decreasing the distance.\r\n\r\nOr, activate the display of a reference kV waveform "
              "in the Settings menu.");
    txtChartInfo[0]->clear();
    txtChartInfo[0]->hide();
    txtChartInfo[1]->setText(QStringLiteral("kV waveform displayed for reference only"));
    txtChartInfo[1]->hide();
    txtChartInfo[2]->setText(QStringLiteral("kV waveform not displayed"));
    txtChartInfo[2]->hide();

    const bool offer = s.createRecoveryStore();
    if (const std::string found = s.storeLoadText(); !found.empty())
        notice(found, platform::MsgIcon::Exclamation);
    if (offer) {
        timeTempLoad.setSingleShot(true);
        timeTempLoad.setInterval(500);
        timeTempLoad.start();
    } else {
        timeTempLoad.stop();
    }

    const bool skin = s.ctx.SkinStyle;
    txtTavoSettings->setEnabled(!skin);
    for (auto* box : txtChartInfo)
        box->setEnabled(!skin);
    PictureGrid->update();
    txtComment->setText(QStringLiteral("Comment"));

    s.createPortList();
    RefreshPortList();
    ArrangeControls();
}

void frmMain::createDisplay() {
    DisplayPanes panes;
    panes.DataGrid = DataGrid;
    panes.PictureGrid = PictureGrid;
    panes.txtTavoSettings = txtTavoSettings;
    panes.txtComment = txtComment;
    panes.txtChartInfo = txtChartInfo;
    panes.VectorDataChart = VectorDataChart;
    panes.boxStartStop = boxStartStop;
    LogSource log = [this]() -> clsData& { return *session_->gData; };
    display_ = std::make_unique<ExposureDisplay>(session_->ctx, log, panes, session_->focusArea);
    display_->setNames(&session_->names);
    display_->ArrangeControls = [this] { ArrangeControls(); };
    display_->DisplayCaption = [this] { DisplayCaption(); };
    display_->SetMousePointer = [this](int32_t p) { SetMousePointer(p); };

    NavigatorWidgets nav;
    nav.imgBack = imgBack;
    nav.imgForward = imgForward;
    nav.txtExposure = txtExposure;
    nav.panels = {sbPanels[1], sbPanels[2], sbPanels[3]};
    navigator_ = std::make_unique<ExposureNavigator>(log, *display_, nav);
    navigator_->installKeyPreview(this);
    comment_ = std::make_unique<CommentBox>(log, txtComment, prompt_);
    comment_->Stored = [this](const std::shared_ptr<clsExposure>& e) { commentStored(e); };
    commentsToStoreTimer_.setSingleShot(true);
    connect(&commentsToStoreTimer_, &QTimer::timeout, this, &frmMain::secureComments);
}

void frmMain::connectCommands() {
    connect(boxStartStop, &BoxButton::clicked, this, &frmMain::boxStartStop_Click);
    connect(mnuFileStat, &QAction::triggered, this, &frmMain::boxStartStop_Click);
    // Shown or hidden as the item's last click says.
    connect(mnuViewStatus, &QAction::triggered, this, [this](bool on) {
        commands_->submit(
            "status window", [this, on] { return link_->mnuViewStatus_Click(on); },
            CommandQueue::Again::Latest);
    });
    // Undo and Redo of the menu and of the status window are one command each. Each acts on the
    // exposure it would have taken back or brought back when pressed, or on none.
    connect(mnuExposureUndo, &QAction::triggered, this, [this] {
        const clsData::ExpRef meant = session_->gData->UndoTarget();
        command(undoRedoKey("undo", meant.get()), [this, meant] { mnuExposureUndo_Click(meant); });
    });
    connect(mnuExposureRedo, &QAction::triggered, this, [this] {
        const clsData::ExpRef meant = session_->gData->RedoTarget();
        command(undoRedoKey("redo", meant.get()), [this, meant] { mnuExposureRedo_Click(meant); });
    });
    connectMenuHandlers();
}

void frmMain::boxStartStop_Click() {
    const bool start = session_->linkStopped;
    LinkEngine& engine = link_->engine();
    commands_->submit(start ? "start" : "stop",
                      [&engine, start] { return linkStep(engine.startOrStop(start)); });
}

bool frmMain::command(const std::string& key, std::function<void()> fn) {
    return commands_->submit(key, [fn = std::move(fn)] { return CommandQueue::act(fn); });
}

bool frmMain::logBeingReplaced() const {
    for (const std::string& key : commands_->keys())
        if (key == "new" || key == "open" || key == "recovery" || key.starts_with("recent ")) return true;
    return false;
}

namespace {
// The exposure object itself: the command that names it holds it, so no other one takes its
// address while the command waits or runs.
std::string exposureId(const clsExposure* e) {
    char id[2 * sizeof(uintptr_t) + 1] = {};
    std::to_chars(id, id + sizeof id - 1, reinterpret_cast<uintptr_t>(e), 16);
    return id;
}
} // namespace

std::string frmMain::exposureKey(int32_t n, const clsExposure* e) {
    // Its place for the reader; the place alone may name another exposure by the command's turn
    // (a repeated record takes the place of its damaged first copy).
    return "exposure " + std::to_string(n) + " (" + exposureId(e) + ")";
}

std::string frmMain::undoRedoKey(const char* command, const clsExposure* meant) {
    return std::string(command) + (meant ? " exposure (" + exposureId(meant) + ")" : " nothing");
}

void frmMain::notice(const std::string& text, platform::MsgIcon icon, const std::string& title) {
    // Never begun inside the link's handler that found it: the box would hold the link up.
    QTimer::singleShot(0, this, [this, text, icon, title] {
        command(kNoticeKey + text, [this, text, icon, title] {
            prompt_->messageBox(text, platform::MsgButtons::Ok, icon, title);
            noticesShownAgain_.erase(text);
        });
    });
}

namespace {
// The items and buttons pressed for the commands, by the start of the command's key (the rest of
// a key names what the press meant: a log, an exposure, a book), with the captions they show
// (access keys left out). A whole key is followed by nothing.
struct Pressed {
    std::string key;
    bool whole;
    const char* caption;
};
const std::vector<Pressed>& pressedItems() {
    static const std::vector<Pressed> items = {
        {"new", true, "New"},
        {"open", true, "Open..."},
        {"save log ", false, "Save"},
        {"save as log ", false, "Save As..."},
        {"save graph as", true, "Save Waveforms As..."},
        // Send in a mode of the export list is the File menu's export of the same number.
        {SpreadsheetPanel::exportName(0) + std::string(" "), false, "Export Waveforms to Excel"},
        {SpreadsheetPanel::exportName(1) + std::string(" "), false, "Export this Exposure to Excel"},
        {SpreadsheetPanel::exportName(2) + std::string(" "), false, "Export all Exposures to Excel"},
        {SpreadsheetPanel::exportName(-1) + std::string(" "), false, "Send"},
        {"print", true, "Print"},
        {"start", true, "Start"},
        {"stop", true, "Stop"},
        {"settings", true, "Settings..."},
        {"instrument settings", true, "Instrument Settings..."},
        {"remove ", false, "Remove  this Exposure"},
        {"undo ", false, "Undo"},
        {"redo ", false, "Redo"},
        {"fdd", true, "FDD Compensation..."},
        {"status window", true, "Status Window"},
        {"test exposure", true, "Test Exposure"},
        {"new book", true, "New Book"},
    };
    return items;
}

// The program's own work, and choices made in the status window, told by what they were doing.
const std::pair<const char*, const char*> kDoings[] = {
    {"recovery", "the recovery of the unsaved exposures"},
    {"handshake", "the handshake with the instrument"},
    {"sensor", "the choice of the sensor"},
    {"waveform length", "the choice of the waveform length"},
    {"close", "the closing of the window"},
};
} // namespace

std::string frmMain::commandFailedText(const std::string& key, const std::string& what) {
    const std::string reason = what.empty() ? "." : ": " + what;
    if (key.starts_with("recent "))
        return "Mirelon could not open the recent file \"" +
               platform::fromQt(QString::fromStdString(key.substr(7))) + "\"" + reason;
    for (const Pressed& p : pressedItems())
        if (p.whole ? key == p.key : key.starts_with(p.key))
            return "Mirelon could not complete \"" + std::string(p.caption) + "\"" + reason;
    for (const auto& [k, doing] : kDoings)
        if (key == k) return "Mirelon could not complete " + std::string(doing) + reason;
    return "Mirelon could not complete a command" + reason;
}

void frmMain::commandFailed(const std::string& key, const std::string& what) {
    // A message that could not be shown is shown once more, itself: a box about it would say less,
    // and could not be shown either. One that fails again is left.
    if (key.starts_with(kNoticeKey)) {
        const std::string text = key.substr(std::string_view(kNoticeKey).size());
        if (noticesShownAgain_.insert(text).second)
            notice(text, platform::MsgIcon::Exclamation);
        else
            noticesShownAgain_.erase(text);
        return;
    }
    notice(commandFailedText(key, what), platform::MsgIcon::Stop);
}

void frmMain::Update_Data() {
    display_->Update_Data();
}

void frmMain::mnuExposureUndo_Click(const std::shared_ptr<clsExposure>& meant) {
    session_->UndoExp(meant);
    RefreshStatusAndUndoMenus(0);
    Update_Data();
}

void frmMain::mnuExposureRedo_Click(const std::shared_ptr<clsExposure>& meant) {
    const bool redone = session_->RedoExp(meant);
    RefreshStatusAndUndoMenus(0);
    Update_Data();
    if (frmStatus* f = link_->status().loaded(); f != nullptr && redone) f->LastExpCount += 1;
}

void frmMain::hookMainWindow() {
    // Wheel messages anywhere in the window reach the chart's zoom and pan first.
    qApp->installEventFilter(this);
}

void frmMain::SetupButtons() {
    UpdateStartStopButton();
    SetupNewBookButton();
    SetupSelectedButton();
    SetupSendButton();
}

void frmMain::UpdateStartStopButton() {
    place(boxStartStop, layout_.boxStartStop);
    DrawBoxButton(boxStartStop, session_->linkStopped ? QStringLiteral("Start") : QStringLiteral("Stop"), 8,
                  true);
    const bool on = mnuTavoSettings != nullptr && mnuTavoSettings->isEnabled();
    imgConnectionOn->setVisible(on);
    imgConnectionOff->setVisible(!on);
}

void frmMain::SetupNewBookButton() {
    DrawBoxButton(boxInitExcel, QStringLiteral("New Book"), 8, false);
}

void frmMain::SetupSelectedButton() {
    DrawBoxButton(boxSelectedExcel, QStringLiteral("Get active cell"), 8, false);
}

void frmMain::SetupSendButton() {
    DrawBoxButton(boxSendExcel, QStringLiteral("Send"), 8, false);
}

void frmMain::RefreshPortList() {
    session_->refreshPortList();
    showPortEntries(comboboxPorts, session_->ports);
    const std::string problem = session_->portList ? session_->portList->numberingProblem() : "";
    if (!problem.empty() && problem != toldNumberingProblem_) notice(problem, platform::MsgIcon::Exclamation);
    toldNumberingProblem_ = problem;
}

void frmMain::SetMousePointer(int32_t pointer) {
    const auto apply = [pointer](QWidget* w) {
        if (w == nullptr) return;
        if (pointer == 11)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    };
    apply(this);
    VectorDataChart->MousePointer(pointer);
    apply(DataGrid);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(QStringLiteral("frmStatus"), Qt::CaseInsensitive) == 0) apply(w);
}

int32_t frmMain::CountLoadedForms(const QString& name) {
    int32_t n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) ++n;
    return n;
}

void frmMain::MouseWheel(int32_t MouseKeys, int32_t Rotation, int32_t xPos, int32_t yPos) {
    Text1->setText(QString::number(MouseKeys));
    if (display_) display_->MouseWheel(MouseKeys, Rotation, xPos, yPos);
    emit mouseWheelMoved(MouseKeys, Rotation, xPos, yPos);
}

void frmMain::DisplayCaption() {
    QString t = QStringLiteral("Mirelon");
    const clsData* log = session_->gData.get();
    const QString file = log != nullptr ? platform::pathToQt(log->FileName()) : QString();
    if (log != nullptr && log->DataChanged())
        t += file.isEmpty() ? QStringLiteral(" *") : QStringLiteral(" - ") + file + QStringLiteral(" *");
    else if (!file.isEmpty())
        t += QStringLiteral(" - ") + file;
    setWindowTitle(t);
}

void frmMain::RefreshStatusAndUndoMenus(int32_t delay) {
    if (link_) link_->status().RefreshStatus(!session_->linkStopped, link_->engine().receiving(), delay);
    const clsData& log = *session_->gData;
    const auto step = [](QAction* item, bool can, const QString& yes, const QString& no) {
        if (!item->isEnabled() && can) {
            item->setEnabled(true);
            item->setText(yes);
        } else if (item->isEnabled() && !can) {
            item->setEnabled(false);
            item->setText(no);
        }
    };
    step(mnuExposureUndo, log.CanUndo(), QStringLiteral("Undo Exposure"), QStringLiteral("Can't Undo"));
    step(mnuExposureRedo, log.CanRedo(), QStringLiteral("Redo Exposure"), QStringLiteral("Can't Redo"));
}

LayoutInput frmMain::layoutInput() const {
    LayoutInput in;
    const QRect outer = frameGeometry();
    in.outerWidth = pixelsToTwips(outer.width());
    in.outerHeight = pixelsToTwips(outer.height());
    in.innerWidth = pixelsToTwips(client->width());
    in.innerHeight = pixelsToTwips(client->height());
    in.statusBarHeight = kStatusBarHeight;
    in.panel1Left = pixelsToTwips(sbPanels[0]->x());
    in.panel1Width = pixelsToTwips(sbPanels[0]->width());
    in.bx = kTwipsPerPixel;
    in.by = kTwipsPerPixel;
    in.settingsShown = session_->viewSettings;
    in.commentShown = session_->viewComment;
    in.chartShown = mnuViewChart->isChecked();
    return in;
}

void frmMain::ArrangeControls() {
    const LayoutInput in = layoutInput();
    sbStatusBar->setGeometry(0, client->height() - twipsToPixels(kStatusBarHeight), client->width(),
                             twipsToPixels(kStatusBarHeight));
    ::ArrangeControls(in, layout_);
    applyLayout();
    VectorDataChart->ResetCursors();
}

void frmMain::applyLayout() {
    const MainLayout& c = layout_;
    place(DataGrid, c.DataGrid);
    place(PictureGrid, c.PictureGrid);
    place(txtComment, c.txtComment);
    for (auto* box : txtChartInfo) {
        place(box, c.txtChartInfo);
        if (c.chartInfoHidden) box->hide();
    }
    place(HSplitter, c.HSplitter);
    place(HSplitterGray, c.HSplitterGray);
    place(VectorDataChart, c.VectorDataChart);
    VectorDataChart->setVisible(c.chartVisible);
    place(txtTavoSettings, c.txtTavoSettings);
    place(comboboxPorts, c.comboboxPorts);
    place(imgConnectionOn, c.imgConnectionOn);
    place(imgConnectionOff, c.imgConnectionOff);
    place(boxStartStop, c.boxStartStop);
    place(pbStatusBarProgress, c.pbStatusBarProgress);
    DataGrid->SizeGridCols(font());
    if (DataGrid->rowCount() > 0) DataGrid->setCurrentCell(0, 1);
    PictureGrid->update();
}

void frmMain::HSplitter_MouseDown() {
    splitterDrag_ = true;
    layout_.HSplitterGray.top = layout_.HSplitter.top;
    place(HSplitterGray, layout_.HSplitterGray);
    HSplitterGray->raise();
    HSplitterGray->show();
}

void frmMain::HSplitter_MouseMove(int32_t Y) {
    if (!splitterDrag_) return;
    layout_.HSplitterGray.top =
        splitterDragTop(layout_.HSplitter.top + Y, pixelsToTwips(frameGeometry().height()));
    place(HSplitterGray, layout_.HSplitterGray);
}

void frmMain::HSplitter_MouseUp() {
    splitterDrag_ = false;
    HSplitterGray->hide();
    layout_.HSplitter.top = layout_.HSplitterGray.top;
    ArrangeControls();
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
    // Ctrl+C, X, Z and Y inside a text box copy, cut, undo and redo its text; the menu commands on
    // these keys act when no text box has the focus. A read-only box has nothing to cut, undo or
    // redo, so there the menu commands act; its Ctrl+C stays its own copy unless Edit > Copy
    // serves that box (the settings text).
    if (e->type() == QEvent::ShortcutOverride && isEditingKey(static_cast<QKeyEvent*>(e))) {
        if (const auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            const bool copy = static_cast<QKeyEvent*>(e)->key() == Qt::Key_C;
            if (box->isReadOnly() && (!copy || box == txtTavoSettings)) {
                e->ignore(); // not the box's: the menu's shortcut goes ahead
                return true;
            }
            e->accept();
            return false;
        }
    }
    if (watched == HSplitter) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            HSplitter_MouseDown();
            return true;
        case QEvent::MouseMove:
            HSplitter_MouseMove(pixelsToTwips(static_cast<QMouseEvent*>(e)->position().toPoint().y()));
            return true;
        case QEvent::MouseButtonRelease:
            HSplitter_MouseUp();
            return true;
        default:
            break;
        }
    }
    // The list's own drop-down takes the focus for a moment: that is no leaving of the list.
    if (watched == comboboxPorts && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        session_->comboboxPorts_LostFocus(comboboxPorts->currentIndex());
        RefreshPortList();
    }
    if (e->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(e);
        // A wheel event travels up the widget tree: route it once. Only a turn of the wheel counts:
        // a sideways one (tilted wheel, touchpad swipe) has no rotation to zoom or pan by.
        if (w != nullptr && w->window() == this && wheel->angleDelta().y() != 0 &&
            static_cast<qint64>(wheel->timestamp()) != lastWheel_) {
            lastWheel_ = static_cast<qint64>(wheel->timestamp());
            const QPoint g = wheel->globalPosition().toPoint();
            MouseWheel(mouseKeys(wheel), wheel->angleDelta().y(), g.x(), g.y());
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::changeEvent(QEvent* e) {
    // Another program may have changed the spreadsheet's books meanwhile.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) session_->AppLostFocus = true;
    QMainWindow::changeEvent(e);
}

void frmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ArrangeControls();
}

void frmMain::closeEvent(QCloseEvent* e) {
    if (dataFolderInUse_) { // never started: nothing of the folder is this window's to write
        e->accept();
        return;
    }
    if (!unloaded_) {
        // Not while a dialog is open (the window system keeps the user's close from it; a close of
        // the session's may still come): the command behind the dialog is still running, and the
        // close question would open inside it.
        if (QApplication::activeModalWidget() != nullptr) {
            e->ignore();
            return;
        }
        // A long open lets events in; a save asked for now would write the part read so far over
        // the file being read. The window closes, with its question, once that command is over.
        // Any other command waiting for the instrument does not hold the close up: the question
        // comes now, and that command goes on if the user stays.
        if (session_->fileCommandRunning()) {
            e->ignore();
            command("close", [this] { QTimer::singleShot(0, this, [this] { close(); }); });
            return;
        }
        if (session_->Form_QueryUnload()) {
            e->ignore();
            return;
        }
        Form_Unload();
    }
    e->accept();
}

void frmMain::Form_Unload() {
    unloaded_ = true;
    // No command goes on after this: the one waiting for the instrument is dropped where it waits.
    commands_->shutDown();
    timeTempLoad.stop(); // a closed window offers nothing; the store waits for the next start
    secureComments();    // the store may outlive this run (records not yet recovered)
    storeRetryTimer_.stop();
    if (link_) link_->arrival().retryStore(); // a last try at what the store could not take
    if (link_) link_->closePort();            // nothing is sent to the instrument on the way out
    // An office that never answers again must not hold the program's end.
    if (spreadsheet_) spreadsheet_->close();
    session_->Form_Unload();
    for (auto& tip : tipChartInfo)
        tip.reset();
    // The program's other windows go too, the last opened first; an open calibration warning
    // among them, or it would keep the program running with no main window.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const QString name = (*it)->objectName();
        if (*it != this && (name.startsWith(QStringLiteral("frm")) || name.startsWith(QStringLiteral("dlg"))))
            (*it)->close();
    }
}
