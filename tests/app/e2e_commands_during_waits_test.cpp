// Each of the user's commands given once and twice during each kind of wait, with the mouse, the
// keys and the window's close button as the window system hands them over: every command acts
// once, in the order given, never inside another's dialog or wait; no command frame goes out
// inside another command's exchange; every record is answered and logged once.
#include "e2e_fixture.h"

#include "app/command_queue.h"
#include "app/link_timers.h"
#include "link/core/commands.h"
#include "link/status_window.h"
#include "link/tavo_settings_dialog.h"
#include "model/exposure.h"
#include "platform/qt/box_button.h"
#include "support/long_record.h"
#include "support/stored_texts.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <atomic>
#include <ctime>

namespace e2e {
namespace {

using namespace TavoTRX;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

enum class Wait { Handshake, Record, SettingsRead, SettingsWrite, LiveReading, OfficeBusy };
enum class Command {
    StartStop,
    InstrumentSettings,
    ViewStatus,
    Sensor,
    WaveformLength,
    Open,
    New,
    Save,
    SaveAs,
    TestExposure,
    Undo,
    Redo,
    Settings,
    CloseButton,
    Exit,
};

struct Case {
    Wait wait;
    Command command;
    int presses;
};

const char* const kWaits[] = {"Handshake",     "Record",      "SettingsRead",
                              "SettingsWrite", "LiveReading", "OfficeBusy"};
const char* const kCommands[] = {
    "StartStop", "InstrumentSettings", "ViewStatus", "Sensor", "WaveformLength", "Open",  "New", "Save",
    "SaveAs",    "TestExposure",       "Undo",       "Redo",   "Settings",       "Close", "Exit"};

// Choices of the status window and its showing: given again, the newest counts.
bool isChoice(Command c) {
    return c == Command::Sensor || c == Command::WaveformLength || c == Command::ViewStatus;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(kWaits[static_cast<int>(info.param.wait)]) + "_" +
           kCommands[static_cast<int>(info.param.command)] + "_" + std::to_string(info.param.presses);
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (int wait = 0; wait <= static_cast<int>(Wait::OfficeBusy); ++wait)
        for (int command = 0; command <= static_cast<int>(Command::Exit); ++command)
            for (int presses : {1, 2})
                cases.push_back({static_cast<Wait>(wait), static_cast<Command>(command), presses});
    return cases;
}

class CommandsDuringWaits : public ProgramOnSim, public ::testing::WithParamInterface<Case> {
  protected:
    void adjust(sim::Instrument::Options& o) override {
        o.sensors = {0x0001FF00, 0x0002FF00, 0x0204FF00};
        o.currentSensor = 0x0204FF00;
        noOffice.running = GetParam().wait == Wait::OfficeBusy;
    }

    void SetUp() override {
        ProgramOnSim::SetUp();
        if (IsSkipped()) return;
        TempDir::write(programDir.file("TestExposure.txt"), fixture("record_v600_mammography.txt"));
        makeLogFile(programDir.file("other.xml"));
        // What the queue starts: each command once, outside every dialog, never inside a tick.
        w->commands().started = [this](const std::string& key) {
            started.push_back(key);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << key << " began inside a dialog";
            // Between the cycles of a record's collection is fine; inside the poll's handler is not.
            EXPECT_NE(engine().phase(), LinkEngine::Phase::Dispatching) << key << " began inside the poll";
            EXPECT_FALSE(LinkTimerBinding::inHandler()) << key << " began inside a handler of the link";
        };
        // The user at the dialogs: counts each showing and closes it (OK for the instrument
        // settings of the wait itself while it is to write, else Cancel).
        QObject::connect(&dialogs_, &QTimer::timeout, [this] { answerDialogs(); });
        dialogs_.start(5);
        // New and Open empty the display once each.
        MainSession& s = w->session();
        s.ClearDisplay = [this, clear = s.ClearDisplay] {
            ++cleared;
            clear();
        };
    }
    void TearDown() override {
        dialogs_.stop();
        live_.stop();
        if (w) w->commands().started = nullptr;
        ProgramOnSim::TearDown();
    }

