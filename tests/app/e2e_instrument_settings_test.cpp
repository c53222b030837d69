// File > Instrument Settings and the calibration warning in the running program against the
// simulated instrument: the frames on the line byte for byte, the sensor taken away around the
// write, the messages, and the warning window while the link goes on.
#include "e2e_fixture.h"
#include "modal_helper.h"

#include "app/command_queue.h"
#include "app/link_glue.h"
#include "link/calibration_warning.h"
#include "link/core/commands.h"
#include "link/core/frames.h"
#include "link/status_window.h"
#include "link/tab_strip.h"
#include "link/tavo_settings_dialog.h"
#include "platform/numbers.h"
#include "platform/qt/box_button.h"
#include "sim/bytes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace e2e {
namespace {

using namespace TavoTRX;
using sim::cat;
using sim::Fault;
using Clock = std::chrono::steady_clock;

constexpr int32_t kCurrentSensor = 0x0204FF00;
const ConfigBytes kRecord = {3, 2, 1, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2};

Bytes wire(const FrameBytes& f) {
    return wireBytes(f);
}
Bytes answered(const FrameBytes& f) {
    return cat({wire(f), Bytes{kAck}});
}

void clickOption(QButtonGroup* g, int value) {
    QAbstractButton* b = g->button(value);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
}

class InstrumentSettingsOnSim : public ProgramOnSim {
  protected:
    void adjust(sim::Instrument::Options& o) override {
        o.config = kRecord;
        o.doseUnitByte = 0;
    }

    frmTavoSettings& dialog() { return w->link().tavoSettings(); }

    // Chooses File > Instrument Settings; once the dialog is up, act() plays the user's part
    // (it must end the dialog). Returns when the command has finished.
    void instrumentSettings(const std::function<void(frmTavoSettings&)>& act) {
        frmTavoSettings& d = dialog();
        seen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!d.isVisible() || QApplication::activeModalWidget() != &d) return;
            watch.stop();
            seen = true;
            act(d);
        });
        watch.start(10);
        w->mnuTavoSettings->trigger();
        // The command reads the instrument, shows the dialog and writes: its end.
        EXPECT_TRUE(pumpUntil([this] { return w->commands().idle(); }, std::chrono::seconds(15)));
    }

    bool seen = false;
};

