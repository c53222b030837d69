// The recovery store through the program, killed and started again: a store it must write again is
// kept as it was beside it; a time damaged in an entry's line gives no exposure a wrong time; a
// store too large to read never stops the start; and records the store could not take (a full
// disk, a failed sync) are written once it can take them, without another arrival.
#include "crash_recovery_fixture.h"

#include "model/exposure.h"
#include "model/stored_records.h"

#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The files the program kept beside the store, with what they say they are.
std::vector<std::string> keptBeside(const std::string& folder, const std::string& what) {
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(folder)) {
        const std::string name = f.path().filename().string();
        if (name.starts_with("exposures.tmp.") && name.ends_with(what)) out.push_back(f.path().string());
    }
    return out;
}

// Three exposures received and the program killed; then one bit of the second one's receive time
// flipped in the store (its hour: 09 becomes 08, say). Started again, the program keeps the store
// as it was beside it, and takes nothing of that line for true: that exposure does not come back
// with a wrong time (not at all: nothing that line says can be trusted); the others come back exactly.
TEST_F(CrashRecovery, aTimeFlippedInAnEntryLineGivesThatExposureNoWrongTime) {
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    startChild();
    ASSERT_EQ(next("ready"), 0);
    for (const char* arrival : {"record_v600_rf.txt", "record_v600_mas.txt", "record_v600_mammography.txt"})
        receive(arrival);
    const std::map<int, std::string> given = texts;
    killChild();

    std::string bytes = TempDir::read(store);
    const size_t second = bytes.find("<!--MirelonRecord ", bytes.find("<!--MirelonEnd "));
    const size_t hour = bytes.find(' ', bytes.find("Received=\"", second)) + 2; // the hour's last digit
    bytes[hour] = static_cast<char>(bytes[hour] ^ 1);
    TempDir::write(store, bytes);

    startChild();
    ASSERT_EQ(next("ready"), 2);
    EXPECT_EQ(texts, (std::map<int, std::string>{{1, given.at(1)}, {2, given.at(3)}}));
    EXPECT_EQ(stamps[1], log[0]);
    EXPECT_EQ(stamps[2], log[2]);
    const std::vector<std::string> kept = keptBeside(folder.dataFolder(), ".before-rewrite");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(TempDir::read(kept[0]), bytes) << "the store as it was, byte for byte";
    killChild();
}

// A store of 10 GB (sparse), with the program allowed 6 GB of address space: the window starts, the
// store is set aside whole, and a record received then is kept as usual.
TEST_F(CrashRecovery, aStoreLargerThanTheProgramMayHoldStartsTheWindowWithTheStoreKept) {
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    { std::ofstream f(store, std::ios::binary); }
    fs::resize_file(store, uintmax_t{10} << 30);
    startChild({}, {QStringLiteral("--as=%1").arg(qulonglong{6} << 30)});
    ASSERT_EQ(next("ready"), 0) << "started with an empty store";
    const std::vector<std::string> kept = keptBeside(folder.dataFolder(), ".too-large");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::file_size(kept[0]), uintmax_t{10} << 30);
    receive("record_v600_rf.txt");
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 1);
    EXPECT_EQ(stamps[1], log[0]);
    killChild();
}

// The data folder on a small file system of its own, which the program's runs share: a process
// holds a mount namespace where a tmpfs stands over the data folder (with what the folder held),
// and the program runs in it.
class FullDisk : public CrashRecovery {
  protected:
    void SetUp() override {
        CrashRecovery::SetUp();
        if (IsSkipped()) return;
        const std::string data = folder.dataFolder(), copy = data + ".copy";
        holder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder_.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QString::fromStdString(
                           "cp -a '" + data + "' '" + copy + "' && mount -t tmpfs -o size=4m tmpfs '" + data +
                           "' && cp -a '" + copy + "/.' '" + data + "/' && echo up && exec sleep 600")});
        if (!holder_.waitForStarted() ||
            !QTest::qWaitFor([&] { return holder_.canReadLine() || holder_.state() == QProcess::NotRunning; },
                             20000) ||
            holder_.readLine().trimmed() != "up")
            GTEST_SKIP() << "no mount namespace of its own here";
    }
    void TearDown() override {
        CrashRecovery::TearDown();
        holder_.kill();
        holder_.waitForFinished();
    }
    // A file of the data folder as the program sees it.
    std::string inside(const std::string& name) const {
        return "/proc/" + std::to_string(holder_.processId()) + "/root" + folder.dataFolder() + "/" + name;
    }
    void startInside() { startChild({}, {}, static_cast<pid_t>(holder_.processId())); }

    QProcess holder_;
};

// Three exposures received on a full disk are answered and logged (the user is told the copy cannot
// be written); once space is freed, with no record arriving, the store takes them within seconds,
// so the program killed then gives all three back at the next start.
TEST_F(FullDisk, exposuresReceivedOnAFullDiskComeBackOnceSpaceIsFreed) {
    startInside();
    ASSERT_EQ(next("ready"), 0);
    {
        std::ofstream filler(inside("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    for (const char* arrival : {"record_v600_rf.txt", "record_v600_mas.txt", "record_v600_mammography.txt"})
        receive(arrival);
    EXPECT_EQ(::storedRecords(TempDir::read(inside("exposures.tmp"))).size(), 0u) << "the disk is full";
    fs::remove(inside("filler"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ::storedRecords(TempDir::read(inside("exposures.tmp"))).size() == 3; }, 12000))
        << "written again within the 12 s";
    killChild();

    startInside();
    ASSERT_EQ(next("ready"), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(stamps[i], log[static_cast<size_t>(i) - 1]) << "received " << i;
    killChild();
}

// The store's sync fails (the disk could not take the data): the record is answered and logged, but
// not taken for kept, and its bytes do not stay in the store half-way. Once syncs succeed again,
// it is written within seconds, with no record arriving, and comes back after a kill.
TEST_F(CrashRecovery, aRecordWhoseSyncFailedIsWrittenAgain) {
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    const std::string failing = folder.dataFolder() + "/.sync-fails";
    TempDir::write(failing, "");
    startChild({{QStringLiteral("LD_PRELOAD"), QStringLiteral(MIRELON_BIN_DIR "/libfail_store_sync.so")},
                {QStringLiteral("MIRELON_FAIL_SYNC"), QString::fromStdString(failing)}});
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_rf.txt");
    receive("record_v600_mas.txt");
    EXPECT_EQ(::storedRecords(TempDir::read(store)).size(), 0u)
        << "nothing taken for kept that the disk did not sync";
    fs::remove(failing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::storedRecords(TempDir::read(store)).size() == 2; }, 12000))
        << "written again once the sync succeeds";
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 2);
    EXPECT_EQ(stamps[1], log[0]);
    EXPECT_EQ(stamps[2], log[1]);
    killChild();
}

} // namespace
} // namespace e2e
