// How soon the instrument gets its answer: 50 records, each timed from its last byte on the line
// to the program's ACK. The figures are printed; the bound asserted is only a sanity bound (the
// poll period is 100 ms, so answers come well inside it plus decoding and display).
#include "e2e_fixture.h"

#include <algorithm>
#include <cstdio>

namespace e2e {
namespace {

class LatencyOnSim : public ProgramOnSim {};

TEST_F(LatencyOnSim, fiftyRecordsFromLastByteToAck) {
    startLink();
    const std::string rec = fixture("record_v600_rf.txt");
    std::vector<double> ms;
    for (size_t i = 0; i < 50; ++i) {
        instrument->sendRecord(rec);
        // Blocks this thread (the program's) until the simulator has written the last byte, so
        // the program cannot have read it before the clock starts.
        ASSERT_TRUE(instrument->waitUntilSent(milliseconds(2000)));
        const auto written = sim::Clock::now();
        ASSERT_TRUE(pumpUntil([&] { return line().size() > i; })) << "record " << i;
        const sim::Instrument::Received answer = instrument->received().at(i);
        ASSERT_EQ(answer.byte, kAck) << "record " << i;
        ms.push_back(std::chrono::duration<double, std::milli>(answer.at - written).count());
    }
    EXPECT_EQ(log().ExpCount(), 50);

    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[24] + sorted[25]) / 2;
    const double max = sorted.back();
    std::printf("[ latency  ] last record byte to ACK over 50 records: median %.1f ms, max %.1f ms\n", median,
                max);
    RecordProperty("median_ms", static_cast<int>(median));
    RecordProperty("max_ms", static_cast<int>(max));
    EXPECT_LT(max, 2000.0);
}

} // namespace
} // namespace e2e
