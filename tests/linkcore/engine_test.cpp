// Start and Stop of the link and the handshake, against the simulated instrument.
#include "engine_harness.h"

#include "link/core/sensors.h"

using namespace enginetest;
using namespace TavoTRX;
using sim::Fault;

namespace {

const Bytes kAck = {ACK};

class LinkStartStop : public EngineOnSim {};

} // namespace

TEST_F(LinkStartStop, startOpensThePortAndRunsTheHandshakeByteForByte) {
    loop.run(engine->boxStartStop_Click());

    EXPECT_FALSE(engine->linkStopped());
    EXPECT_TRUE(engine->port().PortOpen());
    EXPECT_TRUE(engine->timeSp.Enabled);
    EXPECT_EQ(engine->timeSp.Interval, 100);
    EXPECT_EQ(obs.panel, "Started waiting for data");
    EXPECT_FALSE(obs.portListEnabled_);
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"started", "clearUndoRedo"}));

    // Mode byte read, written back with bits 0 and 3 set, sensor list, current sensor; every
    // answer acknowledged before the next command.
    const Bytes expected = cat({wire(FrameGetModeBits()), kAck, wire(FrameSetModeBits(0x3B)), kAck,
                                wire(FrameGetSensorList()), kAck, wire(FrameGetSensor()), kAck});
    ASSERT_TRUE(instrument->waitForBytes([&](const Bytes& b) { return b.size() >= expected.size(); },
                                         std::chrono::seconds(5)));
    EXPECT_EQ(instrument->receivedBytes(), expected);
    EXPECT_EQ(instrument->modeByte(), 0x3B);

    EXPECT_EQ(engine->TavoEdVariant, 3);
    EXPECT_EQ(engine->TavoModeBits, 0x3B);
    EXPECT_EQ(obs.sensorList, (SensorIdList{0x0001FF00, 0x0204FF00}));
    EXPECT_EQ(obs.selected, 0x0204FF00);
    EXPECT_EQ(obs.variant, 3);
    EXPECT_EQ(obs.modeBits, (std::vector<int32_t>{0x3B}));
    EXPECT_TRUE(obs.settingsEnabled);
    EXPECT_EQ(obs.pointers, (std::vector<int>{11, 0}));
}

TEST_F(LinkStartStop, handshakeTakesTheVariantFromTheHighNibble) {
    startQuietly();
    struct Case {
        uint8_t mode;
        int32_t variant;
        int32_t written;
    };
    for (const Case c : {Case{0x12, 1, 0x1B}, Case{0x24, 2, 0x2D}, Case{0x0B, 0, 0x0B}}) {
        instrument->setModeByte(c.mode);
        loop.run(engine->CheckTargetInterface());
        EXPECT_EQ(engine->TavoEdVariant, c.variant) << int(c.mode);
        EXPECT_EQ(engine->TavoModeBits, c.written) << int(c.mode);
        EXPECT_EQ(instrument->modeByte(), c.written) << int(c.mode);
        EXPECT_EQ(obs.modeBits.back(), c.written);
    }
}

TEST_F(LinkStartStop, handshakeFailuresHandModeBitsZeroToTheStatusWindow) {
    startQuietly();
    obs.settingsEnabled = false;

    // The mode byte cannot be read: nothing more is asked.
    instrument->setFault(Fault::Silence, 1, 0x10, 0x6B);
    loop.run(engine->CheckTargetInterface());
    EXPECT_EQ(engine->TavoModeBits, 0);
    EXPECT_EQ(obs.modeBits.back(), 0);
    EXPECT_FALSE(obs.settingsEnabled);
    ASSERT_EQ(instrument->commands().size(), 1u);

    // The sensor list cannot be read: the mode bits were already written, yet count as 0.
    instrument->clearReceived();
    instrument->setModeByte(0x02);
    instrument->setFault(Fault::Nak, 1, 0x10, 0x6D);
    loop.run(engine->CheckTargetInterface());
    EXPECT_EQ(instrument->modeByte(), 0x0B);
    EXPECT_EQ(engine->TavoModeBits, 0);
    EXPECT_EQ(obs.modeBits.back(), 0);
    EXPECT_FALSE(obs.settingsEnabled);

    // The current sensor cannot be read: the list is shown with no sensor selected (0 would be
    // the Mo/Mo mammography sensor).
    obs.selected = 12345;
    instrument->setFault(Fault::AckOnly, 1, 0x11, 0x6D);
    loop.run(engine->CheckTargetInterface());
    EXPECT_EQ(obs.selected, NoSensor);
    EXPECT_EQ(obs.sensorList, (SensorIdList{0x0001FF00, 0x0204FF00}));
    EXPECT_EQ(engine->TavoModeBits, 0x0B);
    EXPECT_TRUE(obs.settingsEnabled);
}

