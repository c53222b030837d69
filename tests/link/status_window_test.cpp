// The status window against a recording fake of the commands and a host with its own log.
#include "link/status_instance.h"
#include "link/status_window.h"
#include "platform/qt/trans_pic_box.h"
#include "qt_app.h"
#include "status_fakes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace linktest;
using statuswindow::Command;

namespace {

QStringList entries(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// What the combo's popup does when the user picks an entry.
void choose(QComboBox* c, int index) {
    c->setCurrentIndex(index);
    emit c->activated(index);
}

class StatusWindowTest : public ::testing::Test {
  protected:
    // The handshake's result: R/F low and high on a RAD base unit, high selected, mode 0x3B.
    void handshake(int32_t mode = 0x3B) {
        w.SelectSensorInit(SensorIdList{0x0001FF00, 0x0002FF00, 0x0204FF00}, 0x0002FF00, 3);
        w.ChangeTavoModeBits(mode);
    }
    // Waits until the program's own sensor selection no longer blocks the user's choice.
    void waitForChoiceReady() {
        ASSERT_TRUE(waitFor([&] { return w.sensorChoiceReady(); }));
    }

    bool shows(TransPicBox* b) const { return !b->isHidden(); }
    // "good", "error" or "none", checking at most one dot shows.
    std::string dot() const {
        const bool good = shows(w.imgStatus[0]), error = shows(w.imgStatus[1]);
        if (good && error) return "both";
        return good ? "good" : error ? "error" : "none";
    }
    std::string arrows() const {
        EXPECT_NE(shows(w.imgUndo[0]), shows(w.imgUndo[1]));
        EXPECT_NE(shows(w.imgRedo[0]), shows(w.imgRedo[1]));
        return std::string(shows(w.imgUndo[0]) ? "undo" : "-") + "/" + (shows(w.imgRedo[0]) ? "redo" : "-");
    }

    QtAppGuard app;
    FakeHost host;
    RecordingCommands commands;
    frmStatus w{host, commands};
};

} // namespace

TEST_F(StatusWindowTest, loadsHiddenOnTopWithDisabledSelectorsAndNoDot) {
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.objectName(), "frmStatus");
    EXPECT_EQ(w.windowTitle(), "Instrument Status");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.width(), 301); // 4515 twips
    EXPECT_EQ(dot(), "none");
    EXPECT_FALSE(w.cbxSelectSensor->isEnabled());
    EXPECT_FALSE(w.cbxWaveFormLenght->isEnabled());
    EXPECT_EQ(w.cbxWaveFormLenght->count(), 0);
    EXPECT_TRUE(w.sensorChoiceReady());
    EXPECT_FALSE(w.waveformLengthsAllowed());
}

TEST_F(StatusWindowTest, handshakeFillsTheSelectorsAndModeBitZeroEnablesThem) {
    handshake();
    EXPECT_EQ(entries(w.cbxSelectSensor), (QStringList{"  none  ", "RAD", "RAD", "Illuminance"}));
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), 2);
    EXPECT_EQ(entries(w.cbxWaveFormLenght),
              (QStringList{" 167 ms waveform", " 320 ms waveform", " 640 ms waveform", "1200 ms waveform"}));
    EXPECT_EQ(w.cbxWaveFormLenght->currentIndex(), 1); // bits 1-2 of 0x3B
    EXPECT_TRUE(w.cbxSelectSensor->isEnabled());
    EXPECT_TRUE(w.cbxWaveFormLenght->isEnabled());
    EXPECT_EQ(w.modeBits(), 0x3B);
    EXPECT_TRUE(commands.sent.empty()); // the program's own selections send nothing

    // Mode bits with bit 0 clear leave both disabled; 0 (a failed handshake) shows the first length.
    w.ChangeTavoModeBits(0x3A);
    EXPECT_FALSE(w.cbxSelectSensor->isEnabled());
    EXPECT_FALSE(w.cbxWaveFormLenght->isEnabled());
    w.ChangeTavoModeBits(0);
    EXPECT_EQ(w.cbxWaveFormLenght->currentIndex(), 0);

    // The instrument's mode event empties the sensors and disables both.
    w.ChangeTavoModeBits(0x3B);
    w.CtrlEnabled();
    EXPECT_EQ(w.cbxSelectSensor->count(), 0);
    EXPECT_FALSE(w.cbxSelectSensor->isEnabled());
    EXPECT_FALSE(w.cbxWaveFormLenght->isEnabled());
    EXPECT_TRUE(commands.sent.empty());
}

