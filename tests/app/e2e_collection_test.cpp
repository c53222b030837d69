// How the program collects record text that arrives unevenly: light records with several
// readings, records in chunks, records that stop half-way, and bytes that are not records.
#include "e2e_fixture.h"

namespace e2e {
namespace {

class CollectionOnSim : public ProgramOnSim {
  protected:
    // A valid record after the case: its ACK shows the link is still in step.
    void expectInStepAfterwards(size_t exposuresBefore) {
        const size_t before = line().size();
        instrument->sendRecord(fixture("record_v600_rf.txt"));
        ASSERT_TRUE(pumpUntil([&] { return line().size() > before; }));
        EXPECT_EQ(line().back(), kAck);
        EXPECT_EQ(log().ExpCount(), static_cast<int32_t>(exposuresBefore) + 1);
    }
};

TEST_F(CollectionOnSim, aLightRecordWithSeveralReadingsIsNotAnsweredAndBecomesOneExposurePerReading) {
    startLink();
    CollectionProbe probe(engine());
    instrument->sendRecord(fixture("record_v600_light.txt"));
    ASSERT_TRUE(pumpUntil([&] { return probe.ended >= 1 && engine().idle() && newestShown(); }));

    EXPECT_TRUE(line().empty());
    ASSERT_EQ(log().ExpCount(), 3);
    EXPECT_EQ(w->txtExposure->text().toStdString(), "3 of 3");
    expectInStepAfterwards(3);
    EXPECT_EQ(line(), (Bytes{kAck}));
}

TEST_F(CollectionOnSim, aRecordInChunksWithGapsIsCollected) {
    startLink();
    // The collector waits 5 polls (250 ms) for the next chunk, 20 once a chunk has come behind
    // the root element's name. Both gaps stay well inside the shorter wait: on a loaded machine
    // the first two chunks may be read together, and then only 5 polls cover the second gap.
    const std::string rec = fixture("record_v600_rf.txt");
    const auto part = [&rec](size_t from, size_t to) {
        return Bytes(rec.begin() + static_cast<long>(from),
                     rec.begin() + static_cast<long>(std::min(to, rec.size())));
    };
    instrument->sendRaw(part(0, 300));
    instrument->sendRaw(part(300, 600), milliseconds(30));
    instrument->sendRaw(part(600, rec.size()), milliseconds(150));
    ASSERT_TRUE(pumpUntil([this] { return !line().empty() && newestShown(); }, std::chrono::seconds(8)));

    EXPECT_EQ(line(), (Bytes{kAck}));
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(log().Exposure(1)->ErrorType(), 0);
    EXPECT_EQ(w->DataGrid->rowCount(), 3);
}

TEST_F(CollectionOnSim, aRecordThatStopsHalfWayIsDroppedWithoutAnAnswer) {
    struct Case {
        const char* name;
        size_t length; // bytes of the record that are sent
    };
    // Before and after the root element's name has come (the collector waits 5 or 20 polls).
    for (const Case c : {Case{"withoutRoot", 12}, Case{"withRoot", 400}}) {
        SCOPED_TRACE(c.name);
        if (w->session().linkStopped) startLink();
        instrument->clearReceived();
        const int32_t before = log().ExpCount();
        CollectionProbe probe(engine());
        const std::string rec = fixture("record_v600_rf.txt");
        instrument->sendRaw(Bytes(rec.begin(), rec.begin() + static_cast<long>(c.length)));
        ASSERT_TRUE(pumpUntil([&] { return probe.ended >= 1; }));

        EXPECT_TRUE(line().empty());
        EXPECT_EQ(log().ExpCount(), before);
        EXPECT_TRUE(engine().recordText().empty());
        expectInStepAfterwards(static_cast<size_t>(before));
        EXPECT_EQ(line(), (Bytes{kAck}));
    }
}

TEST_F(CollectionOnSim, garbageAndEventFramesBetweenRecordsDoNotDisturbCollection) {
    startLink();
    sim::LiveValue live;
    live.kind = 1;
    live.a = 1.5f;
    instrument->sendRaw({0x41, 0x00, 0xFF, 0x3E});
    instrument->sendDelayEnd();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return instrument->replies().size() >= 2; }));
    instrument->sendRaw({0x7F, 0x80, 0x06, 0x15}); // stray answer bytes too
    instrument->sendLiveValue(live);
    instrument->sendRaw({0x0D, 0x0A});
    instrument->sendRecord(fixture("record_v600_mammography.txt"));
    ASSERT_TRUE(pumpUntil([this] { return instrument->replies().size() >= 4; }));

    std::vector<std::string> what;
    for (const sim::Instrument::Reply& r : instrument->replies()) {
        what.push_back(r.what);
        EXPECT_EQ(r.byte, kAck) << r.what;
    }
    EXPECT_EQ(what, (std::vector<std::string>{"event 11 23", "record", "event 11 21", "record"}));
    ASSERT_EQ(log().ExpCount(), 2);
    EXPECT_EQ(log().Exposure(1)->ErrorType(), 0);
    EXPECT_EQ(log().Exposure(2)->ErrorType(), 0);
    EXPECT_EQ(instrument->badFrames(), 0);
}

TEST_F(CollectionOnSim, recordsSentRightAfterTheAnswerToTheOneBeforeAreAnsweredAndLogged) {
    startLink();
    const std::string rec = fixture("record_v600_rf.txt");
    instrument->sendRecord(rec);
    for (int ms : {0, 20, 40}) // after the program's ACK, while the collector waits its last cycle
        instrument->sendRecordAfterAnswer(rec, milliseconds(ms));
    ASSERT_TRUE(pumpUntil([this] { return instrument->replies().size() >= 4 && newestShown(); },
                          std::chrono::seconds(8)));

    EXPECT_EQ(line(), (Bytes{kAck, kAck, kAck, kAck}));
    for (const sim::Instrument::Reply& r : instrument->replies())
        EXPECT_EQ(r.what, "record");
    EXPECT_EQ(log().ExpCount(), 4);
    EXPECT_EQ(w->txtExposure->text().toStdString(), "4 of 4");
}

TEST_F(CollectionOnSim, aStartFollowedByEndlessNoiseIsDroppedWithinTheBoundAndTheNextRecordAnswered) {
    startLink();
    CollectionProbe probe(engine());
    // A "<", then more text than any record holds (none of it a frame, a record or an answer).
    Bytes noise(LinkEngine::LargestRecord + 100000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>('A' + i % 26);
    noise.front() = '<';
    const auto t0 = sim::Clock::now();
    instrument->sendRaw(noise);
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return !line().empty(); }, std::chrono::seconds(30)));
    const auto answered = sim::Clock::now();

    EXPECT_GE(probe.ended, 1);
    EXPECT_EQ(line(), (Bytes{kAck})) << "the noise got no answer";
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(log().Exposure(1)->ErrorType(), 0);
    EXPECT_LT(answered - t0, LinkEngine::LongestCollection);
    EXPECT_TRUE(engine().recordText().empty());
}

} // namespace
} // namespace e2e
