// Taking in received records: recovery file before the answer, ACK and NAK, the retransmission
// rule, light records, sounds, automatic export and the calibration warning.
#include "app/exposure_arrival.h"

#include "app/settings_file.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/registry.h"
#include "platform/write_target.h"
#include "support/fake_excel.h"
#include "support/foreign_link.h"
#include "support/record_builder.h"
#include "support/recording_sound.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using recordbuilder::readFixture;

// The clock every test reads: vb::setClock(fixedClock) in the fixture makes vb::Now return gToday,
// so a test moves time by assigning it, as the calibration test does with cal + 366.
vb::Date gToday = 0;
vb::Date fixedClock() {
    return gToday;
}

// Notes each answer byte together with what the recovery file held at that moment.
struct RecordingAnswer : ExposureAnswer {
    // Path of the recovery file, set by the fixture after store.Init so it is the file the store
    // really writes.
    std::string storeFile;
    std::vector<uint8_t> bytes;
    // One snapshot per answer byte, at the same index as bytes, so a test can check that a record
    // was already in the recovery file when its ACK or NAK went out.
    std::vector<std::string> storeAtAnswer;
    void OutputByte(uint8_t value) override {
        bytes.push_back(value);
        storeAtAnswer.push_back(TempDir::read(storeFile));
    }
};

struct RecordingHooks : ArrivalHooks {
    std::vector<std::pair<int32_t, vb::Date>> warnings;
    std::vector<int32_t> charts;
    void ShowCalibrationWarning(int32_t EdSerial, vb::Date EdCalibrated) override {
        warnings.emplace_back(EdSerial, EdCalibrated);
    }
    void ExportChartToSheet(int32_t n) override { charts.push_back(n); }
};

// Members are built in declaration order, and each one needs those above it: log needs ctx, store
// needs registry, and arrival needs ctx, store and a getter for log. Reordering them would hand
// out members that are not yet constructed.
struct ArrivalFixture : ::testing::Test {
    TempDir dir;
    ProgramContext ctx;
    FakeExcel excel;
    clsData log{ctx};
    platform::RegistryStore registry{dir.file("registry.ini")};
    clsTempFile store{&registry};
    RecordingAnswer answer;
    RecordingSound sound;
    RecordingHooks hooks;
    SettingsFile settings{dir.file("mirelon.ini")};
    ExposureArrival arrival{ctx, [this]() -> clsData& { return log; }, store,
                            dir.file("incomingexposure.tmp")};

    ArrivalFixture() {
        // A date less than a year after the calibration, so ordinary tests never trigger the
        // calibration warning.
        gToday = vb::DateSerial(2024, 6, 1); // the fixtures' detector was calibrated 2024-03-05
        vb::setClock(fixedClock);
        store.Init(dir.file("exposures.tmp"), "SOFTWARE\\Ostrana\\Mirelon");
        // Taken after Init, because the store's file name is only known once Init has run.
        answer.storeFile = store.file();
        ctx.excel = &excel;
        // Disconnected by default, so no automatic export happens unless a test asks for it.
        excel.connected = false;
        arrival.setAnswer(&answer);
        arrival.setSound(&sound);
        arrival.setHooks(&hooks);
        arrival.setSettings(&settings);
    }
    // Resets the clock so no later test keeps reading gToday.
    ~ArrivalFixture() override { vb::setClock(nullptr); }
    // A record as the store holds it: received at the fixed time of the clock.
    static std::string stored(const std::string& record) { return storedRecordEntry(record, gToday); }
};

TEST_F(ArrivalFixture, validRecord_isSecuredInTheRecoveryFileBeforeItIsAcked) {
    const std::string rec = readFixture("record_v600_rf.txt");
    log.FileName("/data/shots.xml");
    log.UndoRedoMirelon = true;

    EXPECT_TRUE(arrival.ProcessIncomingExposure(rec));

    EXPECT_EQ(answer.bytes, std::vector<uint8_t>{kAnswerAck});
    ASSERT_EQ(answer.storeAtAnswer.size(), 1u);
    // The recovery file already held the framed entry when the ACK was sent, not only afterwards.
    EXPECT_EQ(answer.storeAtAnswer[0], stored(rec));
    ASSERT_EQ(log.ExpCount(), 1);
    EXPECT_EQ(log.Exposure(1)->ErrorType(), 0);
    EXPECT_EQ(TempDir::read(dir.file("incomingexposure.tmp")), rec);
    // The store remembers the log's file name, taken from the log that was set just above.
    EXPECT_EQ(store.GetLastFilePath(), "/data/shots.xml");
    EXPECT_EQ(sound.played, std::vector<std::string>{"SOUND_OK"});
    // UndoRedoMirelon was set above, so the arrival is expected to leave an undo step.
    EXPECT_TRUE(log.CanUndo());
}

