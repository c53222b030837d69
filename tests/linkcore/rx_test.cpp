// The receive poll: byte dispatch, frame reading with ACK/NAK, event frames and the collection
// of exposure records; on a recording serial layer (exact ticks) and on the simulated instrument.
#include "engine_harness.h"

#include "support/record_builder.h"

#include <cstring>

using namespace enginetest;
using namespace TavoTRX;

namespace {

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

std::string frameText(uint8_t cls, uint8_t code, const Bytes& data) {
    return str(wire(makeFrame(cls, code, data)));
}

std::string liveFrame(const sim::LiveValue& v) {
    return frameText(0x11, evt::LiveValue, sim::Instrument::liveValueData(v));
}

const std::string kRecord = recordbuilder::readFixture("record_v600_rf.txt");
const std::string kAck(1, char(ACK));
const std::string kNak(1, char(NAK));

class RxOnFake : public EngineOnFake {};

} // namespace

TEST_F(RxOnFake, acknowledgementsAreRememberedLastOneWins) {
    sio.incoming = "\x06\x15\x06";
    loop.tick();
    EXPECT_EQ(engine.acknowledgement(), 6);
    sio.incoming = "\x06\x15";
    loop.tick();
    EXPECT_EQ(engine.acknowledgement(), 21);
    EXPECT_EQ(obs.refreshes, 2);
}

TEST_F(RxOnFake, damagedFramesGetNak) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string sent;
    };
    std::string wrongSum = frameText(0x11, 0x23, {});
    wrongSum.back() = char(wrongSum.back() + 1);
    const std::vector<Case> cases = {
        {"wrong checksum", wrongSum, kNak},
        // LEN below 3 is no frame: NAK at once, and the next byte is read as a byte of its own.
        {"LEN 0", std::string("\x02\x00", 2) + kAck, kNak},
        {"LEN 2", std::string("\x02\x02\x07\x10\x19", 5), kNak},
        {"cut after ADDR", std::string("\x02\x04\x07", 3), kNak},
        // LEN 255 needs 257 bytes, one more than the buffer holds.
        {"LEN 255", "\x02\xFF" + std::string(300, '\x01'), kNak},
    };
    for (const Case& c : cases) {
        sio.incoming = c.bytes;
        sio.sent.clear();
        loop.tick();
        EXPECT_EQ(sio.sent, c.sent) << c.what;
        EXPECT_EQ(engine.answerState(), 21) << c.what;
        EXPECT_TRUE(obs.calls.empty()) << c.what;
    }
    EXPECT_EQ(engine.acknowledgement(), 6) << "the ACK behind the LEN 0 frame was dispatched";
}

TEST_F(RxOnFake, anAnswerWhileNoCommandWaitsIsAcknowledgedAndKept) {
    sio.incoming = std::string("\x02\x04\x07\x10\xEB\x09\x0F", 7);
    loop.tick();
    EXPECT_EQ(sio.sent, kAck);
    EXPECT_EQ(engine.answerState(), 6);
    EXPECT_EQ(engine.ReceiveFrame()(5), 0x09);
    EXPECT_TRUE(obs.calls.empty());
    EXPECT_TRUE(obs.modeBits.empty());
}

TEST_F(RxOnFake, aFrameSplitAcrossTransfersIsWaitedForByTime) {
    // The rest comes 60 ms later, in the frame timer's turns; the tick waits for it, while the
    // event loop goes on (each look is a turn of its own).
    loop.realSleep = false;
    const std::string frame = frameText(0x11, evt::Sensor, {0x02, 0x04, 0xFF, 0x00});
    sio.incoming = frame.substr(0, 3);
    const auto begun = loop.now();
    int looks = 0;
    loop.onTurn = [&](int ms) {
        if (ms != 1) return;
        ++looks;
        if (loop.now() - begun >= milliseconds(60) && sio.incoming.empty()) sio.incoming += frame.substr(3);
    };
    loop.tick();
    loop.onTurn = nullptr;
    EXPECT_EQ(sio.sent, kAck);
    EXPECT_EQ(obs.sensorEvents, (std::vector<int32_t>{0x0204FF00}));
    EXPECT_GE(looks, 50);

    // A rest that never comes: NAK after the silence, and the tick is over.
    sio.sent.clear();
    sio.incoming = frame.substr(0, 3);
    const auto cut = loop.now();
    loop.tick();
    EXPECT_EQ(sio.sent, kNak);
    EXPECT_GE(loop.now() - cut, LinkEngine::FrameSilence);
    EXPECT_LT(loop.now() - cut, LinkEngine::FrameSilence + milliseconds(20));
    EXPECT_EQ(engine.answerState(), 21);
}