TEST_F(StatusWindowTest, aSensorWithoutWaveformLengthsLeavesThatSelectorEmptyAndDisabled) {
    w.SelectSensorInit(SensorIdList{0x0001FF00, 0x0204FF00}, 0x0204FF00, 0);
    w.ChangeTavoModeBits(0x07); // bits 1-2 = 3, link active
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), 2);
    EXPECT_EQ(w.cbxWaveFormLenght->count(), 0);
    EXPECT_FALSE(w.cbxWaveFormLenght->isEnabled());
    EXPECT_TRUE(w.cbxSelectSensor->isEnabled());
}

TEST_F(StatusWindowTest, noSensorFromTheInstrumentLeavesTheSensorSelectorEmptyAndDisabled) {
    handshake();
    w.SelectSensorInit(SensorIdList{-1}, -1, 0);
    EXPECT_EQ(w.cbxSelectSensor->count(), 0);
    EXPECT_FALSE(w.cbxSelectSensor->isEnabled());
    // The earlier ids stay; with no entry nothing can be chosen or sent.
    EXPECT_EQ(w.sensorIds().size(), 4u);
}

TEST_F(StatusWindowTest, choosingASensorAndAWaveformLengthSendsExactlyTheirFrames) {
    handshake(0x39);
    waitForChoiceReady();

    choose(w.cbxSelectSensor, 1);
    EXPECT_EQ(commands.frames(), (std::vector<FrameBytes>{TavoTRX::FrameSelectSensor(0x0001FF00)}));
    // A real sensor starts a busy phase once it has been sent.
    EXPECT_TRUE(w.shownBusy());
    EXPECT_TRUE(w.timeDelay.isActive());
    EXPECT_EQ(w.timeDelay.interval(), 5000);
    EXPECT_TRUE(w.animating());

    commands.sent.clear();
    choose(w.cbxWaveFormLenght, 2); // " 640 ms waveform" with stored mode bits 0x39
    EXPECT_EQ(commands.frames(), (std::vector<FrameBytes>{TavoTRX::FrameSetModeBits(0x0D),
                                                          TavoTRX::FrameSelectSensor(0x0001FF00)}));
    EXPECT_EQ(w.modeBits(), 0x0D);

    commands.sent.clear();
    choose(w.cbxWaveFormLenght, 3);
    EXPECT_EQ(commands.sent,
              (std::vector<Command>{{Command::SelectTavoMode, 0x0F}, {Command::SelectSensor, 0x0001FF00}}));
}

TEST_F(StatusWindowTest, theNoneEntrySendsItsIdWithoutABusyPhase) {
    handshake();
    waitForChoiceReady();
    choose(w.cbxSelectSensor, 0);
    EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectSensor, 0x00FFFF00}}));
    EXPECT_FALSE(w.shownBusy());
    EXPECT_FALSE(w.timeDelay.isActive());
}

TEST_F(StatusWindowTest, aCurrentSensorNotInTheListSelectsNothingAndNoChoiceSendsASensor) {
    // The current sensor is not in the list, or could not be read (-1).
    for (const int32_t current : {0x0103FF00, -1}) {
        SCOPED_TRACE(current);
        commands.sent.clear();
        w.SelectSensorInit(SensorIdList{0x0001FF00, 0x0002FF00}, current, 0);
        w.ChangeTavoModeBits(0x0B);
        EXPECT_EQ(w.cbxSelectSensor->currentIndex(), -1) << "not even the none entry";
        EXPECT_EQ(w.cbxSelectSensor->count(), 3);
        waitForChoiceReady();

        // A new waveform length goes out alone: no sensor is re-sent that nobody chose.
        choose(w.cbxWaveFormLenght, 2);
        EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectTavoMode, 0x0D}}));
        // The user's own pick is sent.
        commands.sent.clear();
        choose(w.cbxSelectSensor, 1);
        EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectSensor, 0x0001FF00}}));
    }

    // The instrument reports that it now uses a sensor the list lacks: the earlier choice is no
    // longer the current sensor, so it is no longer shown, and a waveform choice does not send it.
    w.SelectSensorId(0x0103FF00);
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), -1);
    waitForChoiceReady();
    commands.sent.clear();
    choose(w.cbxWaveFormLenght, 1);
    EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectTavoMode, 0x0B}}));
}