    // --- the program's state around the wait ---

    // A log file of two exposures for Open to read.
    void makeLogFile(const std::string& path) {
        ProgramContext ctx;
        ScriptedPrompt quiet;
        ctx.prompt = &quiet;
        clsData log(ctx);
        log.ParseData(fixture("record_v600_rf.txt"), true, true);
        log.ParseData(fixture("record_v600_mas.txt"), true, true);
        log.FileName(path);
        ASSERT_TRUE(log.SaveDataToFile());
    }
    // Received exposures the user can take back: three records, the last one taken back again
    // so that Redo has one to bring back.
    // Each one's answer has reached the instrument before the next goes, so none is counted later.
    void receiveExposures() {
        for (const char* name : {"record_v600_rf.txt", "record_v600_mas.txt", "record_v600_rf_curves.txt"}) {
            const size_t before = log().ExpCount();
            const int answered = recordReplies();
            sent.push_back(fixture(name));
            instrument->sendRecord(sent.back());
            // Until the instrument has its ACK too: one it read later would count in the wait.
            ASSERT_TRUE(pumpUntil([&] {
                return static_cast<size_t>(log().ExpCount()) > before && settled() &&
                       recordReplies() > answered;
            }));
        }
        w->mnuExposureUndo->trigger();
        ASSERT_TRUE(pumpUntil([this] { return settled() && log().ExpCount() == 2; }));
    }

    void showStatusWindow() {
        clickMenuItem(w->mnuView, w->mnuViewStatus);
        ASSERT_TRUE(pumpUntil([this] {
            const frmStatus* s = w->link().status().loaded();
            return settled() && s != nullptr && s->isVisible() && s->sensorChoiceReady();
        }));
    }

    // The office takes the book's rows, then stops answering: the next rows wait for it.
    void officeWithBook() {
        QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([this] { return w->combBooks->currentText().startsWith("Untitled"); }));
    }

    // The log keeps a record from its root element on.
    bool isRecordOfWait(const clsExposure& e) const {
        const std::string kept = e.ExposureData();
        return !kept.empty() && sent.back().find(kept) != std::string::npos;
    }
    // The instrument's records answered (received back) since the line was last cleared.
    int recordReplies() const {
        int n = 0;
        for (const auto& r : instrument->replies())
            n += r.what == "record";
        return n;
    }
    int frames(uint8_t cls, uint8_t code) const {
        int n = 0;
        for (const FrameBytes& f : instrument->commands())
            n += f(3) == cls && f(4) == code;
        return n;
    }
    int framesOf(const FrameBytes& wanted) const {
        int n = 0;
        for (const FrameBytes& f : instrument->commands())
            n += f == wanted;
        return n;
    }

    // --- the wait ---