TEST_F(RxOnFake, eventFramesReachTheWindowsAndAreAcknowledged) {
    struct Case {
        const char* what;
        std::string frame;
        std::function<bool()> effect;
    };
    const std::vector<Case> cases = {
        {"mode 2D FF: selectors off", frameText(0x10, 0x2D, {0xFF}), [&] { return obs.ctrlDisabled == 1; }},
        {"mode 2D other: handshake in 4 s", frameText(0x10, 0x2D, {0x01}),
         [&] {
             return engine.CheckTargetTimer.Enabled && engine.CheckTargetTimer.Interval == 4000 &&
                    obs.pointers == std::vector<int>{11};
         }},
        {"mode 23 0: selectors off", frameText(0x10, 0x23, {0x00}), [&] { return obs.ctrlDisabled == 1; }},
        {"mode 23 other: nothing", frameText(0x10, 0x23, {0x05}), [&] { return obs.ctrlDisabled == 0; }},
        {"delay end", frameText(0x11, 0x23, {}), [&] { return obs.delayStops == 1; }},
        {"sensor", frameText(0x11, 0x2D, {0x00, 0x00, 0x03, 0x00}),
         [&] { return obs.sensorEvents == std::vector<int32_t>{0x00000300}; }},
        {"live value", liveFrame({0, 1, 0, 2, 0, 0, 0.001f}),
         [&] { return obs.rates == std::vector<std::string>{"3.600 Gy/h"}; }},
        {"unknown event: nothing", frameText(0x12, 0x21, {1, 2}),
         [&] { return obs.rates.empty() && obs.ctrlDisabled == 0 && obs.sensorEvents.empty(); }},
    };
    for (const Case& c : cases) {
        obs.ctrlDisabled = 0;
        obs.delayStops = 0;
        obs.pointers.clear();
        obs.sensorEvents.clear();
        obs.rates.clear();
        engine.CheckTargetTimer.stop();
        sio.sent.clear();
        sio.incoming = c.frame;
        loop.tick();
        EXPECT_EQ(sio.sent, kAck) << c.what;
        EXPECT_TRUE(c.effect()) << c.what;
        EXPECT_TRUE(sio.incoming.empty()) << c.what;
    }
    // Nothing of it was a command: no frame went out.
    EXPECT_TRUE(obs.modeBits.empty());
}

TEST_F(RxOnFake, firstLiveReadingAfterARecordIsSkipped) {
    sio.incoming = kRecord;
    loop.tick();
    ASSERT_EQ(obs.records.size(), 1u);
    EXPECT_TRUE(engine.skipNextReading());
    const std::string rate = liveFrame({4, 1, 0, 0, 0, 0.5f, 0});
    sio.incoming = liveFrame({0, 1, 0, 0, 0, 0, 0.5f}) + rate + rate;
    loop.tick();
    // Kind 0 is no dose reading and does not use up the skip; the first kind 4 does.
    EXPECT_EQ(obs.rates, (std::vector<std::string>{"500.0 mGy/s", " - ", "500.0 mGy/s"}));
}

TEST_F(RxOnFake, aRecordThatOpensTheTickEndsItAndOnlyWhatCanStartNothingIsDropped) {
    // Behind the record, in the same read: stray bytes, an event frame, an ACK, another record.
    sio.incoming = kRecord + "xyz" + liveFrame({0, 1, 0, 0, 0, 0, 1.0f}) + kAck + kRecord;
    loop.tick();
    ASSERT_EQ(obs.records.size(), 1u);
    EXPECT_EQ(sio.sent, kAck) << "only the record's answer in this tick";
    EXPECT_TRUE(obs.rates.empty());
    EXPECT_EQ(engine.acknowledgement(), 0);
    EXPECT_EQ(obs.updates, 1);

    // The next tick takes the frame, the ACK and the second record.
    loop.tick();
    EXPECT_EQ(obs.rates, (std::vector<std::string>{"1.000 Gy/s"}));
    EXPECT_EQ(engine.acknowledgement(), 6);
    ASSERT_EQ(obs.records.size(), 2u);
    EXPECT_EQ(obs.records[1], kRecord);
    EXPECT_EQ(sio.sent, kAck + kAck + kAck);
}