TEST_F(LinkStartStop, stopClosesThePortAndSendsNothing) {
    startQuietly();
    loop.run(engine->boxStartStop_Click());

    EXPECT_TRUE(engine->linkStopped());
    EXPECT_FALSE(engine->port().PortOpen());
    EXPECT_FALSE(engine->timeSp.Enabled);
    EXPECT_EQ(obs.panel, "");
    EXPECT_EQ(obs.ctrlDisabled, 1);
    EXPECT_FALSE(obs.settingsEnabled);
    EXPECT_TRUE(obs.portListEnabled_);
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"stopped", "clearUndoRedo"}));

    // The port is free again: another object can open it, and the link can start again.
    LastError err2;
    clsWscl32 other(quillonSio(), &err2);
    other.CommPort(7);
    other.PortOpen(true);
    EXPECT_TRUE(other.PortOpen()) << err2.Description;
    other.PortOpen(false);
    EXPECT_TRUE(instrument->receivedBytes().empty());

    loop.run(engine->boxStartStop_Click());
    EXPECT_FALSE(engine->linkStopped());
    EXPECT_EQ(engine->TavoModeBits, 0x3B);
}

TEST_F(LinkStartStop, aComNumberThatOpensNothingIsAFailedStart) {
    struct Case {
        int32_t com;
        std::string title;
        std::string textStart;
    };
    const std::vector<Case> cases = {
        // No port selected at all.
        {0, "Mirelon (error -1)",
         "Unable to open COM0. Please check your port settings.\r\n\r\nInvalid COM port name"},
        // A number that maps to no device: the serial layer's own text follows.
        {9, "Mirelon (error -103)", "Unable to open COM9. Please check your port settings.\r\n\r\n"},
    };
    for (const Case& c : cases) {
        ctx.COM = c.com;
        obs.failedStarts.clear();
        obs.calls.clear();
        loop.run(engine->boxStartStop_Click());

        EXPECT_TRUE(engine->linkStopped()) << c.com;
        EXPECT_FALSE(engine->port().PortOpen());
        EXPECT_FALSE(engine->timeSp.Enabled);
        EXPECT_NE(obs.panel, "Started waiting for data");
        EXPECT_TRUE(obs.portListEnabled_) << "the user can choose another port";
        EXPECT_TRUE(obs.calls.empty()) << "the undo history stays";
        // The window is told the message box's text and title (it shows it outside the link's work).
        ASSERT_EQ(obs.failedStarts.size(), 1u);
        EXPECT_EQ(obs.failedStarts[0].title, c.title);
        EXPECT_EQ(obs.failedStarts[0].text.rfind(c.textStart, 0), 0u) << obs.failedStarts[0].text;
        if (c.com != 0) {
            EXPECT_GT(obs.failedStarts[0].text.size(), c.textStart.size()) << "the reason is given";
        }
        EXPECT_TRUE(prompt.calls.empty());
    }
    // The next click is a Start again, and with a good number it succeeds.
    ctx.COM = 7;
    loop.run(engine->boxStartStop_Click());
    EXPECT_FALSE(engine->linkStopped());
}