    void beginWait() {
        switch (GetParam().wait) {
        case Wait::Handshake:
            // A handshake the instrument's mode event asks for, answered slowly.
            instrument->setFault(sim::Fault::SlowAnswer, 1, cmd::ClassMain, cmd::GetModeBits);
            engine().CheckTargetTimer.start(0);
            w->link().timersChanged();
            inWait = [this] {
                return frames(cmd::ClassMain, cmd::GetModeBits) > modeReadsBefore_ && !engine().idle();
            };
            break;
        case Wait::Record:
            // About 40 KB at the line's pace: 3.5 s on the line.
            sent.push_back(recordbuilder::longRecord(6000, today()));
            instrument->sendRecord(sent.back(), 1152, milliseconds(100));
            inWait = [this] { return engine().receiving(); };
            break;
        case Wait::SettingsRead:
            instrument->setFault(sim::Fault::SlowAnswer, 1, cmd::ClassMain, cmd::GetConfig);
            clickMenuItem(w->mnuFile, w->mnuTavoSettings);
            inWait = [this] {
                return w->commands().has("instrument settings") &&
                       frames(cmd::ClassMain, cmd::GetConfig) > 0 && !w->link().tavoSettings().isVisible();
            };
            break;
        case Wait::SettingsWrite:
            instrument->setFault(sim::Fault::SlowAnswer, 1, cmd::ClassMain, cmd::SetConfig);
            okNextSettings_ = true;
            clickMenuItem(w->mnuFile, w->mnuTavoSettings);
            inWait = [this] {
                return w->commands().has("instrument settings") &&
                       framesOf(FrameSelectSensor(0x00FF0000)) > 0;
            };
            break;
        case Wait::LiveReading:
            // A reading every 100 ms, each sent on its own (the instrument's answers to commands
            // go out between them).
            QObject::connect(&live_, &QTimer::timeout, [this] {
                instrument->sendFrame(cmd::ClassSensor, evt::LiveValue,
                                      sim::Instrument::liveValueData({0, 1, 0, 0, 0, 0, 0.5f}));
            });
            live_.start(100);
            inWait = [this] {
                const frmStatus* s = w->link().status().loaded();
                return s != nullptr && s->rateText().contains(QStringLiteral("Gy"));
            };
            break;
        case Wait::OfficeBusy: {
            // The office says it is busy to every write: the row of the arriving record waits.
            noOffice.beforeCall = [this](const std::string& call) {
                if (officeFrozen && call == "writeRow") throw excel::Fault(excel::fault::Busy, "busy");
            };
            officeFrozen = true;
            cellBeforeBusy = w->StartCell->text();
            const int32_t before = log().ExpCount();
            sent.push_back(fixture("record_v600_mas_curves.txt"));
            instrument->sendRecord(sent.back());
            // From the record's arrival on, while its row has not gone out.
            inWait = [this, before, arrived = false]() mutable {
                arrived = arrived || log().ExpCount() == before + 1;
                return arrived && w->StartCell->text() == cellBeforeBusy;
            };
            break;
        }
        }
    }

    // --- the command, by the user's own means ---
    // atPress runs just before the event that gives the command, with nothing of the event loop
    // in between: what holds then is what the press found.

    void clickMenuItem(QMenu* menu, QAction* item, const std::function<void()>& atPress = {}) {
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        if (atPress) atPress();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    // A shortcut on the main window, brought to the front first (a menu may have had it).
    void key(Qt::Key k, const std::function<void()>& atPress) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        atPress();
        QTest::keyClick(w->windowHandle(), k, Qt::ControlModifier);
    }
    // The key a press of the command gives now: Start/Stop as the button shows, Undo and Redo by
    // the exposure they would take back or bring back now, else the one the first press gave.
    std::string keyOfPress(const std::string& first) {
        switch (GetParam().command) {
        case Command::StartStop:
            return w->session().linkStopped ? "start" : "stop";
        case Command::Undo:
            return frmMain::undoRedoKey("undo", log().UndoTarget().get());
        case Command::Redo:
            return frmMain::undoRedoKey("redo", log().RedoTarget().get());
        default:
            return first;
        }
    }

