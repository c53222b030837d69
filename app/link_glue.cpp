/*
 * Connects the main window to the link engine. LinkGlue owns the engine, binds the engine's six
 * LinkTimers to Qt timers, and serves the observer, status-host and arrival-hook interfaces by
 * forwarding to the window, its session, the status window or the engine. The status window's
 * sensor and mode choices go through the command queue, and the arrival's answers reach the engine
 * through LineAnswer. Destruction unhooks the arrival and the session's busy callback before
 * shutting the engine down and stopping the timers.
 */
#include "app/link_glue.h"

#include <algorithm>

#include "app/command_queue.h"
#include "app/event_turn.h"
#include "app/exposure_display.h"
#include "app/main_window.h"
#include "app/port_list_box.h"
#include "app/spreadsheet_panel.h"
#include "app/window_icon.h"
#include "link/calibration_warning.h"
#include "link/status_window.h"
#include "link/tavo_settings_dialog.h"
#include "model/data.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScreen>

QPoint besideMainWindow(const QRect& mainFrame, const QSize& statusFrame, const QRect& screen) {
    constexpr int kGap = 4;
    // QRect::right() is left + width - 1, hence the + 1. Example on a screen 0..1919: a main frame
    // at 100, 1500 wide (right 1599), with a 500-wide status frame gives 1604, which overflows;
    // 100 - 4 - 500 = -404 is off the left, so x = 1600 - 500 = 1100.
    int x = mainFrame.right() + 1 + kGap;
    if (x + statusFrame.width() > screen.right() + 1) {
        x = mainFrame.left() - kGap - statusFrame.width();
        if (x < screen.left()) x = mainFrame.right() + 1 - statusFrame.width();
    }
    // std::max keeps the upper bound from falling below the lower one when the frame is wider or
    // taller than the screen, as std::clamp requires; such a frame then starts at the screen's
    // left or top edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - statusFrame.width()));
    const int y = std::clamp(mainFrame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - statusFrame.height()));
    return {x, y};
}

// Declaration order carries this list: clock_ exists before the engine takes it, commands_ before
// status_, and the four owned QTimers before their bindings. CheckTargetTimer and turnTimer are
// bound as one-shots.
LinkGlue::LinkGlue(frmMain& window, CommandQueue& commands, SioApi* sio)
    : w_(window), queue_(commands),
      engine_(std::make_unique<LinkEngine>(window.session().ctx, clock_, *this, sio ? *sio : quillonSio())),
      status_(*this, commands_),
      poll_(engine_->timeSp, window.timeSp, false, [this] { engine_->timeSp_Timer(); }),
      check_(engine_->CheckTargetTimer, window.CheckTargetTimer, true,
             [this] { engine_->CheckTargetTimer_Timer(); }),
      collect_(engine_->collectTimer, collectTimer_, false, [this] { engine_->collectTimer_Timer(); }),
      frame_(engine_->frameTimer, frameTimer_, false, [this] { engine_->frameTimer_Timer(); }),
      step_(engine_->stepTimer, stepTimer_, false, [this] { engine_->stepTimer_Timer(); }),
      turn_(engine_->turnTimer, turnTimer_, true, [this] { engine_->turnTimer_Timer(); }) {
    MainSession& s = w_.session();
    // The log getter reads s.gData on each call, so the arrival follows the log after it is
    // replaced.
    arrival_ = std::make_unique<ExposureArrival>(
        s.ctx, [&s]() -> clsData& { return *s.gData; }, *s.tempFile, s.incomingExposureFile);
    arrival_->setAnswer(&answer_);
    arrival_->setSound(&w_.sound());
    arrival_->setSettings(&s.settings);
    arrival_->setHooks(this);
    s.BusyChanged = [this](bool value) { engine_->busy(value); };
}

LinkGlue::~LinkGlue() {
    arrival_->setHooks(nullptr);
    w_.session().BusyChanged = nullptr;
    // The engine's last words (none at destruction) must not reach a half-gone window.
    engine_->shutDown();
    // These two timers are the window's members, not this object's, so they are stopped here along
    // with the four owned ones.
    w_.timeSp.stop();
    w_.CheckTargetTimer.stop();
    for (QTimer* t : {&collectTimer_, &frameTimer_, &stepTimer_, &turnTimer_})
        t->stop();
}

