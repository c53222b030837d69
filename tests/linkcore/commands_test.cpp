// The command exchange against the simulated instrument: every way a command can fail, how
// long each takes at most, and that commands never nest or run inside a poll tick.
#include "engine_harness.h"

#include "link/core/sensors.h"

using namespace enginetest;
using namespace TavoTRX;
using sim::Fault;

namespace {

// The longest a failing command may take: the ACK wait (26 x 10 ms), up to four answer periods
// (21 x 25 ms), the poll's 100 ms to notice each, and room for a loaded machine.
constexpr long long kAckWaitMs = 26 * 10;
constexpr long long kPeriodMs = 21 * 25;
constexpr long long kSlackMs = 400;

class Commands : public EngineOnSim {
  protected:
    void SetUp() override {
        EngineOnSim::SetUp();
        if (IsSkipped()) return;
        startQuietly();
    }
};

class FakeConfig : public TavoConfigRecord {
  public:
    ConfigBytes data{};
    bool full = false;
    int fills = 0;
    void SetFrom(const FrameBytes& rx, int32_t offset) override {
        ++fills;
        for (int32_t i = 0; i < 13; ++i)
            data[static_cast<size_t>(i)] = rx(offset + 1 + i);
    }
    void FullDoseUnitMenu(bool value) override { full = value; }
    ConfigBytes bytes() const override { return data; }
};

} // namespace

TEST_F(Commands, everyFailureModeFailsWithinTheExchangesWaits) {
    struct Case {
        const char* what;
        Fault fault;
        long long minMs; // the waits that must run out first
        long long maxMs;
    };
    const std::vector<Case> cases = {
        {"NAK", Fault::Nak, 0, kAckWaitMs},
        {"no ACK", Fault::Silence, kAckWaitMs, kAckWaitMs},
        {"ACK without answer", Fault::AckOnly, kPeriodMs, kAckWaitMs + kPeriodMs},
        // After an answer to another command the wait runs all four periods: the three after
        // the one the foreign answer ended.
        {"only a foreign answer", Fault::ForeignOnly, 3 * kPeriodMs, kAckWaitMs + 4 * kPeriodMs},
        {"right code, other class", Fault::WrongClass, 3 * kPeriodMs, kAckWaitMs + 4 * kPeriodMs},
        // A damaged answer ends the wait at once, without waiting out the answer period.
        {"damaged answer", Fault::DamagedAnswer, 0, kAckWaitMs},
        {"answer cut after ADDR", Fault::TruncatedAnswer, 0, kAckWaitMs + kPeriodMs},
    };
    for (const Case& c : cases) {
        instrument->setFault(c.fault, 1, 0x11, 0x6D);
        std::optional<int32_t> id = 0;
        const long long ms = timed([&] { id = loop.run(engine->GetSensor()); });
        EXPECT_FALSE(id.has_value()) << c.what;
        EXPECT_GE(ms, c.minMs) << c.what;
        EXPECT_LT(ms, c.maxMs + kSlackMs) << c.what;
    }
    // The line is still in order afterwards.
    EXPECT_EQ(loop.run(engine->GetSensor()), 0x0204FF00);
}

TEST_F(Commands, theRightAnswerLateAfterAForeignOneIsStillTaken) {
    // A foreign answer first, then nothing for two periods, then the right answer in the fourth.
    instrument->setFault(Fault::Silence, 1, 0x11, 0x6D);
    instrument->sendRaw({ACK});
    instrument->sendFrame(0x10, 0xEA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, milliseconds(60));
    instrument->sendFrame(0x11, 0xED, {0x00, 0x00, 0x05, 0x00}, milliseconds(2 * kPeriodMs + 200));
    std::optional<int32_t> id;
    const long long ms = timed([&] { id = loop.run(engine->GetSensor()); });
    EXPECT_EQ(id, 0x00000500);
    EXPECT_GE(ms, 2 * kPeriodMs + 260);
    EXPECT_LT(ms, kAckWaitMs + 4 * kPeriodMs + kSlackMs);
}