    void give(const std::function<void()>& atPress) {
        const Command c = GetParam().command;
        frmStatus* status = w->link().status().loaded();
        switch (c) {
        case Command::StartStop:
            atPress();
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                              w->boxStartStop->mapTo(w.get(), w->boxStartStop->rect().center()));
            break;
        case Command::InstrumentSettings:
            clickMenuItem(w->mnuFile, w->mnuTavoSettings, atPress);
            break;
        case Command::ViewStatus:
            clickMenuItem(w->mnuView, w->mnuViewStatus, atPress);
            break;
        case Command::Sensor:
            atPress();
            choose(status->cbxSelectSensor, 1);
            break;
        case Command::WaveformLength:
            atPress();
            choose(status->cbxWaveFormLenght, 0);
            break;
        case Command::Open:
            key(Qt::Key_O, atPress);
            break;
        case Command::New:
            key(Qt::Key_N, atPress);
            break;
        case Command::Save:
            key(Qt::Key_S, atPress);
            break;
        case Command::SaveAs:
            clickMenuItem(w->mnuFile, w->mnuFileSaveAs, atPress);
            break;
        case Command::TestExposure:
            key(Qt::Key_X, atPress);
            break;
        case Command::Undo:
            key(Qt::Key_Z, atPress);
            break;
        case Command::Redo:
            key(Qt::Key_Y, atPress);
            break;
        case Command::Settings:
            clickMenuItem(w->mnuFile, w->mnuFileSettings, atPress);
            break;
        case Command::CloseButton: {
            QCloseEvent close;
            atPress();
            QCoreApplication::sendEvent(w->windowHandle(), &close);
            break;
        }
        case Command::Exit:
            clickMenuItem(w->mnuFile, w->mnuFileExit, atPress);
            break;
        }
    }

    // The dialogs the commands show, answered as the user would.
    void answerDialogs() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == lastModal_) {
            lastModal_ = modal;
            return;
        }
        lastModal_ = modal;
        if (modal == &w->link().tavoSettings()) {
            ++settingsShowings;
            frmTavoSettings& d = w->link().tavoSettings();
            QTest::mouseClick(okNextSettings_ ? d.OKBox : d.CancelBox, Qt::LeftButton);
            okNextSettings_ = false;
        } else if (modal->objectName() == QStringLiteral("frmSettings")) {
            ++programSettingsShowings;
            static_cast<QDialog*>(modal)->reject();
        }
    }

    std::vector<std::string> started;
    std::vector<std::string> sent; // the records the instrument sent, in order
    std::function<bool()> inWait;
    std::atomic<bool> officeFrozen{false};
    QString cellBeforeBusy;
    int settingsShowings = 0, programSettingsShowings = 0, cleared = 0;

  private:
    QTimer dialogs_, live_;
    QWidget* lastModal_ = nullptr;
    bool okNextSettings_ = false;
    int modeReadsBefore_ = 0;

  protected:
    void noteModeReads() { modeReadsBefore_ = frames(cmd::ClassMain, cmd::GetModeBits); }
};