TEST_F(RxOnFake, aRecordThatStartsRightAfterTheAnswerIsKeptForTheNextTick) {
    // The second record starts while the collector still waits its last cycle after the answer.
    bool fed = false;
    loop.onTurn = [&](int ms) {
        if (ms == 50 && !obs.records.empty() && !fed) {
            sio.incoming += kRecord;
            fed = true;
        }
    };
    sio.incoming = kRecord;
    loop.tick();
    ASSERT_TRUE(fed);
    ASSERT_EQ(obs.records.size(), 1u);
    loop.tick();
    ASSERT_EQ(obs.records.size(), 2u);
    EXPECT_EQ(obs.records[1], kRecord);
    EXPECT_EQ(sio.sent, kAck + kAck);
}

TEST_F(RxOnFake, aRecordAfterOtherBytesLetsTheTickGoOn) {
    sio.incoming = "xy" + kRecord + liveFrame({0, 1, 0, 0, 0, 0, 1.0f});
    loop.tick();
    ASSERT_EQ(obs.records.size(), 1u);
    EXPECT_EQ(obs.records[0], kRecord);
    EXPECT_EQ(obs.rates, (std::vector<std::string>{"1.000 Gy/s"}));
    EXPECT_EQ(sio.sent, kAck + kAck);
}

TEST_F(RxOnFake, collectionShowsBusyAndEndsWithTheNewestExposure) {
    std::vector<bool> receiving;
    loop.onTurn = [&](int) { receiving.push_back(engine.receiving()); };
    sio.incoming = kRecord;
    loop.tick();
    EXPECT_EQ(receiving.front(), true);
    EXPECT_FALSE(engine.receiving());
    EXPECT_EQ(obs.pointers, (std::vector<int>{11, 0}));
    EXPECT_TRUE(engine.recordText().empty());
    // Refreshed when the record starts, when it ends, and at the end of the tick.
    EXPECT_EQ(obs.refreshes, 3);
    // The newest exposure is shown as the collection ends.
    EXPECT_EQ(obs.updates, 1);
}

TEST_F(RxOnFake, aLoneStartIsGivenOneMoreCycleForTheRest) {
    std::vector<int> cycles;
    loop.onTurn = [&](int ms) {
        if (ms == 50) cycles.push_back(ms);
    };
    sio.incoming = "<";
    loop.tick();
    EXPECT_TRUE(obs.records.empty());
    EXPECT_EQ(cycles.size(), 2u);
    EXPECT_EQ(obs.updates, 1) << "the display is refreshed even for nothing";

    // The "<" ended one transfer; the rest comes with the next.
    bool fed = false;
    loop.onTurn = [&](int ms) {
        if (ms == 50 && !fed) {
            sio.incoming += kRecord.substr(1);
            fed = true;
        }
    };
    sio.incoming = "<";
    loop.tick();
    ASSERT_EQ(obs.records.size(), 1u);
    EXPECT_EQ(obs.records[0], kRecord);
}

TEST_F(RxOnFake, patienceDependsOnWhetherTheRootElementHasCome) {
    // Counts the empty cycles after a first chunk before the collection gives up.
    const auto emptyCyclesAfter = [&](const std::string& chunk) {
        int cycles = 0;
        sio.incoming = "<";
        bool fed = false;
        loop.onTurn = [&](int ms) {
            if (ms != 50) return;
            ++cycles;
            if (!fed) {
                sio.incoming += chunk;
                fed = true;
                cycles = 0;
            }
        };
        loop.tick();
        loop.onTurn = nullptr;
        return cycles;
    };
    // Only part of the root element's name: the cycle that read the chunk and 5 empty ones.
    EXPECT_EQ(emptyCyclesAfter("Ta"), 1 + 5);
    // The root element has come: a chunk after it gets 20 empty cycles.
    int cycles = 0;
    int chunks = 0;
    loop.onTurn = [&](int ms) {
        if (ms != 50) return;
        ++cycles;
        if (chunks < 2) {
            sio.incoming += chunks == 0 ? kRecord.substr(1, 40) : kRecord.substr(41, 40);
            ++chunks;
            cycles = 0;
        }
    };
    sio.incoming = "<";
    loop.tick();
    EXPECT_EQ(cycles, 1 + 20);
    EXPECT_TRUE(obs.records.empty());
    EXPECT_EQ(obs.updates, 2);
    EXPECT_TRUE(sio.sent.empty()) << "a dropped record gets no answer";
}