TEST_F(Commands, aClosedPortFailsAtOnceWithNothingOnTheLine) {
    loop.run(engine->boxStartStop_Click());
    instrument->clearReceived();
    FakeConfig config;
    // At once: in the turn that hands the link over, never waiting out an acknowledgement (its
    // wait alone is 26 turns of the step timer).
    const int before = loop.turns;
    EXPECT_FALSE(loop.run(engine->TxFrame(FrameGetModeBits(), false)));
    EXPECT_FALSE(loop.run(engine->GetSensor()).has_value());
    EXPECT_FALSE(loop.run(engine->SetConfig(&config)));
    EXPECT_FALSE(loop.run(engine->GetConfig(nullptr)));
    loop.run(engine->SelectSensor(0x0001FF00));
    EXPECT_LE(loop.turns - before, 2 * 5);
    EXPECT_EQ(engine->TavoSelectedSensor, 0x0001FF00);
    // A round trip on a second port shows the line carried nothing in between.
    LastError err2;
    clsWscl32 probe(quillonSio(), &err2);
    probe.CommPort(7);
    probe.PortOpen(true);
    probe.OutputByte(0x55);
    ASSERT_TRUE(instrument->waitForBytes([](const Bytes& b) { return !b.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(instrument->receivedBytes(), (Bytes{0x55}));
    probe.PortOpen(false);
}

TEST_F(Commands, upToThreeForeignAnswersAreSkippedAndAFourthFailsTheCommand) {
    // The instrument says nothing itself; the test plays ACK and the answers, spaced out.
    const auto play = [&](int foreign, bool right) {
        instrument->setFault(Fault::Silence, 1, 0x11, 0x6D);
        instrument->sendRaw({ACK});
        for (int i = 0; i < foreign; ++i)
            instrument->sendFrame(0x10, 0xEA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, milliseconds(60));
        if (right) instrument->sendFrame(0x11, 0xED, {0x00, 0x00, 0x05, 0x00}, milliseconds(60));
        return loop.run(engine->GetSensor());
    };
    for (int foreign : {1, 3}) {
        EXPECT_EQ(play(foreign, true), 0x00000500) << foreign << " foreign answers";
        ASSERT_TRUE(instrument->waitUntilSent(std::chrono::seconds(2)));
    }
    std::optional<int32_t> id;
    const long long ms = timed([&] { id = play(4, true); });
    EXPECT_FALSE(id.has_value()) << "four foreign answers";
    EXPECT_LT(ms, kAckWaitMs + 4 * kPeriodMs + kSlackMs);
    // The late right answer is acknowledged and goes nowhere.
    ASSERT_TRUE(loop.runUntil([&] {
        const auto r = instrument->replies();
        return !r.empty() && r.back().what == "event 11 ED" && r.back().byte == ACK;
    }));
    EXPECT_EQ(loop.run(engine->GetSensor()), 0x0204FF00);
}

TEST_F(Commands, statusAnswersAreTestedWhereTheCommandAsksForIt) {
    instrument->setFault(Fault::Refused, 1, 0x11, 0x2D);
    EXPECT_FALSE(loop.run(engine->TxFrame(FrameSelectSensor(0x0001FF00), true)));
    EXPECT_TRUE(loop.run(engine->TxFrame(FrameSelectSensor(0x0001FF00), true)));
    // Without the status test an answer whose first byte is 0 is still an answer.
    instrument->setFault(Fault::Refused, 1, 0x11, 0x2D);
    EXPECT_TRUE(loop.run(engine->TxFrame(FrameSelectSensor(0x0001FF00), false)));
}

TEST_F(Commands, anEventBeforeTheAnswerIsHandledAndTheWaitGoesOn) {
    instrument->setFault(Fault::EventFirst, 1, 0x11, 0x6D);
    EXPECT_EQ(loop.run(engine->GetSensor()), 0x0204FF00);
    EXPECT_EQ(obs.rates, (std::vector<std::string>{"1.000 mGy/s"}));
    ASSERT_TRUE(instrument->waitForReplies(2, std::chrono::seconds(2)));
    EXPECT_EQ(instrument->replies()[0].what, "event 11 21");
    EXPECT_EQ(instrument->replies()[0].byte, ACK);
    EXPECT_EQ(instrument->replies()[1].what, "answer 11 ED");
}

TEST_F(Commands, commandFunctionsSendTheirFrames) {
    FakeConfig config;
    EXPECT_TRUE(loop.run(engine->GetConfig(&config)));
    EXPECT_EQ(config.data, (ConfigBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_TRUE(config.full);
    instrument->setDoseUnitByte(0);
    EXPECT_TRUE(loop.run(engine->GetConfig(&config)));
    EXPECT_FALSE(config.full) << "a fifth dose-unit byte 0 hides the Roentgen units";
    // No answer to the dose-unit query: the units are offered, the configuration still read.
    instrument->setFault(Fault::AckOnly, 1, 0x10, 0x6C);
    EXPECT_TRUE(loop.run(engine->GetConfig(&config)));
    EXPECT_TRUE(config.full);

    config.data = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3};
    EXPECT_TRUE(loop.run(engine->SetConfig(&config)));
    EXPECT_EQ(instrument->config(), config.data);

    loop.run(engine->SelectSensor(0x00FF0000));
    EXPECT_EQ(engine->TavoSelectedSensor, 0x00FF0000);
    EXPECT_EQ(instrument->currentSensor(), 0x00FF0000);
    loop.run(engine->SelectTavoMode(0x0D));
    EXPECT_EQ(engine->TavoModeBits, 0x0D);
    EXPECT_EQ(instrument->modeByte(), 0x0D);

    const auto commands = instrument->commands();
    const std::vector<FrameBytes> expected = {FrameGetConfig(),
                                              FrameGetDoseUnit(),
                                              FrameGetConfig(),
                                              FrameGetDoseUnit(),
                                              FrameGetConfig(),
                                              FrameGetDoseUnit(),
                                              FrameSetConfig(config.data),
                                              FrameSelectSensor(0x00FF0000),
                                              FrameSetModeBits(0x0D)};
    EXPECT_EQ(commands, expected);
}

TEST_F(Commands, aShortConfigurationAnswerIsNoConfiguration) {
    // An answer with the right code but no record must not fill the object with zeros.
    instrument->setFault(Fault::Silence, 1, 0x10, 0x6A);
    instrument->sendRaw({ACK});
    instrument->sendFrame(0x10, 0xEA, {1, 2, 3});
    FakeConfig config;
    EXPECT_FALSE(loop.run(engine->GetConfig(&config)));
    EXPECT_EQ(config.fills, 0);
}

TEST_F(Commands, commandsAskedForDuringAnotherWaitTheirTurnsInOrder) {
    // A live reading arrives while GetSensor waits; its handler asks for more commands. None of
    // them goes out inside the first one's exchange; each gets its own answer after it.
    std::vector<LinkEngine::Task<>> later;
    LinkEngine::Task<std::optional<int32_t>> nested;
    LinkEngine::Task<bool> txNested;
    size_t sentWhenFirstEnded = 0;
    obs.onRate = [&] {
        obs.onRate = nullptr;
        later.push_back(engine->SelectSensor(0x0001FF00));
        later.push_back(engine->SelectTavoMode(0x0B));
        nested = engine->GetSensor();
        txNested = engine->TxFrame(FrameGetModeBits(), false);
        for (auto& t : later)
            t.start();
        nested.start();
        txNested.start();
        EXPECT_FALSE(nested.done());
    };
    instrument->setFault(Fault::EventFirst, 1, 0x11, 0x6D);
    // (The lambda outlives its coroutine, which refers to what it captured.)
    const auto first = [&]() -> LinkEngine::Task<> {
        const std::optional<int32_t> sensor = co_await engine->GetSensor();
        EXPECT_EQ(sensor, 0x0204FF00);
        sentWhenFirstEnded = instrument->commands().size();
    };
    loop.run(first());
    EXPECT_EQ(sentWhenFirstEnded, 1u) << "nothing was sent while the first command waited";

    ASSERT_TRUE(loop.runUntil([&] { return txNested.done() && engine->idle(); }));
    const auto commands = instrument->commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[1], FrameSelectSensor(0x0001FF00));
    EXPECT_EQ(commands[2], FrameSetModeBits(0x0B));
    EXPECT_EQ(commands[3], FrameGetSensor());
    EXPECT_EQ(commands[4], FrameGetModeBits());
    EXPECT_EQ(nested.result(), 0x0001FF00) << "the nested command's own answer";
    EXPECT_TRUE(txNested.result());
    EXPECT_EQ(instrument->modeByte(), 0x0B);
}

TEST_F(Commands, nothingIsSentFromInsideAPollTick) {
    // A live reading is handled inside the poll tick: commands asked for there, and the handshake
    // its timer asks for there, go out once the tick is over, in the order they were asked for.
    bool inside = false;
    LinkEngine::Task<> select;
    LinkEngine::Task<std::optional<int32_t>> sensor;
    obs.onRate = [&] {
        obs.onRate = nullptr;
        inside = engine->inTick() || !engine->idle();
        select = engine->SelectSensor(0x0002FF00);
        select.start();
        engine->CheckTargetTimer_Timer();
        sensor = engine->GetSensor();
        sensor.start();
    };
    obs.modeBits.clear();
    instrument->clearReceived();
    instrument->sendLiveValue({0, 1, 0, 0, 0, 0, 0.5f});
    ASSERT_TRUE(loop.runUntil([&] { return sensor && sensor.done() && engine->idle(); }));
    EXPECT_TRUE(inside);
    EXPECT_FALSE(engine->CheckTargetTimer.Enabled);
    ASSERT_FALSE(instrument->receivedBytes().empty());
    EXPECT_EQ(instrument->receivedBytes().front(), ACK) << "the live reading's answer came first";
    const auto commands = instrument->commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0], FrameSelectSensor(0x0002FF00));
    EXPECT_EQ(commands[1], FrameGetModeBits());
    EXPECT_EQ(commands[4], FrameGetSensor());
    EXPECT_EQ(commands[5], FrameGetSensor());
    EXPECT_EQ(sensor.result(), 0x0002FF00);
}

// The handshake the instrument's event asks for ends by an exception, in its first run (inside
// CheckTargetTimer's handler, as it sets the hourglass) or after its exchanges (as it sets the
// pointer back): it is told, nothing is thrown out of a handler, and the next command gets the link.
TEST_F(Commands, aHandshakeOfTheLinksOwnThatFailsIsToldAndTheLinkGoesOn) {
    for (const int failingPointer : {11, 0}) {
        SCOPED_TRACE(failingPointer == 11 ? "first run" : "after its exchanges");
        obs.failedSequences.clear();
        obs.onPointer = [&](int p) {
            if (p != failingPointer) return;
            obs.onPointer = nullptr;
            throw std::runtime_error("pointer lost");
        };
        EXPECT_NO_THROW(engine->CheckTargetTimer_Timer());
        ASSERT_TRUE(loop.runUntil([&] { return !obs.failedSequences.empty() && engine->idle(); }));
        EXPECT_EQ(obs.failedSequences, std::vector<std::string>{"handshake: pointer lost"});
        instrument->clearReceived();
        EXPECT_EQ(loop.run(engine->GetSensor()), std::optional<int32_t>(0x0204FF00))
            << "the next command has the link";
    }
}