TEST_P(CommandsDuringWaits, eachCommandActsOnceInOrderAndNothingIsLost) {
    const auto [wait, command, presses] = GetParam();
    if (wait == Wait::OfficeBusy) officeWithBook();
    startLink();
    receiveExposures();
    if (wait == Wait::LiveReading || command == Command::Sensor || command == Command::WaveformLength)
        showStatusWindow();
    // The office has the two rows of the exposures kept (the third was taken back from it too).
    if (wait == Wait::OfficeBusy) {
        ASSERT_TRUE(pumpUntil([this] { return w->StartCell->text() == QStringLiteral("A3"); }));
    }
    instrument->clearReceived();
    started.clear();
    cleared = 0;
    noteModeReads();

    // What the command does, counted before and after.
    const bool stoppedBefore = w->session().linkStopped;
    const bool statusShownBefore = w->mnuViewStatus->isChecked();
    // Close and Exit are answered Cancel (the program stays); Open and New are told No to the
    // save question; the file dialogs name files of their own.
    if (command == Command::CloseButton || command == Command::Exit)
        prompt.script({platform::MsgResult::Cancel, platform::MsgResult::Cancel});
    else
        prompt.script({platform::MsgResult::No, platform::MsgResult::No});
    prompt.scriptFiles({programDir.file(command == Command::Open ? "other.xml" : "saved1.xml"),
                        programDir.file("saved2.xml")});

    // The main window in front, as the user's click on it would bring it, for its shortcuts.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    beginWait();
    ASSERT_TRUE(pumpUntil([this] { return inWait(); }, seconds(10)))
        << "the wait began: " << log().ExpCount() << " exposures, start cell "
        << w->StartCell->text().toStdString() << " (before " << cellBeforeBusy.toStdString() << ")";
    // The presses, each while the wait goes on. A press is taken when it starts a command or
    // queues one; a press made while the same command waits or runs does nothing more.
    const int32_t exposuresAtPress = log().ExpCount();
    const bool canRedoAtPress = log().CanRedo();
    std::vector<std::string> taken; // the command each taken press gave, in order
    for (int i = 0; i < presses; ++i) {
        ASSERT_TRUE(inWait()) << "press " << i + 1 << " came during the wait";
        size_t startedBefore = 0;
        std::vector<std::string> queuedBefore;
        // The first press's command still waits or runs when this press comes, and this press
        // means the same: it is not taken (a choice given again takes the place of the waiting
        // one; closing never waits).
        bool samePending = false;
        give([&] {
            startedBefore = started.size();
            queuedBefore = w->commands().keys();
            samePending = !taken.empty() && w->commands().has(taken.back()) &&
                          keyOfPress(taken.back()) == taken.back() && !isChoice(command) &&
                          command != Command::CloseButton && command != Command::Exit;
        });
        const std::vector<std::string> queuedAfter = w->commands().keys();
        const size_t takenBefore = taken.size();
        if (started.size() > startedBefore)
            taken.push_back(started[startedBefore]);
        else if (queuedAfter.size() > queuedBefore.size() && !queuedAfter.empty())
            taken.push_back(queuedAfter.back());
        if (samePending) {
            EXPECT_EQ(taken.size(), takenBefore) << "given again while it waited or ran";
        }
        QTest::qWait(30);
    }
    const int acting = static_cast<int>(taken.size());
    ASSERT_TRUE(pumpUntil([this] { return settled() && !engine().receiving(); }, seconds(30)));
    if (wait == Wait::OfficeBusy) {
        // The office answers again: the row that waited goes out.
        officeFrozen = false;
        ASSERT_TRUE(pumpUntil([this] { return w->StartCell->text() != cellBeforeBusy; }, seconds(10)))
            << testing::PrintToString(prompt.texts());
        // The exposure whose row waited, when the log still holds it, is in the sheet now.
        EXPECT_TRUE(pumpUntil([this] {
            for (int32_t i = 1; i <= log().ExpCount(); ++i)
                if (isRecordOfWait(*log().Exposure(i)) && !log().Exposure(i)->xlExist) return false;
            return true;
        }));
    }

    // --- no command frame inside another's exchange, and every record answered once ---
    EXPECT_EQ(instrument->commandsInsideExchanges(), 0) << instrument->insideExchangesText();
    const int recordsInWait = wait == Wait::Record || wait == Wait::OfficeBusy ? 1 : 0;
    pumpUntil([&] { return recordReplies() >= recordsInWait; });
    EXPECT_EQ(recordReplies(), recordsInWait);
    if (recordsInWait == 1 && command != Command::New && command != Command::Open) {
        int copies = 0;
        for (int32_t i = 1; i <= log().ExpCount(); ++i)
            copies += isRecordOfWait(*log().Exposure(i));
        // (Undo takes back the newest exposure: the one that arrived before it was pressed.)
        const int kept = wait == Wait::OfficeBusy && command == Command::Undo ? 0 : 1;
        EXPECT_EQ(copies, kept) << "the record of the wait is logged once";
    }
    if (recordsInWait == 1 && (command == Command::New || command == Command::Open)) {
        // A log-file command replaces the log. A record still on the line at the press (it
        // waits in the port while the log is replaced) is handed over once the new log stands,
        // and kept there and in the store once. One that had arrived before the press went
        // with the old log, whose save question was answered No, and with its store.
        const int kept = wait == Wait::Record ? 1 : 0;
        int copies = 0;
        for (int32_t i = 1; i <= log().ExpCount(); ++i)
            copies += isRecordOfWait(*log().Exposure(i));
        EXPECT_EQ(copies, kept) << "in the log";
        int stored = 0;
        for (const std::string& r : storedTexts(TempDir::read(dataFile("exposures.tmp"))))
            stored += r == sent.back();
        EXPECT_EQ(stored, kept) << "in the recovery store";
    }

    // --- each taken press began its command once, in the order given ---
    // While the instrument settings command runs, the same command again is not taken.
    const bool settingsRun = wait == Wait::SettingsRead || wait == Wait::SettingsWrite;
    if (settingsRun && command == Command::InstrumentSettings) {
        EXPECT_EQ(acting, 0);
    } else if (command != Command::CloseButton && command != Command::Exit) {
        ASSERT_GE(acting, 1) << "the command was taken";
        // (A waveform length choice is two commands, the length and the sensor sent again; a choice
        // given again takes the place of a waiting one: their effects are counted below.)
        std::vector<std::string> began;
        for (const std::string& k : started)
            if (std::find(taken.begin(), taken.end(), k) != taken.end()) began.push_back(k);
        if (!isChoice(command)) {
            EXPECT_EQ(began, taken);
        }
    }
    // A second press that finds the first waiting behind the instrument settings is not taken.
    if (settingsRun && presses == 2 && command != Command::ViewStatus && command != Command::CloseButton &&
        command != Command::Exit && command != Command::InstrumentSettings) {
        EXPECT_EQ(acting, 1) << "the second press found the first waiting";
    }

    // --- and did what it does, that many times ---
    // The record of the wait, when it lands after the presses in the log they acted on.
    const int recordsAfter =
        wait == Wait::Record && command != Command::New && command != Command::Open ? 1 : 0;
    switch (command) {
    case Command::StartStop:
        // Each taken press as the button showed it: a second press that found the first still
        // waiting meant the same and was not taken.
        EXPECT_EQ(w->session().linkStopped, acting % 2 == 1 ? !stoppedBefore : stoppedBefore);
        break;
    case Command::InstrumentSettings:
        // The wait's own showing, and one for each press taken outside it.
        EXPECT_EQ(settingsShowings, (settingsRun ? 1 : 0) + (settingsRun ? 0 : acting));
        EXPECT_EQ(frames(cmd::ClassMain, cmd::SetConfig), wait == Wait::SettingsWrite ? 1 : 0);
        break;
    case Command::ViewStatus:
        EXPECT_EQ(w->mnuViewStatus->isChecked(), presses == 1 ? !statusShownBefore : statusShownBefore);
        break;
    case Command::Sensor:
        EXPECT_EQ(framesOf(FrameSelectSensor(0x0001FF00)), acting);
        break;
    case Command::WaveformLength:
        // Each handshake writes the mode bits too.
        EXPECT_EQ(frames(cmd::ClassMain, cmd::SetModeBits),
                  acting + frames(cmd::ClassMain, cmd::GetModeBits));
        break;
    case Command::Open:
    case Command::SaveAs:
        EXPECT_EQ(static_cast<int>(prompt.fileDialogs.size()), acting);
        break;
    case Command::Save:
        // The first asks for a name; a second writes to it.
        EXPECT_EQ(prompt.fileDialogs.size(), 1u);
        EXPECT_FALSE(log().DataChanged() && recordsAfter == 0);
        break;
    case Command::New:
        EXPECT_EQ(cleared, acting);
        break;
    case Command::TestExposure: {
        int tests = 0;
        for (int32_t i = 1; i <= log().ExpCount(); ++i)
            tests += log().Exposure(i)->ExpSensor == sensor::Mammography;
        EXPECT_EQ(tests, acting);
        break;
    }
    case Command::Undo:
        EXPECT_EQ(log().ExpCount(), exposuresAtPress + recordsAfter - acting);
        break;
    case Command::Redo:
        // One exposure to bring back: a second Redo finds none.
        EXPECT_EQ(log().ExpCount(), exposuresAtPress + recordsAfter + (canRedoAtPress ? 1 : 0));
        break;
    case Command::Settings:
        EXPECT_EQ(programSettingsShowings, acting);
        break;
    case Command::CloseButton:
    case Command::Exit:
        const std::vector<std::string> asked = prompt.texts();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), MainSession::SaveQuestion), presses)
            << "asked at each press, at once";
        EXPECT_TRUE(w->isVisible()) << "Cancel keeps the program";
        break;
    }
    // After the command that held the turn.
    if (settingsRun && acting > 0 && command != Command::InstrumentSettings) {
        EXPECT_EQ(started.front(), "instrument settings");
    }
}