void LinkGlue::LineAnswer::OutputByte(uint8_t value) {
    // Only the ack byte counts as acknowledged; any other value is reported to the engine as not
    // acknowledged.
    glue_.engine_->answerRecord(value == kAnswerAck);
}

platform::Task<> LinkGlue::mnuViewStatus_Click(bool show) {
    if (!show) {
        // loaded() gives null when no status window exists, so hiding never creates one.
        if (frmStatus* f = status_.loaded()) f->hide();
        w_.mnuViewStatus->setChecked(false);
        co_return;
    }
    frmStatus& f = status_.window();
    // placed_ is a QPointer and goes null when the window is destroyed, so a window loaded
    // afterwards is placed again.
    if (placed_ != &f) { // a window loaded anew opens beside the main window; later, where it was left
        const QRect main = w_.frameGeometry();
        const QRect inner = w_.geometry();
        // The status window's outer size is taken as its client size plus the main window's frame
        // margins; with no screen the main frame serves as the bounds.
        const QSize frame = f.size() + QSize(main.width() - inner.width(), main.height() - inner.height());
        const QScreen* screen = w_.screen();
        f.move(besideMainWindow(main, frame, screen ? screen->availableGeometry() : main));
        placed_ = &f;
    }
    f.show();
    w_.RefreshStatusAndUndoMenus(0);
    w_.mnuViewStatus->setChecked(true);
    co_await linkStep(engine_->CheckTargetInterface());
}

void LinkGlue::closePort() {
    engine_->shutDown();
    w_.timeSp.stop();
    w_.CheckTargetTimer.stop();
    for (QTimer* t : {&collectTimer_, &frameTimer_, &stepTimer_, &turnTimer_})
        t->stop();
}

void LinkGlue::linkStateChanged(bool started) {
    MainSession& s = w_.session();
    s.linkStopped = !started;
    // Automatic sending: on at Start while the chosen book is open, off at Stop.
    s.ExcelConnected = started && w_.spreadsheet().chosenBookOpen();
    w_.mnuFileStat->setText(started ? QStringLiteral("S&top") : QStringLiteral("S&tart"));
    w_.UpdateStartStopButton();
    // The list names the device just opened, whatever stood behind the number before.
    if (started && s.portList && s.ports.showHeldPort(*s.portList, s.ctx.COM))
        showPortEntries(w_.comboboxPorts, s.ports);
}