TEST_F(InstrumentSettingsOnSim, okWritesExactlyTheChosenBytesWithNoSensorSelectedMeanwhile) {
    startLink();
    std::vector<std::string> shown;
    instrumentSettings([&](frmTavoSettings& d) {
        shown = {d.cbxkVpDelay->currentText().toStdString(), d.cbxTrigDelay->currentText().toStdString(),
                 d.cbxCalcDelay->currentText().toStdString()};
        // The instrument offers no Roentgen units (dose-unit byte 0).
        EXPECT_FALSE(d.enmDoseUnit->button(1)->isEnabled());
        d.cbxkVpDelay->setCurrentIndex(8);
        clickOption(d.enmAutoPowerOff, 3);
        clickOption(d.enmBackLight, 4);
        QTest::mouseClick(d.tabBox, Qt::LeftButton, {}, QPoint(d.tabBox->width() - 5, 5));
        clickOption(d.enmSurveyDoseUnit, 2);
        QTest::mouseClick(d.OKBox, Qt::LeftButton);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown, (std::vector<std::string>{"10 ms", "10 ms", "2.0 s"}));

    ConfigBytes chosen = kRecord;
    chosen[0] = 8;
    chosen[9] = 2;
    chosen[11] = 3;
    chosen[12] = 4;
    const Bytes expected =
        cat({answered(FrameGetConfig()), answered(FrameGetDoseUnit()), answered(FrameGetSensor()),
             answered(FrameSelectSensor(0x00FF0000)), answered(FrameSetConfig(chosen)),
             answered(FrameSelectSensor(kCurrentSensor))});
    ASSERT_TRUE(pumpUntil([&] { return lineHas(expected.size()); }));
    EXPECT_EQ(line(), expected);
    EXPECT_EQ(instrument->config(), chosen);
    EXPECT_EQ(instrument->currentSensor(), kCurrentSensor);
    EXPECT_TRUE(w->link().status().window().shownBusy());
    EXPECT_TRUE(prompt.calls.empty());

    // Between the deselection and the write the program waits 16 x 50 ms.
    const auto received = instrument->received();
    const size_t deselectEnd = answered(FrameGetConfig()).size() + answered(FrameGetDoseUnit()).size() +
                               answered(FrameGetSensor()).size() + wire(FrameSelectSensor(0)).size();
    const auto gap = received.at(deselectEnd + 1).at - received.at(deselectEnd).at; // its ACK, then STX
    EXPECT_GE(gap, milliseconds(800));
    EXPECT_LT(gap, milliseconds(2000));
}

TEST_F(InstrumentSettingsOnSim, cancelWritesNothingAndLeavesTheSensorAlone) {
    startLink();
    for (const char* how : {"Cancel", "close"}) {
        instrument->clearReceived();
        instrumentSettings([&](frmTavoSettings& d) {
            clickOption(d.enmAutoPowerOff, 0);
            if (std::string(how) == "Cancel")
                QTest::mouseClick(d.CancelBox, Qt::LeftButton);
            else
                d.close();
        });
        ASSERT_TRUE(seen) << how;
        const Bytes expected = cat({answered(FrameGetConfig()), answered(FrameGetDoseUnit())});
        EXPECT_FALSE(pumpUntil([&] { return line().size() > expected.size(); }, milliseconds(300))) << how;
        EXPECT_EQ(line(), expected) << how;
        EXPECT_EQ(instrument->config(), kRecord);
    }
}

TEST_F(InstrumentSettingsOnSim, aRecordArrivingWhileTheDialogIsOpenIsTakenInAndAnswered) {
    startLink();
    const auto recordAnswers = [this] {
        Bytes out;
        for (const auto& r : instrument->replies())
            if (r.what == "record") out.push_back(r.byte);
        return out;
    };
    instrumentSettings([&](frmTavoSettings& d) {
        instrument->sendRecord(fixture("record_v600_rf.txt"));
        EXPECT_TRUE(pumpUntil([&] { return !recordAnswers().empty() && engine().idle(); }));
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.CancelBox, Qt::LeftButton);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(recordAnswers(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 1);
}

// The instrument asks for a handshake while the dialog is open: it goes through at once. The dialog
// opened outside the link's handlers, so it holds none of the timers the handshake waits on.
TEST_F(InstrumentSettingsOnSim, aHandshakeTheInstrumentAsksForWhileTheDialogIsOpenGoesThrough) {
    startLink();
    const auto modeReads = [this] {
        int n = 0;
        for (const FrameBytes& f : instrument->commands())
            n += f == FrameGetModeBits();
        return n;
    };
    bool shookHands = false;
    instrumentSettings([&](frmTavoSettings& d) {
        const size_t replies = instrument->replies().size();
        engine().CheckTargetTimer.start(0); // as the instrument's mode event arms it
        w->link().timersChanged();
        shookHands = pumpUntil([&] {
            return modeReads() == 1 && instrument->replies().size() >= replies + 4 && engine().idle();
        });
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.CancelBox, Qt::LeftButton);
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(shookHands) << "the handshake went through while the dialog was open";
}

TEST_F(InstrumentSettingsOnSim, withNoSensorSelectedOrOneThatCannotBeReadOnlyTheWriteFollows) {
    struct Case {
        const char* what;
        int32_t current;
        bool readFails;
    };
    for (const Case& c :
         {Case{"no sensor selected", 0x01FFFF00, false}, Case{"sensor unreadable", 0, true}}) {
        instrument->clearReceived();
        instrument->setCurrentSensor(kCurrentSensor);
        startLink();
        instrument->setCurrentSensor(c.current);
        if (c.readFails) instrument->setFault(Fault::Silence, 1, 0x11, 0x6D);
        instrumentSettings([](frmTavoSettings& d) { QTest::mouseClick(d.OKBox, Qt::LeftButton); });
        const Bytes read = c.readFails ? wire(FrameGetSensor()) : answered(FrameGetSensor());
        const Bytes expected = cat({answered(FrameGetConfig()), answered(FrameGetDoseUnit()), read,
                                    answered(FrameSetConfig(kRecord))});
        ASSERT_TRUE(pumpUntil([&] { return lineHas(expected.size()); })) << c.what;
        EXPECT_FALSE(pumpUntil([&] { return line().size() > expected.size(); }, milliseconds(300))) << c.what;
        EXPECT_EQ(line(), expected) << c.what;
        EXPECT_EQ(instrument->currentSensor(), c.current) << c.what;
        EXPECT_FALSE(w->link().status().window().shownBusy()) << c.what;
        w->boxStartStop_Click();
    }
}

TEST_F(InstrumentSettingsOnSim, aWriteTheInstrumentRefusesIsReportedAndTheSensorStillComesBack) {
    startLink();
    instrument->setFault(Fault::Nak, 1, 0x10, 0x2A);
    prompt.script({platform::MsgResult::Ok});
    instrumentSettings([](frmTavoSettings& d) { QTest::mouseClick(d.OKBox, Qt::LeftButton); });
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(
        prompt.calls[0].text,
        "Could not write the settings to the Tavo.\r\nMake sure the instrument is connected and try again.");
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(instrument->currentSensor(), kCurrentSensor);
    EXPECT_EQ(instrument->config(), kRecord);
}

TEST_F(InstrumentSettingsOnSim, withTheLinkStoppedTheCommunicationMessageComesAndNothingIsSent) {
    // The item is disabled while the link is stopped; its handler is reached anyway.
    w->mnuTavoSettings->setEnabled(true);
    prompt.script({platform::MsgResult::Ok});
    instrumentSettings([](frmTavoSettings& d) { QTest::mouseClick(d.CancelBox, Qt::LeftButton); });
    EXPECT_FALSE(seen);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Could not communicate with the Tavo.\r\n"
                                                       "Make sure the instrument is connected."});
    EXPECT_EQ(prompt.calls.at(0).icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(line().empty());

    // An instrument that does not answer the read gives the same message.
    startLink();
    instrument->setFault(Fault::Silence, 1, 0x10, 0x6A);
    prompt.script({platform::MsgResult::Ok});
    instrumentSettings([](frmTavoSettings& d) { QTest::mouseClick(d.CancelBox, Qt::LeftButton); });
    EXPECT_FALSE(seen);
    EXPECT_EQ(prompt.calls.size(), 2u);
}

// --- a slow instrument: the command acts once, and only an OK of the showing writes ---

class SlowInstrumentSettings : public InstrumentSettingsOnSim {
  protected:
    void SetUp() override {
        InstrumentSettingsOnSim::SetUp();
        if (IsSkipped()) return;
        connect();
    }
    void connect() {
        // Each showing of the dialog, as the user sees it appear.
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            const bool up = dialog().isVisible() && QApplication::activeModalWidget() == &dialog();
            if (up && !up_) ++showings;
            up_ = up;
        });
        watch_.start(5);
    }
    int frames(uint8_t code) const {
        int n = 0;
        for (const FrameBytes& f : instrument->commands())
            n += f(3) == cmd::ClassMain && f(4) == code;
        return n;
    }
    // Chooses the item while its read runs; true when it could (the read was still going).
    bool chooseDuringRead(int readsBefore) {
        if (frames(cmd::GetConfig) <= readsBefore || showings > shownBefore_) return false;
        clickMenuItem(*w, w->mnuFile, w->mnuTavoSettings);
        return !dialog().isVisible();
    }
    void noteShown() { shownBefore_ = showings; }
    int shownBefore() const { return shownBefore_; }

    int showings = 0;

  private:
    QTimer watch_;
    bool up_ = false;
    int shownBefore_ = 0;
};

TEST_F(SlowInstrumentSettings, choicesDuringTheReadDoNothingMoreAndOnlyAnOkOfThatShowingWrites) {
    startLink();
    instrument->setFault(Fault::SlowAnswer, -1, cmd::ClassMain, cmd::GetConfig);
    instrument->setFault(Fault::SlowAnswer, -1, cmd::ClassMain, cmd::GetDoseUnit);

    // Once, with OK: one read, one write.
    instrumentSettings([](frmTavoSettings& d) { QTest::mouseClick(d.OKBox, Qt::LeftButton); });
    ASSERT_TRUE(seen);
    ASSERT_TRUE(pumpUntil([this] { return settled(); }));
    EXPECT_EQ(frames(cmd::GetConfig), 1);
    EXPECT_EQ(frames(cmd::SetConfig), 1);

    // Chosen, then twice more while its read runs; the dialog then left alone for 8 s.
    for (const int choices : {2, 3}) {
        SCOPED_TRACE(choices);
        noteShown();
        const int reads = frames(cmd::GetConfig);
        clickMenuItem(*w, w->mnuFile, w->mnuTavoSettings);
        ASSERT_TRUE(pumpUntil([&] { return frames(cmd::GetConfig) > reads; }));
        const auto readStarted = Clock::now();
        int during = 0;
        for (int i = 1; i < choices; ++i) {
            ASSERT_TRUE(pumpUntil([&] { return Clock::now() - readStarted > milliseconds(150 * i); }));
            during += chooseDuringRead(reads);
        }
        EXPECT_EQ(during, choices - 1) << "each further choice came while the read ran";
        // The user looks at the dialog for 8 s without touching it, then cancels (from inside the
        // dialog's own loop, where the program runs while it is up).
        bool looked = false;
        whenModal(
            [&](QWidget* shownDialog) {
                ASSERT_EQ(shownDialog, &dialog());
                const std::string shown = dialog().cbxkVpDelay->currentText().toStdString();
                EXPECT_FALSE(pumpUntil([&] { return frames(cmd::SetConfig) > 1; }, std::chrono::seconds(8)))
                    << "nothing is written while the dialog stands untouched";
                EXPECT_EQ(frames(cmd::GetConfig), reads + 1) << "one read for the choices during it";
                EXPECT_EQ(dialog().cbxkVpDelay->currentText().toStdString(), shown) << "never refilled";
                EXPECT_TRUE(dialog().isVisible());
                QTest::mouseClick(dialog().CancelBox, Qt::LeftButton);
                looked = true;
            },
            10000);
        ASSERT_TRUE(pumpUntil([&] { return looked && settled(); }, std::chrono::seconds(30)));
        // No further showing, read or write comes after the Cancel.
        EXPECT_FALSE(
            pumpUntil([&] { return showings > shownBefore() + 1 || frames(cmd::GetConfig) > reads + 1; },
                      std::chrono::seconds(3)));
        EXPECT_EQ(frames(cmd::SetConfig), 1);
        EXPECT_EQ(showings, shownBefore() + 1);
    }
    EXPECT_EQ(instrument->commandsInsideExchanges(), 0);
}

// --- calibration warning ---

class CalibrationWarningOnSim : public ProgramOnSim {
  protected:
    dlgCalibrationWarning* warning() { return w->link().calibrationWarning(); }
    bool warningShown() { return warning() != nullptr && warning()->isVisible(); }
    // Sends a record and waits until it is answered.
    void receive(const std::string& name) {
        const size_t before = line().size();
        instrument->sendRecord(fixture(name));
        ASSERT_TRUE(pumpUntil([&] { return line().size() > before && settled(); })) << name;
    }
    std::string silenced(const std::string& key) {
        return w->session().settings.ReadIniValue(kSkipCalibrationWarning, key, "");
    }
};

TEST_F(CalibrationWarningOnSim, anOldCalibrationOpensTheWarningWhileRecordsGoOnBeingAnswered) {
    startLink();
    receive("record_v600_old_calibration.txt");
    ASSERT_TRUE(warningShown());
    EXPECT_TRUE(warning()->sc_labInfo->text().startsWith(QStringLiteral("Calibration date: 2020-05-01\n")));
    EXPECT_EQ(warning()->EdSerial, 77);

    // The window stays open; the next records are taken in and answered meanwhile.
    receive("record_v600_rf.txt");
    receive("record_v600_old_calibration.txt");
    EXPECT_EQ(line(), (Bytes{kAck, kAck, kAck}));
    EXPECT_EQ(log().ExpCount(), 3);
    EXPECT_TRUE(warningShown());

    // OK without the tick writes nothing.
    QTest::mouseClick(warning()->boxOK, Qt::LeftButton);
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(silenced("ED_77"), "");

    // Ticked: this detector and date are silenced in the settings file, and stay silent.
    receive("record_v600_old_calibration.txt");
    ASSERT_TRUE(warningShown());
    warning()->chkShowAgain->click();
    QTest::mouseClick(warning()->boxOK, Qt::LeftButton);
    EXPECT_EQ(silenced("ED_77"), "2020-05-01");
    receive("record_v600_old_calibration.txt");
    EXPECT_FALSE(warningShown());
}

TEST_F(CalibrationWarningOnSim, theWarningComesFromTheThreeHundredAndSixtySixthDayOn) {
    startLink();
    const vb::Date calibrated = vb::DateSerial(2020, 5, 1);
    static vb::Date today = 0;
    struct ClockGuard {
        ~ClockGuard() { vb::setClock(nullptr); }
    } guard;
    vb::setClock([] { return today; });
    for (auto [days, shown] : {std::pair{365, false}, std::pair{366, true}}) {
        today = calibrated + days + 0.9;
        receive("record_v600_old_calibration.txt");
        EXPECT_EQ(warningShown(), shown) << days << " days";
    }
}

TEST_F(CalibrationWarningOnSim, leavingTheProgramTakesAnOpenWarningAlong) {
    startLink();
    receive("record_v600_old_calibration.txt");
    ASSERT_TRUE(warningShown());
    prompt.script({platform::MsgResult::No}); // the save question
    ASSERT_TRUE(w->close());
    // A warning left on screen would keep the program running with no main window.
    EXPECT_FALSE(warningShown());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
}

TEST_F(CalibrationWarningOnSim, anUnreadableCalibrationDateShowsNoWarningAndWritesNothing) {
    startLink();
    receive("record_v600_unreadable_calibration.txt");
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(silenced("ED_78"), "");
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")).find("SkipCalibrationWarning"), std::string::npos);
}

} // namespace
} // namespace e2e
