// How the program collects record text that arrives unevenly: light records with several
// readings, records in chunks, records that stop half-way, and bytes that are not records.
#include "e2e_fixture.h"

#include <algorithm>

namespace e2e {
namespace {

class CollectionOnSim : public ProgramOnSim {
  protected:
    // A valid record after the case: its ACK shows the link is still in step.
    void expectInStepAfterwards(size_t exposuresBefore) {
        const size_t before = line().size();
        instrument->sendRecord(fixture("record_v600_rf.txt"));
        // Its collection ends a cycle after the answer: what comes next is a record of its own.
        ASSERT_TRUE(pumpUntil([&] { return line().size() > before && settled(); }));
        EXPECT_EQ(line().back(), kAck);
        EXPECT_EQ(log().ExpCount(), static_cast<int32_t>(exposuresBefore) + 1);
    }
};

TEST_F(CollectionOnSim, aLightRecordWithSeveralReadingsIsNotAnsweredAndBecomesOneExposurePerReading) {
    startLink();
    CollectionProbe probe(engine());
    instrument->sendRecord(fixture("record_v600_light.txt"));
    ASSERT_TRUE(pumpUntil([&] { return probe.ended >= 1 && settled() && newestShown(); }));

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

// Counts the presses that reach a widget, when each came, and the longest time one took from the
// window system.
class PressWatch : public QObject {
  public:
    explicit PressWatch(QWidget* target) : target_(target) { target->installEventFilter(this); }
    // A real press and release on the target's window, as the window system hands them over.
    void click() {
        sent_.push_back(std::chrono::steady_clock::now());
        QTest::mouseClick(target_->window()->windowHandle(), Qt::LeftButton, {},
                          target_->mapTo(target_->window(), target_->rect().center()));
    }
    size_t handled() const { return handled_.size(); }
    // The longest time between from and the first press handled, between two presses, and
    // between the last one and to.
    std::chrono::steady_clock::duration longestGap(std::chrono::steady_clock::time_point from,
                                                   std::chrono::steady_clock::time_point to) const {
        std::chrono::steady_clock::duration gap{};
        for (const auto at : handled_) {
            if (at > to) break;
            gap = std::max(gap, at - from);
            from = std::max(from, at);
        }
        return std::max(gap, to - from);
    }
    std::chrono::steady_clock::duration longest{};

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && handled_.size() < sent_.size()) {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - sent_[handled_.size()]);
            handled_.push_back(now);
        }
        return false;
    }

  private:
    QWidget* target_;
    std::vector<std::chrono::steady_clock::time_point> sent_, handled_;
};

// Five seconds of record-shaped text at the line's pace (115200 baud), then a good record: every
// complete record is taken as it comes (each gets its NAK), the user's clicks are handled within
// moments meanwhile, and the good record is answered soon after the flood.
TEST_F(CollectionOnSim, aFiveSecondFloodOfRecordsIsTakenAtTheLinesPaceAndTheNextRecordAnswered) {
    startLink();
    const std::string piece =
        "<Tavo Version=\"6.00\"><Flood>" + std::string(150, 'x') + "</Flood></Tavo>\r\n";
    constexpr int kChunks = 50;          // one every 100 ms: 5 s
    constexpr size_t kChunkBytes = 1152; // what the line carries in 100 ms
    std::string chunk;
    while (chunk.size() + piece.size() <= kChunkBytes)
        chunk += piece;
    const size_t pieces = kChunks * (chunk.size() / piece.size());
    for (int i = 0; i < kChunks; ++i)
        instrument->sendRaw(Bytes(chunk.begin(), chunk.end()), milliseconds(i == 0 ? 0 : 100));

    PressWatch presses(w->txtExposure);
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] { presses.click(); });
    clicker.start(150);
    const auto t0 = sim::Clock::now();
    ASSERT_TRUE(
        pumpUntil([this] { return instrument->waitUntilSent(milliseconds(0)); }, std::chrono::seconds(60)));
    const auto floodEnd = sim::Clock::now();
    clicker.stop();
    EXPECT_LT(floodEnd - t0, std::chrono::seconds(8)) << "the program kept up with the line";
    // The clicks went on through the flood: the window's loop was never held for a large part
    // of it (how often it turns depends on the machine: the bound is the flood's own length).
    const auto gap = presses.longestGap(t0, floodEnd);
    RecordProperty("longest_gap_ms", static_cast<int>(std::chrono::duration_cast<milliseconds>(gap).count()));
    RecordProperty("clicks", static_cast<int>(presses.handled()));
    EXPECT_LT(gap, (floodEnd - t0) / 3) << presses.handled() << " clicks handled";
    EXPECT_LT(presses.longest, std::chrono::seconds(1)) << "the user's input was never held for long";

    const auto naks = [this] {
        const Bytes got = line();
        return static_cast<size_t>(std::count(got.begin(), got.end(), kNak));
    };
    EXPECT_TRUE(pumpUntil([&] { return naks() == pieces; }, std::chrono::seconds(10)))
        << naks() << " of " << pieces << " records answered";
    instrument->clearReceived();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(
        pumpUntil([this] { return !line().empty() && line().back() == kAck; }, std::chrono::seconds(10)));
    EXPECT_LT(sim::Clock::now() - floodEnd, std::chrono::seconds(10))
        << "answered within 10 s of the flood's end";
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().Exposure(log().ExpCount())->ErrorType(), 0);
}

} // namespace
} // namespace e2e