void LinkGlue::statusPanelText(const std::string& text) {
    // Each byte becomes one Latin-1 character, and the explicit length keeps any embedded null
    // bytes.
    w_.sbPanels[0]->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void LinkGlue::portListEnabled(bool enabled) {
    w_.comboboxPorts->setEnabled(enabled);
}

void LinkGlue::tavoSettingsEnabled(bool enabled) {
    w_.mnuTavoSettings->setEnabled(enabled);
    w_.UpdateStartStopButton();
}

void LinkGlue::clearUndoRedo() {
    w_.session().gData->ClearUndoRedo();
}

void LinkGlue::refreshStatus() {
    w_.RefreshStatusAndUndoMenus(0);
}

void LinkGlue::setMousePointer(int pointer) {
    w_.SetMousePointer(pointer);
}

bool LinkGlue::ProcessIncomingExposure(const std::string& record) {
    return arrival_->ProcessIncomingExposure(record);
}

void LinkGlue::Update_Data() {
    w_.Update_Data();
}

void LinkGlue::timersChanged() {
    // Each apply() follows its own LinkTimer: a disabled one is stopped, and an enabled one
    // restarts only when its start count or interval changed or it is not running, so untouched
    // timers keep their countdowns.
    for (LinkTimerBinding* b : {&poll_, &check_, &collect_, &frame_, &step_, &turn_})
        b->apply();
}

void LinkGlue::lineLost(const std::string& text) {
    w_.notice(text, platform::MsgIcon::Exclamation);
}

void LinkGlue::startFailed(const std::string& text, const std::string& title) {
    w_.notice(text, platform::MsgIcon::Information, title);
}

void LinkGlue::sequenceFailed(const std::string& name, const std::string& what) {
    w_.commandFailed(name, what);
}

void LinkGlue::command(const std::string& key, std::function<void()> fn) {
    w_.command(key, std::move(fn));
}

std::string LinkGlue::undoRedoKey(const char* command, const clsData::ExpRef& meant) {
    return frmMain::undoRedoKey(command, meant.get());
}

namespace {

// sent runs only once the selection step's await has returned.
platform::Task<> selectSensor(LinkEngine& engine, int32_t dsf, std::function<void()> sent) {
    co_await linkStep(engine.SelectSensor(dsf));
    if (sent) sent();
}

} // namespace

void LinkGlue::QueuedStatusCommands::SelectSensor(int32_t dsf, std::function<void()> sent) {
    LinkEngine& engine = *glue_.engine_;
    // The engine is captured by reference and sent is moved into the job; each run of the job
    // passes a copy of it to a fresh selectSensor task.
    glue_.queue_.submit(
        "sensor", [&engine, dsf, sent = std::move(sent)] { return selectSensor(engine, dsf, sent); },
        CommandQueue::Again::Latest);
}

void LinkGlue::QueuedStatusCommands::SelectTavoMode(int32_t mode) {
    LinkEngine& engine = *glue_.engine_;
    glue_.queue_.submit(
        "waveform length", [&engine, mode] { return linkStep(engine.SelectTavoMode(mode)); },
        CommandQueue::Again::Latest);
}

frmTavoSettings& LinkGlue::tavoSettings() {
    if (!settings_)
        settings_ = std::make_unique<frmTavoSettings>([](QWidget* w) { ::SetIcon(w, "AAA", true); });
    return *settings_;
}

void LinkGlue::ExportChartToSheet(int32_t n) {
    w_.spreadsheet().exporter().QueueChartToSheet(n);
}

void LinkGlue::ShowCalibrationWarning(int32_t EdSerial, vb::Date EdCalibrated) {
    if (!warning_) {
        // A window of the main window's: it stays over it while the user works on there (it does
        // not take the keyboard, so clicks there are likely), instead of going behind it unread.
        SettingsFile& settings = w_.session().settings;
        warning_ = std::make_unique<dlgCalibrationWarning>(
            [&settings](int32_t serial, const std::string& date) {
                // Each serial gets its own key, which stores the date passed with it.
                settings.WriteIniValue(kSkipCalibrationWarning, calibrationSilenceKey(serial), date);
            },
            [](QWidget* w) { ::SetIcon(w, "AAA", true); }, &w_);
        // Over the middle of the main window, where the arriving exposure is shown.
        warning_->move(w_.frameGeometry().center() - warning_->rect().center());
    }
    // Modeless: the record is answered while the warning stays open.
    warning_->show();
    // Each call brings the one dialog to the front, then sets the new serial and date; RefreshInfo
    // runs last so the shown text matches them.
    warning_->raise();
    warning_->EdSerial = EdSerial;
    warning_->EdCalibrated = EdCalibrated;
    warning_->RefreshInfo();
}

void LinkGlue::SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) {
    status_.SelectSensorInit(dsfs, Selected, EdVariant);
}

clsData& LinkGlue::gData() {
    return *w_.session().gData;
}

void LinkGlue::UndoExp(const clsData::ExpRef& meant) {
    w_.session().UndoExp(meant);
}

void LinkGlue::RedoExp(const clsData::ExpRef& meant) {
    w_.session().RedoExp(meant);
}

void LinkGlue::statusWindowClosed() {
    // Keeps the menu's tick in step when the status window is closed other than through the menu.
    w_.mnuViewStatus->setChecked(false);
}

void LinkGlue::SetIcon(QWidget* window) {
    ::SetIcon(window, "AAA", false);
}