TEST_F(ArrivalFixture, eachRecordReachesTheRecoveryFileBeforeItsAnswer) {
    const std::string a = readFixture("record_v600_rf.txt"), b = readFixture("record_v600_mammography.txt");
    arrival.ProcessIncomingExposure(a);
    arrival.ProcessIncomingExposure(b);
    ASSERT_EQ(answer.storeAtAnswer.size(), 2u);
    // Entries are appended in arrival order, while incomingexposure.tmp is overwritten each time.
    EXPECT_EQ(answer.storeAtAnswer[1], stored(a) + stored(b));
    EXPECT_EQ(TempDir::read(dir.file("incomingexposure.tmp")), b); // the latest record only
}

TEST_F(ArrivalFixture, damagedRecord_isAnsweredWithNakAndStillLogged) {
    const std::string rec = readFixture("record_v600_wrong_checksum.txt");
    EXPECT_FALSE(arrival.ProcessIncomingExposure(rec));
    EXPECT_EQ(answer.bytes, std::vector<uint8_t>{kAnswerNak});
    ASSERT_EQ(log.ExpCount(), 1);
    EXPECT_EQ(log.Exposure(1)->ErrorType(), errortype::DamagedRecord);
    // A damaged record is still written to the recovery file and logged, but it is answered with
    // NAK and the call returns false.
    EXPECT_EQ(TempDir::read(store.file()), stored(rec));
    EXPECT_EQ(sound.played, std::vector<std::string>{"SOUND_ERROR"});
}

