// The program found a recovery store whose last record was cut short (a power loss while it was
// written) by exactly the bytes that the entry of one more record adds. Recovered, that record
// received and acknowledged, the program killed and started again: the record is there once as
// its own exposure, the first one once, and the cut one as far as it got. For a store of this
// version and of the earlier one, whose entries had no end mark.
#include "crash_recovery_fixture.h"

#include "model/exposure.h"
#include "model/stored_records.h"
#include "support/stored_texts.h"

#include <algorithm>
#include <filesystem>

namespace e2e {
namespace {

TEST_F(CrashRecovery, aRecordCutShortNeverTakesTheExposureReceivedAfterIt) {
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    const std::string arrival = "record_v600_mas.txt";
    const size_t missing = storedRecordEntry(fixture(arrival), vb::Now()).size();
    const vb::Date earlierToday = storedTime(vb::Now() - 1.0 / 24);
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a store of the earlier version" : "a store of this version");
        const auto entry = [earlier](const std::string& record, vb::Date received) {
            const std::string e = storedRecordEntry(record, received);
            return earlier ? earlierEntry(e) : e;
        };
        const std::string cut = entry(fixture("record_v600_rf_curves.txt"), earlierToday + 1.0 / 86400);
        std::filesystem::remove(folder.dataFolder() + "/registry.ini");
        TempDir::write(store, entry(fixture("record_v600_mammography.txt"), earlierToday) +
                                  cut.substr(0, cut.size() - missing));

        startChild();
        ASSERT_EQ(next("ready"), 2) << "the first record, and what there is of the cut one";
        log = {stamps[1], stamps[2]};
        const size_t before = std::filesystem::file_size(store);
        receive(arrival);
        EXPECT_EQ(std::filesystem::file_size(store) - before, missing) << "the cut record's missing bytes";
        killChild();

        startChild();
        ASSERT_EQ(next("ready"), 3);
        EXPECT_EQ(sensors[1], sensor::Mammography);
        EXPECT_EQ(sensors[3], sensor::mAs);
        EXPECT_EQ(std::count_if(sensors.begin(), sensors.end(),
                                [](const auto& s) { return s.second == sensor::mAs; }),
                  1)
            << "the record received once";
        EXPECT_EQ(stamps[1], log[0]);
        EXPECT_EQ(stamps[3], log[2]) << "as its own exposure, with the time it was received";
        killChild();
        std::filesystem::remove(store);
    }
}

} // namespace
} // namespace e2e