// The flag belongs to the log-file commands: Stop and Start in the middle of one leave it set.
TEST_F(LinkStartStop, busyFlagHoldsThePollAndStartStopLeaveIt) {
    startQuietly();
    engine->busy(true);
    instrument->sendModeEvent(evt::ModeState, 0);
    ASSERT_TRUE(instrument->waitUntilSent(std::chrono::seconds(2)));
    // Several ticks pass without reading anything.
    const int ticks = obs.refreshes;
    ASSERT_TRUE(loop.runUntil([&] { return obs.refreshes >= ticks + 3; }));
    EXPECT_EQ(obs.ctrlDisabled, 0);
    EXPECT_TRUE(instrument->replies().empty());

    engine->busy(false);
    ASSERT_TRUE(loop.runUntil([&] { return obs.ctrlDisabled == 1; }));

    engine->busy(true);
    loop.run(engine->boxStartStop_Click());
    EXPECT_TRUE(engine->busy());
    loop.run(engine->boxStartStop_Click());
    EXPECT_TRUE(engine->busy());
}

TEST_F(LinkStartStop, modeEventRunsTheHandshakeOnceFourSecondsLater) {
    startQuietly();
    obs.modeBits.clear();
    obs.pointers.clear();
    instrument->setModeByte(0x22);
    instrument->sendModeEvent(evt::ModeChange, 0x22);

    ASSERT_TRUE(loop.runUntil([&] { return engine->CheckTargetTimer.Enabled; }));
    EXPECT_EQ(engine->CheckTargetTimer.Interval, 4000);
    EXPECT_EQ(obs.pointers, (std::vector<int>{11}));
    const auto armed = Clock::now();
    // Nothing is sent from inside the poll: only the event's ACK so far.
    ASSERT_TRUE(instrument->waitForReplies(1, std::chrono::seconds(2)));
    EXPECT_TRUE(instrument->commands().empty());

    ASSERT_TRUE(loop.runUntil([&] { return !obs.modeBits.empty(); }, std::chrono::seconds(8)));
    EXPECT_GE(Clock::now() - armed, milliseconds(3900));
    EXPECT_EQ(obs.modeBits, (std::vector<int32_t>{0x2B}));
    EXPECT_EQ(obs.variant, 2);
    EXPECT_FALSE(engine->CheckTargetTimer.Enabled);
    EXPECT_EQ(obs.pointers.back(), 0);
}

TEST_F(LinkStartStop, aLostInstrumentStopsTheLinkAndStartWorksOnceItIsBack) {
    startQuietly();
    const std::string device = instrument->slavePath();
    instrument.reset(); // unplugged: its end of the line goes away
    ASSERT_TRUE(loop.runUntil([&] { return engine->linkStopped(); }));

    // As Stop does: port closed, poll off, port list free, undo history cleared.
    EXPECT_FALSE(engine->port().PortOpen());
    EXPECT_FALSE(engine->timeSp.Enabled);
    EXPECT_TRUE(obs.portListEnabled_);
    EXPECT_FALSE(obs.settingsEnabled);
    EXPECT_EQ(obs.panel, "");
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"stopped", "clearUndoRedo"}));
    // The windows are told, naming the COM number and the device (the main window shows it
    // among the user's commands, never inside one).
    ASSERT_EQ(obs.lost.size(), 1u);
    EXPECT_EQ(obs.lost[0], "The connection to COM7 was lost.\r\n\r\nInput/output error (" + device + ")");
    EXPECT_TRUE(prompt.calls.empty());

    // Back again (on a new pseudo-terminal, as a replugged adapter may get a new node).
    instrument = sim::startOnCom(7, folder.dataFolder());
    loop.run(engine->boxStartStop_Click());
    ASSERT_FALSE(engine->linkStopped()) << (obs.failedStarts.empty() ? "" : obs.failedStarts.back().text);
    EXPECT_TRUE(instrument->waitForReplies(4, std::chrono::seconds(5)));
    EXPECT_TRUE(obs.settingsEnabled);
}