TEST_F(RxOnFake, textLongerThanTheLargestRecordIsDroppedAsSoonAsItGetsThere) {
    // Noise behind a "<" that never ends, read a whole receive queue per cycle.
    engine.port().InBufferSize(24576);
    loop.realSleep = false;
    const std::string chunk(24576, 'A');
    int cycles = 0;
    loop.onTurn = [&](int ms) {
        if (ms != 50) return;
        ++cycles;
        sio.incoming += chunk;
    };
    sio.incoming = "<";
    loop.tick();
    loop.onTurn = nullptr;

    // 45 chunks are still within the bound, the 46th passes it: no cycle more, none less.
    ASSERT_LE(1 + 45 * chunk.size(), LinkEngine::LargestRecord);
    ASSERT_GT(1 + 46 * chunk.size(), LinkEngine::LargestRecord);
    EXPECT_EQ(cycles, 46);
    EXPECT_TRUE(obs.records.empty());
    EXPECT_TRUE(sio.sent.empty()) << "noise gets no answer";
    EXPECT_TRUE(engine.recordText().empty());
    EXPECT_FALSE(engine.receiving());

    // The poll goes on with the next record.
    sio.incoming = kRecord;
    loop.tick();
    ASSERT_EQ(obs.records.size(), 1u);
    EXPECT_EQ(sio.sent, kAck);
}

TEST_F(RxOnFake, overlongTextEndsTheTickEvenWhenItDidNotOpenIt) {
    // A line that streams noise: the tick began with another byte, and behind the dropped text
    // more noise with another "<" already waits. The tick must end here (the user's clicks wait
    // for it), not collect the next stretch of noise.
    engine.port().InBufferSize(24576);
    loop.realSleep = false;
    const std::string chunk(24576, 'A');
    int cycles = 0;
    bool tail = false;
    loop.onTurn = [&](int ms) {
        if (ms == 50 && !tail) {
            ++cycles;
            sio.incoming += chunk;
        }
    };
    obs.onPointer = [&](int pointer) {
        if (pointer == 0 && cycles > 0 && !tail) {
            tail = true;
            sio.incoming = "xx<yy"; // came while the dropped text was being let go
        }
    };
    sio.incoming = "x<";
    loop.tick();
    loop.onTurn = nullptr;
    obs.onPointer = nullptr;

    EXPECT_EQ(obs.updates, 1) << "one collection in the tick";
    EXPECT_TRUE(obs.records.empty());
    EXPECT_TRUE(sio.sent.empty());
    // The next tick starts with the "<" that waited.
    loop.tick();
    EXPECT_EQ(obs.updates, 2);
}

TEST_F(RxOnFake, aCollectionLongerThanTheLargestRecordTakesOnTheLineIsDropped) {
    // One byte per cycle keeps the collector's patience from running out.
    loop.realSleep = false;
    Clock::time_point first{}, last{};
    LinkEngine::Task<> select;
    loop.onTurn = [&](int ms) {
        if (ms != 50) return;
        if (first == Clock::time_point{}) first = loop.now();
        last = loop.now();
        sio.incoming += "A";
        if (!select) {
            select = engine.SelectSensor(0x0001FF00); // asked for during the collection: sent after it
            select.start();
        }
    };
    sio.incoming = "<Tavo ";
    loop.tick();
    loop.onTurn = nullptr;

    // 115200 baud carries the largest record in about 96.7 s; 20 empty cycles of patience.
    EXPECT_EQ(LinkEngine::LongestCollection, milliseconds(97708));
    EXPECT_GE(last - first + milliseconds(50), LinkEngine::LongestCollection);
    EXPECT_LT(last - first, LinkEngine::LongestCollection + milliseconds(100));
    EXPECT_TRUE(obs.records.empty());
    EXPECT_TRUE(sio.sent.empty()) << "nothing was sent inside the collection";

    // The command asked for meanwhile goes out once the tick is over.
    ASSERT_TRUE(loop.runUntil([&] { return !sio.sent.empty(); }));
    const std::string frame = str(wire(FrameSelectSensor(0x0001FF00)));
    EXPECT_EQ(sio.sent.substr(0, frame.size()), frame);
}