TEST_F(StatusWindowTest, withinAQuarterSecondOfTheProgramsSelectionOnlyTheModeIsSent) {
    handshake(0x39);
    w.SelectSensorId(0x0001FF00); // the instrument's sensor event
    ASSERT_FALSE(w.sensorChoiceReady());
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), 1);

    choose(w.cbxSelectSensor, 2);
    EXPECT_TRUE(commands.sent.empty());
    EXPECT_FALSE(w.shownBusy());
    choose(w.cbxWaveFormLenght, 0);
    EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectTavoMode, 0x09}}));

    QElapsedTimer t;
    t.start();
    waitForChoiceReady();
    EXPECT_GE(t.elapsed(), 150);
    commands.sent.clear();
    choose(w.cbxSelectSensor, 2);
    EXPECT_EQ(commands.sent, (std::vector<Command>{{Command::SelectSensor, 0x0002FF00}}));
}

TEST_F(StatusWindowTest, marksAndArrowsFollowTheLogAsATable) {
    host.receive(false);
    host.receive(false);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string dot, arrows;
        bool click = false; // a click on an arrow:
        int logChange = 0;  // the exposures it gained (+) or lost (-)
    };
    const Step steps[] = {
        {"opened with exposures", [&] { w.RefreshStatus(false, false, 0); }, "good", "undo/-"},
        {"link started: the old mark goes", [&] { w.RefreshStatus(true, false, 0); }, "none", "undo/-"},
        {"good record",
         [&] {
             host.receive(false);
             w.RefreshStatus(true, false, 0);
         },
         "good", "undo/-"},
        {"record starts arriving", [&] { w.RefreshStatus(true, true, 0); }, "none", "undo/-"},
        {"record in error taken in", [&] { host.receive(true); }, "none", "undo/-"},
        {"record ended, busy phase", [&] { w.RefreshStatus(true, false, 0); }, "none", "undo/-"},
        {"delay end event", [&] { w.timeDelay_Stop(); }, "error", "undo/-"},
        {"undo arrow", [&] { QTest::mouseClick(w.imgUndo[0], Qt::LeftButton); }, "none", "undo/redo", true,
         -1},
        {"redo arrow", [&] { QTest::mouseClick(w.imgRedo[0], Qt::LeftButton); }, "none", "undo/-", true, +1},
        {"undo all",
         [&] {
             while (host.log->CanUndo())
                 host.log->UndoExp();
             w.UpdateStatus();
         },
         "none", "-/redo"},
        {"grey undo does nothing", [&] { QTest::mouseClick(w.imgUndo[1], Qt::LeftButton); }, "none", "-/redo",
         true},
        {"redo all",
         [&] {
             while (host.log->CanRedo())
                 host.log->RedoExp();
             w.UpdateStatus();
         },
         "error", "undo/-"},
        {"new log",
         [&] {
             host.log->data.clear();
             host.log->ClearUndoRedo();
             w.ResetFrm();
         },
         "none", "-/-"},
        {"grey redo does nothing", [&] { QTest::mouseClick(w.imgRedo[1], Qt::LeftButton); }, "none", "-/-",
         true},
    };
    int updates = 0;
    for (const Step& s : steps) {
        const int expCount = host.log->ExpCount();
        s.act();
        EXPECT_EQ(dot(), s.dot) << s.what;
        EXPECT_EQ(arrows(), s.arrows) << s.what;
        if (s.click) {
            EXPECT_EQ(host.log->ExpCount(), expCount + s.logChange) << s.what;
        }
        if (s.logChange != 0) ++updates; // a white arrow shows the newest exposure
        EXPECT_EQ(host.updates, updates) << s.what;
    }
}

