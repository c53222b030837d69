// The program found a recovery store whose last record was cut short (a power loss while it was
// written) by exactly the bytes that the entry of one more record adds. Recovered, that record
// received and acknowledged, the program killed and started again: the record is there once as
// its own exposure, the first one once, and the cut one as far as it got. For a store of this
// version and of the earlier one, whose entries had no end mark.
#include "crash_recovery_fixture.h"

#include "model/exposure.h"
#include "model/stored_records.h"
#include "support/earlier_stores.h"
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
            return earlier ? earlier::unframed(earlier::record(record, received))
                           : storedRecordEntry(record, received);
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

// A store of an earlier layout (records one after the other) found at start-up and recovered is
// written again in this version's layout before anything is appended to it. Three records
// received, the program killed and the store's last 20 bytes zeroed (the power went while the
// disk wrote them): the next start gives back all four exposures with their record text, and the
// three received with the time each was received.
TEST_F(CrashRecovery, aStoreOfAnEarlierLayoutWrittenOnKeepsEveryExposureThroughDamageAtItsEnd) {
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    TempDir::write(store, fixture("record_v600_mammography.txt"));

    startChild();
    ASSERT_EQ(next("ready"), 1);
    EXPECT_EQ(TempDir::read(store).rfind("<!--MirelonRecord Length=\"", 0), 0u)
        << "written again, without the receive time it never had";
    size_t kept = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder.dataFolder()))
        if (f.path().string().ends_with(".before-rewrite")) {
            ++kept;
            EXPECT_EQ(TempDir::read(f.path().string()), fixture("record_v600_mammography.txt"))
                << "kept as it was";
        }
    EXPECT_EQ(kept, 1u);
    const std::map<int, std::string> recovered = texts;
    log = {stamps[1]};
    for (const char* arrival : {"record_v600_rf.txt", "record_v600_mas.txt", "record_v600_rf_curves.txt"})
        receive(arrival);
    std::map<int, std::string> given = texts;
    given[1] = recovered.at(1);
    killChild();

    std::string bytes = TempDir::read(store);
    ASSERT_GT(bytes.size(), 20u);
    std::fill(bytes.end() - 20, bytes.end(), '\0');
    TempDir::write(store, bytes);

    startChild();
    ASSERT_EQ(next("ready"), 4);
    EXPECT_EQ(texts, given) << "every exposure with its record text";
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(stamps[i], log[static_cast<size_t>(i) - 1]) << "received " << i;
    EXPECT_EQ(sensors[1], sensor::Mammography);
    EXPECT_EQ(sensors[3], sensor::mAs);
    killChild();
}

} // namespace
} // namespace e2e