TEST_F(RxOnFake, afterNakTheRepeatedRecordIsCollectedInTheSameRun) {
    obs.accept = [n = 0](const std::string&) mutable { return ++n > 1; };
    bool resent = false;
    int cyclesBeforeResend = 0;
    loop.onTurn = [&](int ms) {
        if (ms != 50 || resent || obs.records.empty()) return;
        if (++cyclesBeforeResend == 8) {
            sio.incoming += kRecord;
            resent = true;
        }
    };
    sio.incoming = kRecord;
    loop.tick();
    ASSERT_EQ(obs.records.size(), 2u);
    EXPECT_EQ(obs.records[1], kRecord);
    EXPECT_EQ(sio.sent, kNak + kAck);
    EXPECT_EQ(obs.updates, 1);

    // Not sent again: the collection waits 10 empty cycles and no longer.
    obs.accept = [](const std::string&) { return false; };
    int cycles = 0;
    loop.onTurn = [&](int ms) {
        if (ms == 50) ++cycles;
    };
    sio.incoming = kRecord;
    loop.tick();
    EXPECT_EQ(cycles, 1 + 10);
}

// A flood of records: every complete record waiting in a cycle is taken, up to the bound. An
// accepted record ends the collection (the rest waits for the next tick); after a NAK the
// collection goes on and takes the rest in its next cycle.
TEST_F(RxOnFake, everyCompleteRecordWaitingInACycleIsTakenUpToTheBound) {
    const std::string piece = "<Tavo Version=\"6.00\"></Tavo>\r\n";
    constexpr int kBound = LinkEngine::RecordsPerCycle;
    struct Case {
        bool accept;
        size_t firstTick;
    };
    engine.port().InBufferSize(24576); // the whole flood waits in the port's queue
    for (const Case c : {Case{true, kBound}, Case{false, kBound + 10}}) {
        SCOPED_TRACE(c.accept ? "ACK" : "NAK");
        obs.records.clear();
        sio.sent.clear();
        obs.accept = [&c](const std::string&) { return c.accept; };
        loop.realSleep = false;
        int cycles = 0;
        loop.onTurn = [&](int ms) { cycles += ms == 50; };
        std::string flood;
        for (int i = 0; i < kBound + 10; ++i)
            flood += piece;
        sio.incoming = flood;
        loop.tick();
        EXPECT_EQ(obs.records.size(), c.firstTick);
        EXPECT_EQ(obs.records.front(), piece) << "each record with its own line end, nothing more";
        // Not one record per cycle: one read (after a NAK two, then the patience for a repeat).
        EXPECT_LE(cycles, c.accept ? 1 : 2 + 10);
        loop.tick();
        EXPECT_EQ(obs.records.size(), static_cast<size_t>(kBound + 10));
        EXPECT_EQ(sio.sent, std::string(kBound + 10, char(c.accept ? ACK : NAK)));
        EXPECT_EQ(engine.putBackSize(), 0u);
        loop.onTurn = nullptr;
    }
}

// A flood that keeps coming, every record answered NAK (so the collector would wait on for a
// repeat): the tick ends once it has taken records for its time, and the user's input, held
// while it runs, gets its turn. The next tick takes what waits.
TEST_F(RxOnFake, aFloodThatKeepsComingEndsTheTickAfterItsTime) {
    const std::string piece = "<Tavo Version=\"6.00\"></Tavo>\r\n";
    obs.accept = [](const std::string&) { return false; };
    loop.realSleep = false;
    loop.onTurn = [&](int ms) {
        if (ms == 50) sio.incoming += piece + piece;
    };
    sio.incoming = piece;
    const auto t0 = loop.now();
    loop.tick();
    const auto held = loop.now() - t0;
    EXPECT_GE(held, LinkEngine::LongestHold);
    EXPECT_LE(held, LinkEngine::LongestHold + milliseconds(50));
    const size_t first = obs.records.size();
    EXPECT_GE(first, 9u) << "every record that came was taken";
    sio.incoming += piece;
    loop.tick();
    EXPECT_GT(obs.records.size(), first) << "the next tick goes on with the flood";
    loop.onTurn = nullptr;
}