TEST_F(StatusWindowTest, anEmptyLogShowsNoDotOnOpening) {
    w.RefreshStatus(false, false, 0);
    EXPECT_EQ(dot(), "none");
    EXPECT_EQ(arrows(), "-/-");
}

TEST_F(StatusWindowTest, busyPhaseEndsAlthoughTheStatusRefreshRepeatsEveryPollTick) {
    w.RefreshStatus(true, true, 0);
    ASSERT_TRUE(w.animating());
    // The main window's status refresh after every poll tick (100 ms) once the record ended.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { w.RefreshStatus(true, false, 0); });
    QElapsedTimer t;
    t.start();
    w.RefreshStatus(true, false, 0);
    poll.start(100);
    ASSERT_TRUE(w.shownBusy());
    ASSERT_TRUE(waitFor([&] { return !w.shownBusy(); }, std::chrono::seconds(9)));
    EXPECT_GE(t.elapsed(), 4500); // Qt's coarse timers may fire up to 5 % early
    EXPECT_TRUE(w.shownLink());
    EXPECT_FALSE(w.animating());
    EXPECT_EQ(w.animationPicture(), 1);
}

TEST_F(StatusWindowTest, delayEndEventEndsTheBusyPhaseAtOnceWithThePendingLinkState) {
    w.RefreshStatus(true, true, 0);
    w.RefreshStatus(true, false, 0);
    ASSERT_TRUE(w.timeDelay.isActive());
    w.timeDelay_Stop();
    EXPECT_FALSE(w.timeDelay.isActive());
    EXPECT_FALSE(w.shownBusy());
    EXPECT_TRUE(w.shownLink());
    EXPECT_FALSE(w.animating());
}

TEST_F(StatusWindowTest, stripRunsThroughAllPicturesWhileBusyAndStopsEmpty) {
    w.RefreshStatus(true, false, 0);
    w.StartAnimate(3000);
    ASSERT_TRUE(w.animating());
    EXPECT_EQ(w.timeAnimate.interval(), 90);
    std::vector<int32_t> seen;
    QObject::connect(&w.timeAnimate, &QTimer::timeout, [&] { seen.push_back(w.animationPicture()); });
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 15; }));
    EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.begin() + 15),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 2}));
    // Another start while it runs keeps it running where it is.
    w.StartAnimate(3000);
    EXPECT_NE(w.animationPicture(), 1);
    w.timeDelay_Stop();
    EXPECT_FALSE(w.animating());
    EXPECT_EQ(w.animationPicture(), 1);
}

TEST_F(StatusWindowTest, startAnimateEndsAfterItsOwnTimeout) {
    w.RefreshStatus(true, false, 0);
    QElapsedTimer t;
    t.start();
    w.StartAnimate(300);
    ASSERT_TRUE(w.shownBusy());
    ASSERT_TRUE(waitFor([&] { return !w.shownBusy(); }));
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 3000);
}

TEST(StatusWindowInstanceTest, madeHiddenOnFirstUseShowsReadingsOnlyWhenVisibleAndUnloadsOnClose) {
    QtAppGuard app;
    FakeHost host;
    RecordingCommands commands;
    StatusWindowInstance status(host, commands);
    EXPECT_EQ(status.loaded(), nullptr);
    status.timeDelay_Stop(); // acts only on a loaded window
    status.RefreshStatus(true, true, 0);
    EXPECT_EQ(status.loaded(), nullptr);

    status.RateValue("1.000 Gy/s"); // makes the window, hidden: nothing shown
    ASSERT_NE(status.loaded(), nullptr);
    EXPECT_FALSE(status.visible());
    EXPECT_EQ(status.loaded()->rateText(), "");

    status.window().show();
    status.RateValue("12.30 mGy/s");
    EXPECT_EQ(status.loaded()->rateText(), "12.30 mGy/s");

    status.window().close();
    EXPECT_EQ(host.closed, 1);
    ASSERT_TRUE(waitFor([&] { return status.loaded() == nullptr; }));
    // The next use makes it anew, with fresh state.
    status.SelectSensorId(5);
    ASSERT_NE(status.loaded(), nullptr);
    EXPECT_EQ(status.loaded()->rateText(), "");
}
