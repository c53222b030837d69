// What the user may do while a record is being collected: the collection goes on across the
// event loop's turns, and Start/Stop, the log-file commands' busy flag, the program's end and a
// command whose answer comes behind the record each find the link in a state they can act on.
#include "engine_harness.h"

#include "support/record_builder.h"

#include <deque>
#include <utility>

using namespace enginetest;
using namespace TavoTRX;

namespace {

const std::string kRecord = recordbuilder::readFixture("record_v600_rf.txt");

Bytes part(size_t from, size_t to) {
    return Bytes(kRecord.begin() + static_cast<long>(from), kRecord.begin() + static_cast<long>(to));
}

// The link started on the simulator; a record arrives in two parts, the second well inside the
// collector's patience, and the test acts in the collection's first cycle that holds text.
class DuringCollection : public EngineOnSim {
  protected:
    void SetUp() override {
        EngineOnSim::SetUp();
        if (IsSkipped()) return;
        startQuietly();
    }
    void sendInTwoParts() {
        instrument->sendRaw(part(0, 300));
        instrument->sendRaw(part(300, kRecord.size()), milliseconds(300));
    }
    void actDuringCollection(std::function<void()> act) {
        loop.onCycle = [this, act = std::move(act)] {
            if (acted || engine->recordText().empty()) return;
            acted = true;
            act();
        };
    }
    bool acted = false;
};

} // namespace

// Stop pressed while a record arrives runs once the record is answered and logged; a second
// press, made while the button still showed Stop, does not start the link again.
TEST_F(DuringCollection, stopWaitsForTheRecordsAnswerAndTwoStopsStayStopped) {
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        if (engine->linkStopped()) {
            instrument->clearReceived();
            startQuietly();
        }
        obs.records.clear();
        acted = false;
        std::vector<LinkEngine::Task<>> pressed;
        actDuringCollection([&] {
            for (int i = 0; i < presses; ++i) {
                pressed.push_back(engine->boxStartStop_Click());
                pressed.back().start();
            }
            EXPECT_FALSE(engine->linkStopped()) << "not in the middle of the record";
        });
        sendInTwoParts();
        ASSERT_TRUE(loop.runUntil([&] { return engine->linkStopped(); }));
        ASSERT_TRUE(acted);
        EXPECT_EQ(obs.records, std::vector<std::string>{kRecord});
        // Written before the port closed; the instrument's side reads it a moment later.
        EXPECT_TRUE(
            instrument->waitForBytes([](const Bytes& b) { return !b.empty(); }, std::chrono::seconds(2)));
        EXPECT_EQ(instrument->receivedBytes(), (Bytes{ACK})) << "answered before the port closed";
        EXPECT_FALSE(engine->port().PortOpen());
        EXPECT_EQ(obs.calls, (std::vector<std::string>{"stopped", "clearUndoRedo"}));
        // Nothing more: the link stays stopped.
        EXPECT_FALSE(loop.runUntil([&] { return !engine->linkStopped(); }, milliseconds(400)));
        loop.onCycle = nullptr;
    }
}

// A log-file command that begins while a record arrives sets the busy flag: the record waits in
// the port, its patience does not run out, and it is answered once the command is over.
TEST_F(DuringCollection, theBusyFlagHoldsTheCollectionAndTheRecordIsAnsweredAfterwards) {
    actDuringCollection([&] { engine->busy(true); });
    sendInTwoParts();
    ASSERT_TRUE(loop.runUntil([&] { return acted; }));
    // Longer than the collector's longest patience (20 cycles).
    const auto until = Clock::now() + milliseconds(1500);
    loop.runUntil([&] { return Clock::now() > until; }, milliseconds(3000));
    EXPECT_TRUE(obs.records.empty()) << "no record while the log is busy";
    EXPECT_TRUE(instrument->receivedBytes().empty());
    EXPECT_TRUE(engine->receiving());

    engine->busy(false);
    ASSERT_TRUE(loop.runUntil([&] { return !engine->receiving(); }));
    EXPECT_EQ(obs.records, std::vector<std::string>{kRecord});
    EXPECT_TRUE(instrument->waitForBytes([](const Bytes& b) { return !b.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(instrument->receivedBytes(), (Bytes{ACK}));
}

// The program ends while a record arrives: the port closes at once, the part is dropped without
// an answer and nothing of the collection goes on.
TEST_F(DuringCollection, theProgramsEndDropsTheRecordAndLeavesNothingRunning) {
    actDuringCollection([&] { engine->shutDown(); });
    sendInTwoParts();
    ASSERT_TRUE(loop.runUntil([&] { return acted; }));
    EXPECT_TRUE(engine->hasShutDown());
    EXPECT_FALSE(engine->receiving());
    EXPECT_TRUE(engine->recordText().empty());
    EXPECT_FALSE(engine->port().PortOpen());
    EXPECT_FALSE(engine->collectTimer.Enabled);
    EXPECT_FALSE(engine->timeSp.Enabled);
    EXPECT_TRUE(engine->idle());
    EXPECT_EQ(obs.pointers.back(), 0);

    const int updates = obs.updates;
    loop.runUntil([&] { return false; }, milliseconds(500)); // the rest of the record comes meanwhile
    EXPECT_TRUE(obs.records.empty());
    EXPECT_TRUE(instrument->receivedBytes().empty());
    EXPECT_EQ(obs.updates, updates) << "nothing is shown for the dropped part";
    EXPECT_TRUE(obs.calls.empty()) << "the windows are not told: they are going";
}

// A record that comes during a command's wait owns the line until it is answered; the command's
// acknowledgement and answer come behind it and still count, however long the record takes.
class CommandBehindARecord : public EngineOnFake {};

TEST_F(CommandBehindARecord, theCommandsWaitDoesNotRunOutWhileTheRecordIsCollected) {
    engine.timeSp.start(100);
    loop.realSleep = false;

    const std::string answer = [] {
        const Bytes f = wire(makeFrame(cmd::ClassSensor, 0xED, Bytes{0x02, 0x04, 0xFF, 0x00}));
        return std::string(f.begin(), f.end());
    }();
    // The record starts as the command goes out; its last part comes 700 ms later (far more than
    // the whole ACK wait, within the collector's patience), then the command's ACK and answer.
    std::deque<std::pair<milliseconds, std::string>> plan = {
        {milliseconds(0), kRecord.substr(0, 300)},
        {milliseconds(100), kRecord.substr(300, 300)},
        {milliseconds(700), kRecord.substr(600) + std::string(1, char(ACK)) + answer}};
    Clock::time_point begun{};
    loop.onTurn = [&](int) {
        if (begun == Clock::time_point{}) begun = loop.now();
        while (!plan.empty() && loop.now() - begun >= plan.front().first) {
            sio.incoming += plan.front().second;
            plan.pop_front();
        }
    };
    const std::optional<int32_t> sensor = loop.run(engine.GetSensor());
    loop.onTurn = nullptr;

    EXPECT_EQ(sensor, 0x0204FF00);
    ASSERT_EQ(obs.records, std::vector<std::string>{kRecord});
    const std::string command = [] {
        const Bytes f = wire(FrameGetSensor());
        return std::string(f.begin(), f.end());
    }();
    EXPECT_EQ(sio.sent, command + char(ACK) + char(ACK)) << "the record's answer, then the answer frame's";
}