TEST_F(ArrivalFixture, goodRetransmission_replacesTheDamagedCopy) {
    // The changed byte breaks the checksum that the good record declares too.
    EXPECT_FALSE(arrival.ProcessIncomingExposure(readFixture("record_v600_changed_byte.txt")));
    // Clears the changed flag, so the retransmission is judged on a clean log.
    log.DataChanged(false);
    EXPECT_TRUE(arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt")));

    EXPECT_EQ(answer.bytes, (std::vector<uint8_t>{kAnswerNak, kAnswerAck}));
    // The count stays at 1: the good copy takes the place of the damaged one because both declare
    // the same checksum.
    ASSERT_EQ(log.ExpCount(), 1);
    EXPECT_EQ(log.Exposure(1)->ErrorType(), 0);
}

TEST_F(ArrivalFixture, damagedRecordWithAnotherChecksum_staysBesideTheNextOne) {
    arrival.ProcessIncomingExposure(readFixture("record_v600_wrong_checksum.txt"));
    arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
    EXPECT_EQ(answer.bytes, (std::vector<uint8_t>{kAnswerNak, kAnswerAck}));
    // The wrong checksum differs from the good record's checksum, so the damaged copy is not
    // replaced and both are kept.
    EXPECT_EQ(log.ExpCount(), 2);
}

TEST_F(ArrivalFixture, lightRecordWithSeveralReadings_getsNoAnswerAndOneExposurePerReading) {
    EXPECT_TRUE(arrival.ProcessIncomingExposure(readFixture("record_v600_light.txt")));
    EXPECT_TRUE(answer.bytes.empty());
    ASSERT_EQ(log.ExpCount(), 3);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(log.Exposure(i)->ValueIndexSelect, i);
    // One store entry covers the whole light record, even though it gives three exposures.
    EXPECT_EQ(TempDir::read(store.file()), stored(readFixture("record_v600_light.txt")));
}

// A light record whose frame and checksum are sound but whose data cannot be decoded (a reading
// number beyond 32 bits): the sensor is known, the exposure is damaged.
std::string damagedLightRecord() {
    // Puts a reading number that needs more than 32 bits in place of Index="3" (nine characters).
    // The checksum is then recomputed, so only decoding the data fails.
    std::string rec = readFixture("record_v600_light.txt");
    rec.replace(rec.find("Index=\"3\""), 9, "Index=\"99999999999\"");
    // The checksum covers the bytes from "<Tavo " up to the start of "<Checksum ".
    const size_t p = rec.find("<Tavo "), q = rec.find("<Checksum ");
    // Four hex digits plus the terminating NUL; %04X of a 16-bit value always fills exactly four.
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", recordbuilder::crc16(std::string_view(rec).substr(p, q - p)));
    // Overwrites the fixture's own checksum text with the new value.
    rec.replace(rec.find("F43A"), 4, crc);
    return rec;
}

TEST_F(ArrivalFixture, damagedLightRecord_getsNoAnswerAndNoRetransmissionRule) {
    const std::string broken = damagedLightRecord();
    EXPECT_TRUE(arrival.ProcessIncomingExposure(broken));
    const int32_t first = log.ExpCount();
    ASSERT_GE(first, 1);
    EXPECT_EQ(log.Exposure(first)->ExpSensor, sensor::Light);
    EXPECT_EQ(log.Exposure(first)->ErrorType(), errortype::DamagedRecord);
    EXPECT_TRUE(arrival.ProcessIncomingExposure(broken));
    EXPECT_TRUE(answer.bytes.empty());
    // The same damaged light record sent twice gives twice the exposures: light records get no
    // retransmission replacement and no answer.
    EXPECT_EQ(log.ExpCount(), 2 * first); // the same damaged record twice: both kept
}

// With sounds off, neither the OK sound nor the error sound plays.
TEST_F(ArrivalFixture, soundsOff_playNothing) {
    ctx.PlaySound = false;
    arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
    arrival.ProcessIncomingExposure(readFixture("record_v600_wrong_checksum.txt"));
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(ArrivalFixture, automaticExport_onlyWhileConnected_chartOnlyWhenAsked) {
    struct Case {
        bool connected, autoChart;
        std::vector<ExcelCall> calls;
        std::vector<int32_t> charts;
    };
    // Disconnected: no export even when a chart is asked for. Connected: one DataToExcel call for
    // exposure 1, plus a chart only when AutoChartToExcel is set.
    const Case cases[] = {
        {false, true, {}, {}},
        {true, false, {{1, false, false}}, {}},
        {true, true, {{1, false, false}}, {1}},
    };
    for (const Case& c : cases) {
        // Each case gets its own context and log, so the exposure number restarts at 1; the excel
        // call list and the chart list are cleared before each run.
        ProgramContext own;
        own.excel = &excel;
        own.AutoChartToExcel = c.autoChart;
        clsData fresh{own};
        excel.connected = c.connected;
        excel.calls.clear();
        hooks.charts.clear();
        ExposureArrival a{own, [&fresh]() -> clsData& { return fresh; }, store, ""};
        a.setHooks(&hooks);
        a.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
        EXPECT_EQ(excel.calls, c.calls) << c.connected << c.autoChart;
        EXPECT_EQ(hooks.charts, c.charts) << c.connected << c.autoChart;
    }
}

TEST_F(ArrivalFixture, failingExport_doesNotBreakOffTheIntake) {
    struct ThrowingExcel : ExcelHooks {
        bool ExcelConnected() const override { return true; }
        // An export that throws must not stop the answer from going out.
        void DataToExcel(int32_t, bool, bool) override { throw std::runtime_error("spreadsheet gone"); }
    } broken;
    ctx.excel = &broken;
    EXPECT_TRUE(arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt")));
    EXPECT_EQ(answer.bytes, std::vector<uint8_t>{kAnswerAck});
}

TEST_F(ArrivalFixture, unwritableFiles_stillGiveTheAnswer) {
    clsTempFile lost;
    // The folder does not exist, so neither file can be written; the empty registry key is passed
    // as it stands.
    lost.Init(dir.file("missing/exposures.tmp"), "");
    ExposureArrival a{ctx, [this]() -> clsData& { return log; }, lost,
                      dir.file("missing/incomingexposure.tmp")};
    a.setAnswer(&answer);
    answer.storeFile = lost.file();
    const std::string rec = readFixture("record_v600_rf.txt");
    EXPECT_TRUE(a.ProcessIncomingExposure(rec));
    EXPECT_EQ(answer.bytes, std::vector<uint8_t>{kAnswerAck});
    // The entry stays in the store's memory, ready to be written on a later attempt.
    EXPECT_EQ(lost.GetStr(), stored(rec)); // kept for the next attempt
}

// A recovery file that cannot be written is told once per failure (with the file and the
// reason), the record still being answered; once it can be written again, what was kept follows.
TEST_F(ArrivalFixture, unwritableRecoveryFileIsToldOnceAndCaughtUpLater) {
    // A plain file where the folder should be makes every write fail with "Not a directory".
    TempDir::write(dir.file("plain"), "a file where the folder should be");
    clsTempFile blocked;
    blocked.Init(dir.file("plain/exposures.tmp"), "");
    ExposureArrival a{ctx, [this]() -> clsData& { return log; }, blocked, ""};
    a.setAnswer(&answer);
    answer.storeFile = blocked.file();
    std::vector<std::string> told;
    a.StoreFailed = [&](const std::string& text) { told.push_back(text); };
    const std::string rec = readFixture("record_v600_rf.txt");

    EXPECT_TRUE(a.ProcessIncomingExposure(rec));
    EXPECT_TRUE(a.ProcessIncomingExposure(rec));
    EXPECT_EQ(answer.bytes, (std::vector<uint8_t>{kAnswerAck, kAnswerAck}));
    // Two failing records give only one notice: the same failure is reported once.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], ExposureArrival::storeFailedText(blocked.file(), "Not a directory"));
    EXPECT_NE(told[0].find(blocked.file()), std::string::npos);

    std::filesystem::remove(dir.file("plain"));
    std::filesystem::create_directory(dir.file("plain"));
    EXPECT_TRUE(a.ProcessIncomingExposure(rec));
    // Once the folder exists, the two entries kept back are written ahead of the third.
    EXPECT_EQ(TempDir::read(blocked.file()), stored(rec) + stored(rec) + stored(rec))
        << "nothing kept back is lost";
    std::filesystem::remove_all(dir.file("plain"));
    TempDir::write(dir.file("plain"), "blocked again");
    a.ProcessIncomingExposure(rec);
    // When the write fails again after succeeding, that counts as a new failure and is reported
    // again.
    EXPECT_EQ(told.size(), 2u) << "a new failure is told again";
}

// Another user's link at the recovery file: told as every writer tells it, naming the link and
// where it points; nothing is written through it and the record is still answered.
TEST_F(ArrivalFixture, aRefusedLinkAtTheRecoveryFileIsToldByNameAndTarget) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const std::string link = f.plant("exposures.tmp");
    clsTempFile refused;
    refused.Init(link, "");
    ExposureArrival a{ctx, [this]() -> clsData& { return log; }, refused, ""};
    a.setAnswer(&answer);
    answer.storeFile = link;
    std::vector<std::string> told;
    a.StoreFailed = [&](const std::string& text) { told.push_back(text); };

    EXPECT_TRUE(a.ProcessIncomingExposure(readFixture("record_v600_rf.txt")));
    EXPECT_EQ(answer.bytes, std::vector<uint8_t>{kAnswerAck});
    ASSERT_EQ(told.size(), 1u);
    // Expected text: the refusal message built for this link, its target and the other user.
    const std::string refusal =
        platform::RefusedLink(link, f.secret(), f.shared(), ForeignLink::kOtherUser).what();
    EXPECT_EQ(told[0], ExposureArrival::storeFailedText(link, refusal));
    // The notice starts with a fixed sentence naming the file, then the reason, then CRLF.
    EXPECT_EQ(told[0].find("The recovery file " + link + " cannot be written: " + refusal + "\r\n"), 0u)
        << told[0];
    // Checks that nothing was written through the link.
    f.expectUntouched(link);
}

TEST(CalibrationWarning, isDueAfterAYearUnlessSilencedForThatDate) {
    const vb::Date cal = vb::DateSerial(2023, 1, 10);
    struct Case {
        vb::Date today;
        std::string silenced;
        bool due;
    };
    // Due from 366 days after calibration; at 365 and 365.99 days it is not yet due. A stored date
    // equal to the calibration date silences it, even 800 days on; any other date does not.
    const Case cases[] = {
        {cal + 366, "", true},           {cal + 365, "", false},
        {cal + 365.99, "", false},       {cal + 366, "2023-01-10", false},
        {cal + 366, "2023-01-11", true}, {cal + 800, "2023-01-10", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calibrationWarningDue(cal, c.today, c.silenced), c.due)
            << c.today - cal << " " << c.silenced;
    // A calibration date that cannot be written as a date (before the year 100) never warns.
    EXPECT_FALSE(calibrationWarningDue(-700000.0, cal + 366, ""));
    // The key for the silence entry is "ED_" followed by the detector serial.
    EXPECT_EQ(calibrationSilenceKey(67890), "ED_67890");
}

TEST_F(ArrivalFixture, calibrationWarning_showsForTheNewestDetectorUnlessSilenced) {
    const vb::Date cal = vb::DateSerial(2024, 3, 5);
    // One year and a day after the fixtures' calibration date, so the warning is due.
    gToday = cal + 366;
    arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
    ASSERT_EQ(hooks.warnings.size(), 1u);
    EXPECT_EQ(hooks.warnings[0].first, 67890);
    EXPECT_DOUBLE_EQ(hooks.warnings[0].second, cal);

    // Silencing for exactly this calibration date stops the second warning.
    settings.WriteIniValue(kSkipCalibrationWarning, "ED_67890", "2024-03-05");
    arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
    EXPECT_EQ(hooks.warnings.size(), 1u);

    // With the silence cleared but only 365 days gone, the warning is not yet due, so the count
    // stays at one.
    gToday = cal + 365;
    settings.WriteIniValue(kSkipCalibrationWarning, "ED_67890", "");
    arrival.ProcessIncomingExposure(readFixture("record_v600_rf.txt"));
    EXPECT_EQ(hooks.warnings.size(), 1u);
}

} // namespace