INSTANTIATE_TEST_SUITE_P(AllWaits, CommandsDuringWaits, ::testing::ValuesIn(allCases()), caseName);

// Choices made one after another while a record arrives (A, then B, then A again): what reaches the
// instrument last is what the status window shows, and the waveform length goes before the sensor
// sent again with it.
class ChoicesDuringARecord : public ProgramOnSim {
  protected:
    void adjust(sim::Instrument::Options& o) override {
        o.sensors = {0x0001FF00, 0x0002FF00, 0x0204FF00};
        o.currentSensor = 0x0204FF00;
    }
};

TEST_F(ChoicesDuringARecord, theNewestChoiceIsTheOneTheInstrumentKeeps) {
    startLink();
    clickMenuItem(*w, w->mnuView, w->mnuViewStatus);
    frmStatus* status = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        status = w->link().status().loaded();
        return settled() && status != nullptr && status->isVisible() && status->sensorChoiceReady();
    }));
    instrument->clearReceived();
    instrument->sendRecord(recordbuilder::longRecord(6000, today()), 1152, milliseconds(100));
    ASSERT_TRUE(pumpUntil([this] { return engine().receiving(); }));
    const int32_t a = status->sensorIds().at(1), b = status->sensorIds().at(2);
    choose(status->cbxSelectSensor, 1);
    choose(status->cbxSelectSensor, 2);
    choose(status->cbxSelectSensor, 1);
    choose(status->cbxWaveFormLenght, 0);
    choose(status->cbxWaveFormLenght, 2);
    choose(status->cbxWaveFormLenght, 0);
    const int32_t bits = status->modeBits();
    EXPECT_TRUE(engine().receiving()) << "all of it while the record came";
    ASSERT_TRUE(pumpUntil([this] { return settled() && !engine().receiving(); }, seconds(30)));

    std::vector<FrameBytes> sensors, lengths;
    for (const FrameBytes& f : instrument->commands()) {
        if (f(3) == cmd::ClassSensor && f(4) == cmd::SelectSensor) sensors.push_back(f);
        if (f(3) == cmd::ClassMain && f(4) == cmd::SetModeBits) lengths.push_back(f);
    }
    ASSERT_FALSE(sensors.empty());
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(sensors.back(), FrameSelectSensor(a));
    EXPECT_EQ(lengths.back(), FrameSetModeBits(bits));
    EXPECT_EQ(instrument->currentSensor(), a);
    EXPECT_EQ(instrument->modeByte(), bits & 0xFF);
    EXPECT_EQ(std::find(sensors.begin(), sensors.end(), FrameSelectSensor(b)), sensors.end())
        << "B waited behind the first choice, and the newest took its place";
    // The waveform length went out before the sensor was sent again with it.
    const auto commands = instrument->commands();
    const auto lastLength = std::find(commands.rbegin(), commands.rend(), lengths.back());
    const auto lastSensor = std::find(commands.rbegin(), commands.rend(), sensors.back());
    EXPECT_LT(lastSensor - commands.rbegin(), lastLength - commands.rbegin());
    EXPECT_EQ(instrument->commandsInsideExchanges(), 0);
}

} // namespace
} // namespace e2e
