// Start, Stop and the status window of the running program against the simulated instrument.
#include "e2e_fixture.h"
#include "modal_helper.h"

#include "app/link_timers.h"
#include "link/core/commands.h"
#include "link/core/frames.h"
#include "link/core/wscl32.h"
#include "link/status_window.h"
#include "platform/qt/box_button.h"
#include "sim/bytes.h"

#include <QCloseEvent>
#include <QWindow>

namespace e2e {
namespace {

using namespace TavoTRX;

Bytes wire(const FrameBytes& f) {
    return wireBytes(f);
}
using sim::cat;

class LinkOnSim : public ProgramOnSim {
  protected:
    // Shows the status window from the View menu once the link runs; null unless its handshake
    // has ended and the user's choices count.
    frmStatus* statusAfterHandshake() {
        startLink();
        w->mnuViewStatus->trigger();
        frmStatus* status = w->link().status().loaded();
        if (status == nullptr ||
            !pumpUntil([&] { return line().size() >= 4 && settled() && status->sensorChoiceReady(); }))
            return nullptr;
        instrument->clearReceived();
        return status;
    }
};

TEST_F(LinkOnSim, stopClosesThePortSendsNothingAndFreesThePortList) {
    startLink();
    EXPECT_FALSE(portFreeForOthers());
    EXPECT_TRUE(w->mnuTavoSettings->isEnabled());
    EXPECT_EQ(w->mnuFileStat->text().toStdString(), "S&top");

    w->mnuFileStat->trigger();

    EXPECT_TRUE(w->session().linkStopped);
    EXPECT_TRUE(portFreeForOthers());
    EXPECT_FALSE(w->timeSp.isActive());
    EXPECT_TRUE(w->comboboxPorts->isEnabled());
    EXPECT_FALSE(w->mnuTavoSettings->isEnabled());
    EXPECT_EQ(w->mnuFileStat->text().toStdString(), "S&tart");
    EXPECT_EQ(w->sbPanels[0]->text().toStdString(), "");
    // A record sent now finds nobody listening.
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(instrument->waitUntilSent(milliseconds(2000)));
    EXPECT_FALSE(pumpUntil([this] { return log().ExpCount() > 0; }, milliseconds(400)));
    EXPECT_TRUE(line().empty());
}

// Saving and loading a log mark the session busy; the poll must leave a record waiting until
// they are done, so it never lands in a log that is being replaced.
TEST_F(LinkOnSim, aRecordWaitsWhileTheLogIsBusyAndIsAnsweredAfterwards) {
    startLink();
    ASSERT_TRUE(w->session().BusyChanged);
    w->session().BusyChanged(true);
    EXPECT_TRUE(engine().busy());
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(instrument->waitUntilSent(milliseconds(2000)));
    EXPECT_FALSE(pumpUntil([this] { return !line().empty(); }, milliseconds(400)));
    EXPECT_EQ(log().ExpCount(), 0);

    w->session().BusyChanged(false);
    ASSERT_TRUE(pumpUntil([this] { return !line().empty(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 1);
}

TEST_F(LinkOnSim, startOnAMissingPortShowsTheMessageWithTheErrorText) {
    sim::writePortsMapping(folder.dataFolder(), kCom, folder.dataFolder() + "/no-such-tty");
    prompt.script({platform::MsgResult::Ok});
    w->boxStartStop_Click();

    // Shown from the event loop, as a notice of the program's own.
    ASSERT_TRUE(pumpUntil([this] { return !prompt.calls.empty(); }));
    ASSERT_EQ(prompt.calls.size(), 1u);
    const PromptCall& box = prompt.calls[0];
    const std::string head = "Unable to open COM7. Please check your port settings.\r\n\r\n";
    ASSERT_EQ(box.text.substr(0, head.size()), head);
    EXPECT_GT(box.text.size(), head.size()); // the serial layer's error text follows
    EXPECT_EQ(box.icon, platform::MsgIcon::Information);
    EXPECT_EQ(box.title.substr(0, 15), "Mirelon (error ");
    EXPECT_TRUE(w->session().linkStopped);
    EXPECT_FALSE(w->timeSp.isActive());
    EXPECT_TRUE(w->comboboxPorts->isEnabled());
    EXPECT_EQ(w->sbPanels[0]->text().toStdString(), "");
}

TEST_F(LinkOnSim, showingTheStatusWindowShakesHandsAndShowsTheResult) {
    startLink();
    w->mnuViewStatus->trigger();
    ASSERT_TRUE(w->mnuViewStatus->isChecked());
    frmStatus* status = w->link().status().loaded();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());

    // Mode byte read, written back with bits 0 and 3 set, sensor list, current sensor.
    const Bytes expected =
        cat({wire(FrameGetModeBits()), Bytes{kAck}, wire(FrameSetModeBits(0x3B)), Bytes{kAck},
             wire(FrameGetSensorList()), Bytes{kAck}, wire(FrameGetSensor()), Bytes{kAck}});
    ASSERT_TRUE(pumpUntil([&] { return line().size() >= expected.size() && settled(); }));
    EXPECT_EQ(line(), expected);

    ASSERT_EQ(status->cbxSelectSensor->count(), 3); // no sensor, then the two sensors
    EXPECT_EQ(status->sensorIds(), (std::vector<int32_t>{0x00FFFF00, 0x0001FF00, 0x0204FF00}));
    EXPECT_EQ(status->cbxSelectSensor->currentIndex(), 2);
    EXPECT_EQ(status->modeBits(), 0x3B);
    EXPECT_TRUE(status->shownLink());
    EXPECT_TRUE(status->cbxSelectSensor->isEnabled());
    EXPECT_TRUE(w->mnuTavoSettings->isEnabled());

    // Hiding it from the menu sends nothing.
    instrument->clearReceived();
    w->mnuViewStatus->trigger();
    EXPECT_FALSE(w->mnuViewStatus->isChecked());
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(pumpUntil([this] { return !line().empty(); }, milliseconds(300)));
}

TEST_F(LinkOnSim, choosingASensorAndAWaveformLengthInTheStatusWindowSendsTheirFrames) {
    frmStatus* status = statusAfterHandshake();
    ASSERT_NE(status, nullptr);

    choose(status->cbxSelectSensor, 1);
    Bytes expected = cat({wire(FrameSelectSensor(0x0001FF00)), Bytes{kAck}});
    ASSERT_TRUE(pumpUntil([&] { return line().size() >= expected.size() && settled(); }));
    EXPECT_EQ(line(), expected);
    EXPECT_EQ(instrument->currentSensor(), 0x0001FF00);

    // Another waveform length: the mode bits with bits 0 and 3 kept, then the sensor again.
    instrument->clearReceived();
    choose(status->cbxWaveFormLenght, 2);
    expected =
        cat({wire(FrameSetModeBits(0x0D)), Bytes{kAck}, wire(FrameSelectSensor(0x0001FF00)), Bytes{kAck}});
    ASSERT_TRUE(pumpUntil([&] { return line().size() >= expected.size() && settled(); }));
    EXPECT_EQ(line(), expected);
    EXPECT_EQ(instrument->modeByte(), 0x0D);
    EXPECT_FALSE(pumpUntil([&] { return line().size() > expected.size(); }, milliseconds(300)));
}

TEST_F(LinkOnSim, aModeEventShakesHandsFromItsTimerFourSecondsLater) {
    startLink();
    instrument->sendModeEvent(evt::ModeChange, 0x12);
    ASSERT_TRUE(pumpUntil([this] { return !line().empty(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    const auto acked = instrument->received().front().at;

    const Bytes handshake =
        cat({wire(FrameGetModeBits()), Bytes{kAck}, wire(FrameSetModeBits(0x3B)), Bytes{kAck},
             wire(FrameGetSensorList()), Bytes{kAck}, wire(FrameGetSensor()), Bytes{kAck}});
    ASSERT_TRUE(pumpUntil([&] { return line().size() >= 1 + handshake.size() && settled(); },
                          std::chrono::seconds(8)));
    EXPECT_EQ(line(), cat({Bytes{kAck}, handshake}));
    const auto firstCommand = instrument->received().at(1).at;
    // Well under the timer's 4 s: the simulator may note the ACK late on a loaded machine, and
    // a handshake that did not wait for the timer would come within milliseconds.
    EXPECT_GE(firstCommand - acked, milliseconds(3500));
    EXPECT_FALSE(w->CheckTargetTimer.isActive());
}

TEST_F(LinkOnSim, theStatusWindowChosenWhileARecordArrivesShakesHandsOnlyAfterIt) {
    startLink();
    // The user opens the status window in the middle of a record's collection.
    QTimer during;
    bool clicked = false;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!clicked && engine().receiving()) {
            clicked = true;
            w->mnuViewStatus->trigger();
        }
    });
    during.start(2);
    const std::string rec = fixture("record_v600_rf.txt");
    instrument->sendRaw(Bytes(rec.begin(), rec.begin() + 300));
    instrument->sendRecord(rec.substr(300), 0, milliseconds(0));
    ASSERT_TRUE(pumpUntil([&] { return clicked && line().size() >= 9 && settled(); }));

    // The record's ACK first, then the handshake's first command: nothing sent inside the tick.
    const Bytes got = line();
    EXPECT_EQ(got.at(0), kAck);
    const Bytes first = wire(FrameGetModeBits());
    EXPECT_EQ(Bytes(got.begin() + 1, got.begin() + 1 + static_cast<long>(first.size())), first);
    EXPECT_EQ(log().ExpCount(), 1);
}

} // namespace
} // namespace e2e

namespace e2e {
namespace {

using namespace TavoTRX;
using sim::cat;

class PortsOnSim : public ProgramOnSim {};

TEST_F(PortsOnSim, theFirstStartAfterStartUpOpensThePortShown) {
    // A first start: no settings file, so the COM setting names no port.
    std::filesystem::remove(dataFile("mirelon.ini"));
    openWindow();
    ASSERT_EQ(w->comboboxPorts->count(), 1);
    EXPECT_EQ(w->comboboxPorts->currentText().toStdString(), instrument->slavePath() + " (COM7)");

    startLink(); // fails with "Unable to open COM0" when the shown port is not the one used
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(PortsOnSim, aPortChosenInTheListIsOpenedWithoutLeavingTheList) {
    auto second = sim::startOnCom(9, folder.dataFolder());
    w->RefreshPortList();
    ASSERT_EQ(w->comboboxPorts->count(), 2);
    EXPECT_EQ(w->comboboxPorts->currentIndex(), 0); // COM7, the setting
    w->comboboxPorts->setFocus();
    QTest::keyClick(w->comboboxPorts, Qt::Key_Down); // the user picks COM9; the focus stays
    ASSERT_EQ(w->comboboxPorts->currentText().toStdString(), second->slavePath() + " (COM9)");

    w->boxStartStop_Click();
    ASSERT_FALSE(w->session().linkStopped);
    ASSERT_TRUE(pumpUntil([&] { return second->commands().size() >= 4 && settled(); }));
    EXPECT_TRUE(instrument->commands().empty()) << "COM7 was shown no longer";
}

TEST_F(PortsOnSim, settingsWhileTheLinkRunsKeepTheShownPortTheOneHeldOpen) {
    auto second = sim::startOnCom(9, folder.dataFolder());
    w->RefreshPortList();
    ASSERT_EQ(w->comboboxPorts->count(), 2);
    const std::string com7 = instrument->slavePath() + " (COM7)", com9 = second->slavePath() + " (COM9)";
    startLink();

    // File > Settings while the link runs on COM7: the user tries to pick COM9 there, then OK.
    struct Seen {
        bool enabled = true;
        std::string before, after;
    } seen;
    const auto pickTheOtherPortAndOk = [&seen](QWidget* d) {
        auto* ports = d->findChild<QComboBox*>(QStringLiteral("comboPorts"));
        seen.enabled = ports->isEnabled();
        seen.before = ports->currentText().toStdString();
        QTest::keyClick(ports, Qt::Key_Down);
        seen.after = ports->currentText().toStdString();
        QTest::mouseClick(d->findChild<BoxButton*>(QStringLiteral("boxOK")), Qt::LeftButton);
    };
    whenModal(pickTheOtherPortAndOk);
    w->mnuFileSettings->trigger();
    EXPECT_FALSE(seen.enabled) << "dimmed, as the main window's list";
    EXPECT_EQ(seen.before, com7);
    EXPECT_EQ(seen.after, com7);

    // The main list, the setting, the settings file and the open port all say COM7.
    EXPECT_EQ(w->comboboxPorts->currentText().toStdString(), com7);
    EXPECT_FALSE(w->comboboxPorts->isEnabled());
    EXPECT_EQ(w->session().ctx.COM, 7);
    EXPECT_TRUE(engine().port().PortOpen());
    EXPECT_EQ(engine().port().CommPort(), 7);
    EXPECT_NE(TempDir::read(dataFile("mirelon.ini")).find("COM=7\r\n"), std::string::npos);
    // Records on COM7 are answered as before.
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return !line().empty() && settled(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 1);

    // Stopped, the same dialog changes the port, and the next Start opens the port then shown.
    w->boxStartStop_Click();
    ASSERT_TRUE(w->session().linkStopped);
    whenModal(pickTheOtherPortAndOk);
    w->mnuFileSettings->trigger();
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.after, com9);
    EXPECT_EQ(w->comboboxPorts->currentText().toStdString(), com9);
    EXPECT_EQ(w->session().ctx.COM, 9);
    instrument->clearReceived();
    w->boxStartStop_Click();
    ASSERT_FALSE(w->session().linkStopped);
    ASSERT_TRUE(pumpUntil([&] { return second->commands().size() >= 4 && settled(); }));
    EXPECT_EQ(engine().port().CommPort(), 9);
    EXPECT_EQ(w->comboboxPorts->currentText().toStdString(), com9);
    EXPECT_TRUE(instrument->commands().empty());
}

// The port held open is no longer among the ports found (its line in ports.ini was taken out while
// the link runs): Settings and the main list still show it, and the COM setting stays.
TEST_F(PortsOnSim, settingsWhileTheOpenPortIsNoLongerListedStillShowThePortHeldOpen) {
    auto second = sim::startOnCom(9, folder.dataFolder());
    w->RefreshPortList();
    const std::string com7 = instrument->slavePath() + " (COM7)";
    startLink();
    std::string ports = TempDir::read(dataFile("ports.ini"));
    const size_t line = ports.find("COM7=");
    ASSERT_NE(line, std::string::npos);
    ports.erase(line, ports.find('\n', line) + 1 - line);
    TempDir::write(dataFile("ports.ini"), ports);

    std::string shown;
    whenModal([&shown](QWidget* d) {
        shown = d->findChild<QComboBox*>(QStringLiteral("comboPorts"))->currentText().toStdString();
        QTest::mouseClick(d->findChild<BoxButton*>(QStringLiteral("boxOK")), Qt::LeftButton);
    });
    w->mnuFileSettings->trigger();
    EXPECT_EQ(shown, com7) << "the dialog shows the port in use";
    EXPECT_EQ(w->comboboxPorts->currentText().toStdString(), com7);
    EXPECT_EQ(w->session().ctx.COM, 7);
    EXPECT_EQ(engine().port().CommPort(), 7);
    EXPECT_NE(TempDir::read(dataFile("mirelon.ini")).find("COM=7\r\n"), std::string::npos);
}

TEST_F(PortsOnSim, aKilledInstrumentStopsTheLinkWithAMessageAndStartWorksWhenItIsBack) {
    startLink();
    const std::string device = instrument->slavePath();
    // The message is a command of the program's own: it begins outside the link's handler that
    // found the line lost (a box there would hold the link's timers up).
    std::vector<std::string> begun;
    w->commands().started = [&](const std::string& key) {
        begun.push_back(key);
        EXPECT_FALSE(LinkTimerBinding::inHandler()) << key << " began inside a handler of the link";
    };
    instrument.reset(); // the simulator goes away mid-session
    ASSERT_TRUE(pumpUntil([&] { return w->session().linkStopped && !prompt.calls.empty(); }));
    w->commands().started = nullptr;
    EXPECT_EQ(begun.size(), 1u);
    EXPECT_EQ(prompt.calls.back().text,
              "The connection to COM7 was lost.\r\n\r\nInput/output error (" + device + ")");
    EXPECT_EQ(w->mnuFileStat->text().toStdString(), "S&tart");
    EXPECT_EQ(w->sbPanels[0]->text().toStdString(), "");
    EXPECT_TRUE(w->comboboxPorts->isEnabled());
    EXPECT_FALSE(w->mnuTavoSettings->isEnabled());
    EXPECT_FALSE(w->timeSp.isActive());

    // Started again (a new terminal behind the same number), Start works and records are answered.
    instrument =
        sim::startOnCom(kCom, folder.dataFolder(), [](sim::Instrument::Options& o) { o.recordRetries = 0; });
    prompt.calls.clear();
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return !line().empty(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 1);
}

class UnknownSensorOnSim : public LinkOnSim {
    void adjust(sim::Instrument::Options& o) override { o.currentSensor = 0x0103FF00; } // not in the list
};

TEST_F(UnknownSensorOnSim, aWaveformChoicePutsOnlyTheWaveformFrameOnTheLine) {
    frmStatus* status = statusAfterHandshake();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->cbxSelectSensor->currentIndex(), -1);

    choose(status->cbxWaveFormLenght, 2);
    const Bytes expected = cat({wire(FrameSetModeBits(0x0D)), Bytes{kAck}}); // 0x3B: bits 0 and 3 kept
    ASSERT_TRUE(pumpUntil([&] { return line().size() >= expected.size() && settled(); }));
    EXPECT_FALSE(pumpUntil([&] { return line().size() > expected.size(); }, milliseconds(300)));
    EXPECT_EQ(line(), expected);
    EXPECT_EQ(instrument->currentSensor(), 0x0103FF00) << "no sensor was chosen for the user";
}

class CloseDuringRecordOnSim : public ProgramOnSim {};

// The window closed while a record is being collected asks at once; the record is completed and
// answered while the question is open. It belongs to the log the question is about: No, said
// before it came, brings the question again, and Cancel keeps it, in the log and in the recovery
// store.
TEST_F(CloseDuringRecordOnSim, aRecordCompletedWhileTheSaveQuestionIsOpenIsAnsweredAndKept) {
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
    instrument->clearReceived();

    // The close comes once the record's first part is in, and the rest follows while the first
    // question is open. The user takes 1.5 s to answer each question, the first not before the
    // record has been answered; the program's other work goes on meanwhile, as a real box's event
    // loop lets it.
    const std::string rec = fixture("record_v600_mammography.txt");
    int asked = 0;
    bool collectingWhenAsked = false, answeredWhileAsked = false;
    prompt.onMessage = [&](const PromptCall&) {
        if (++asked == 1) {
            collectingWhenAsked = engine().receiving();
            instrument->sendRaw(Bytes(rec.begin() + 300, rec.end()));
            answeredWhileAsked = pumpUntil([this] { return lineHas(1); });
        }
        QTest::qWait(1500);
    };
    prompt.script({platform::MsgResult::No, platform::MsgResult::Cancel});
    QTimer during;
    bool closed = false;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!closed && engine().receiving() && !engine().recordText().empty()) {
            closed = true;
            QCloseEvent close;
            QCoreApplication::sendEvent(w->windowHandle(), &close);
        }
    });
    during.start(2);
    instrument->sendRaw(Bytes(rec.begin(), rec.begin() + 300));
    ASSERT_TRUE(pumpUntil([&] { return prompt.calls.size() >= 2; }));
    during.stop();
    prompt.onMessage = nullptr;
    ASSERT_TRUE(closed);

    EXPECT_TRUE(collectingWhenAsked) << "asked at once, not after the record";
    EXPECT_TRUE(answeredWhileAsked) << "answered while the question was open";
    ASSERT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(prompt.texts(),
              (std::vector<std::string>{MainSession::SaveQuestion, MainSession::SaveQuestion}));
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(log().ExpCount(), 2);
    const std::string store = TempDir::read(dataFile("exposures.tmp"));
    EXPECT_NE(store.find(fixture("record_v600_rf.txt")), std::string::npos);
    EXPECT_NE(store.find(rec), std::string::npos);
}

TEST_F(PortsOnSim, theStatusWindowOpensBesideTheMainWindow) {
    w->mnuViewStatus->trigger();
    frmStatus* status = w->link().status().loaded();
    ASSERT_NE(status, nullptr);
    const QRect main = w->frameGeometry(), beside = status->frameGeometry();
    EXPECT_NE(beside.topLeft(), QPoint(0, 0)) << "not at the screen's corner";
    EXPECT_EQ(beside.top(), std::max(main.top(), 0));
    // Touching or overlapping the main window's right part.
    EXPECT_GE(beside.right(), main.center().x());
    EXPECT_LE(beside.left(), main.right() + 10);
}

} // namespace
} // namespace e2e