// Behind a record, text beyond the cycle's bound goes back to the input: never more than the
// largest record, so a flood cannot pile up. The oldest is dropped.
TEST_F(RxOnFake, whatGoesBackBehindTheRecordsIsBoundedLikeARecord) {
    const std::string piece = "<</Tavo>";
    std::string flood;
    while (flood.size() < LinkEngine::LargestRecord + 100000)
        flood += piece;
    engine.port().InBufferSize(static_cast<int32_t>(flood.size())); // all of it in one read
    sio.incoming = flood;
    loop.realSleep = false;
    loop.tick();
    EXPECT_EQ(obs.records.size(), static_cast<size_t>(LinkEngine::RecordsPerCycle));
    EXPECT_EQ(engine.putBackSize(), LinkEngine::LargestRecord);
}

TEST_F(RxOnFake, busyFlagSkipsTheTickButStillRefreshes) {
    engine.busy(true);
    sio.incoming = "\x06";
    loop.tick();
    EXPECT_EQ(engine.acknowledgement(), 0);
    EXPECT_EQ(sio.incoming, "\x06");
    EXPECT_EQ(obs.refreshes, 1);
}

// --- on the simulated instrument, with real timing ---

namespace {

class Records : public EngineOnSim {
  protected:
    void SetUp() override {
        EngineOnSim::SetUp();
        if (IsSkipped()) return;
        startQuietly();
    }
    bool collected(size_t n) {
        return loop.runUntil([&] { return obs.records.size() >= n && !engine->receiving(); });
    }
};

} // namespace

TEST_F(Records, aValidRecordIsHandedOnAndAcknowledgedOnce) {
    instrument->sendRecord(kRecord);
    ASSERT_TRUE(collected(1));
    EXPECT_EQ(obs.records[0], kRecord);
    ASSERT_TRUE(instrument->waitForReplies(1, std::chrono::seconds(2)));
    const auto replies = instrument->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].what, "record");
    EXPECT_EQ(replies[0].byte, ACK);
    EXPECT_EQ(instrument->receivedBytes(), (Bytes{ACK}));
    EXPECT_TRUE(loop.runUntil([&] { return obs.updates == 1; }));
}

TEST_F(Records, chunksWithGapsAreCollected) {
    // Gaps well inside the 5 cycles the collector waits before the root element has come, even
    // when a slow machine reads two chunks at once.
    instrument->sendRecord(kRecord, 100, milliseconds(60));
    ASSERT_TRUE(loop.runUntil([&] { return obs.records.size() == 1; }));
    EXPECT_EQ(obs.records[0], kRecord);
    // Once a chunk came after the root element, the next may take up to 20 cycles. The later
    // chunks go out from the collector's own cycles, so a loaded machine can neither merge the
    // first two nor stretch the long gap past that patience.
    const auto chunk = [&](size_t from, size_t to) {
        return Bytes(kRecord.begin() + from, kRecord.begin() + to);
    };
    int quietCycles = -1;
    loop.onCycle = [&] {
        const size_t have = engine->recordText().size();
        if (quietCycles < 0 && have >= 300) {
            instrument->sendRaw(chunk(300, 600));
            quietCycles = 0;
        } else if (quietCycles >= 0 && have >= 600 && ++quietCycles == 12) {
            instrument->sendRaw(chunk(600, kRecord.size()));
        }
    };
    instrument->sendRaw(chunk(0, 300));
    ASSERT_TRUE(loop.runUntil([&] { return obs.records.size() == 2; }));
    loop.onCycle = nullptr;
    EXPECT_EQ(obs.records[1], kRecord);
}

TEST_F(Records, aRecordThatStopsMidwayIsDroppedWithoutAnAnswer) {
    instrument->sendRaw(Bytes(kRecord.begin(), kRecord.begin() + 500));
    ASSERT_TRUE(loop.runUntil([&] { return obs.updates == 1; }));
    EXPECT_TRUE(obs.records.empty());
    EXPECT_TRUE(engine->recordText().empty());
    // The next record is collected as usual, and only it is answered.
    instrument->sendRecord(kRecord);
    ASSERT_TRUE(collected(1));
    EXPECT_EQ(obs.records[0], kRecord);
    ASSERT_TRUE(instrument->waitForReplies(1, std::chrono::seconds(2)));
    EXPECT_EQ(instrument->receivedBytes(), (Bytes{ACK}));
}

TEST_F(Records, garbageAndEventFramesBetweenRecordsDoNotDisturbCollection) {
    const Bytes garbage = {'x', 0x00, 0xFF, 0x13, '>', '\r', '\n'};
    instrument->sendRaw(garbage);
    instrument->sendLiveValue({6, 1, 0, 0, 0.002f, 0, 0});
    instrument->sendRecord(kRecord);
    instrument->sendRaw(garbage, milliseconds(300));
    instrument->sendModeEvent(evt::ModeState, 5);
    instrument->sendLiveValue({3, 1, 1, 0, 0.25f, 0, 0}); // skipped: first dose after a record
    instrument->sendLiveValue({3, 1, 1, 0, 0.25f, 0, 0});
    instrument->sendRecord(kRecord, 0, milliseconds(300));
    ASSERT_TRUE(loop.runUntil([&] { return obs.records.size() == 2 && !engine->receiving(); }));
    EXPECT_EQ(obs.records[0], kRecord);
    EXPECT_EQ(obs.records[1], kRecord);
    EXPECT_EQ(obs.rates, (std::vector<std::string>{"2.000 mGy", " - ", "250.0 mGycm"}));
    ASSERT_TRUE(instrument->waitForReplies(6, std::chrono::seconds(2)));
    for (const auto& r : instrument->replies())
        EXPECT_EQ(r.byte, ACK) << r.what;
    EXPECT_EQ(instrument->badFrames(), 0);
}

TEST_F(Records, aDamagedRecordIsNakedAndItsRepetitionCollected) {
    // The window answers NAK to the first copy; the instrument sends the record again.
    obs.accept = [n = 0](const std::string&) mutable { return ++n > 1; };
    instrument->sendRecord(kRecord);
    ASSERT_TRUE(collected(2));
    EXPECT_EQ(obs.records[1], kRecord);
    ASSERT_TRUE(instrument->waitForReplies(2, std::chrono::seconds(2)));
    const auto replies = instrument->replies();
    EXPECT_EQ(replies[0].byte, NAK);
    EXPECT_EQ(replies[1].byte, ACK);
    EXPECT_EQ(obs.updates, 1) << "one collection";
}

// A log-file command that begins while a frame's rest is awaited: the frame is finished and
// answered, and what came behind it waits in the port until the command is over.
TEST_F(RxOnFake, aLogCommandBegunWhileAFrameIsReadHoldsWhatFollowsIt) {
    const std::string frame = frameText(0x11, evt::Sensor, {0x02, 0x04, 0xFF, 0x00});
    sio.incoming = frame.substr(0, 3);
    bool fed = false;
    loop.onTurn = [&](int ms) {
        if (ms != 1 || fed) return;
        fed = true;
        engine.busy(true); // Open begins between two looks at the frame
        sio.incoming += frame.substr(3) + kRecord;
    };
    loop.tick();
    loop.onTurn = nullptr;
    ASSERT_TRUE(fed);
    EXPECT_EQ(sio.sent, kAck) << "the frame's answer only";
    EXPECT_TRUE(obs.records.empty());
    EXPECT_EQ(sio.incoming, kRecord) << "the record waits in the port";

    engine.busy(false);
    loop.tick();
    EXPECT_EQ(obs.records, std::vector<std::string>{kRecord});
    EXPECT_EQ(sio.sent, kAck + kAck);
}

// The program ends while a record is handed to the windows: the collection ends there and the
// link stays shut down.
TEST_F(RxOnFake, theProgramsEndFromTheRecordsHandlingEndsTheCollectionThere) {
    obs.accept = [&](const std::string&) {
        // Long enough into the tick that the collection would end it now.
        loop.advance(LinkEngine::LongestHold);
        engine.shutDown();
        return true;
    };
    sio.incoming = kRecord + kRecord;
    loop.tick();
    EXPECT_EQ(obs.records.size(), 1u) << "nothing more of the link";
    EXPECT_FALSE(engine.skipNextReading()) << "nothing more of the record's handling";
    EXPECT_EQ(engine.phase(), LinkEngine::Phase::ShutDown);
    EXPECT_FALSE(engine.collectTimer.Enabled);
    EXPECT_FALSE(engine.timeSp.Enabled);
    EXPECT_TRUE(engine.idle());
}
