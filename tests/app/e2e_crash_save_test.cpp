// The program killed in the middle of a save, at each of the save's steps, then started again,
// its recovery accepted and the unsaved exposures appended to the last file: every acknowledged
// exposure is there exactly once, and nothing the killed save left stays in the log's folder.
// And a record with binary waveforms and a comment, taken back, saved, brought back and recovered
// after a kill, gives the same CSV export as before.
#include "crash_recovery_fixture.h"

#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "support/scripted_prompt.h"

#include <filesystem>

namespace e2e {
namespace {

class SaveKilled : public CrashRecovery {
  protected:
    void SetUp() override {
        CrashRecovery::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(logs.path() / "logs");
        // As the system names it: the save's steps are recognised by their paths.
        logPath = (std::filesystem::canonical(logs.path() / "logs") / "log.xml").string();
    }
    // Reads the log file as the program does, with the CSV settings the child has.
    template <typename Use> auto withLogFile(Use&& use) const {
        ProgramContext ctx;
        ScriptedPrompt quiet;
        ctx.prompt = &quiet;
        ctx.IncludeSerial = true;
        ctx.IncludeExposureNr = true;
        clsData file(ctx);
        file.FileName(logPath);
        for (int32_t left = file.LoadDataFromFile(); left >= 1;)
            left = file.LoadExpFromFile(true);
        return use(file);
    }
    // The sensors of the exposures in the log file, in file order.
    std::vector<int> sensorsInFile() const {
        return withLogFile([](const clsData& file) {
            std::vector<int> out;
            for (int32_t i = 1; i <= file.ExpCount(); ++i)
                out.push_back(file.Exposure(i)->ExpSensor);
            return out;
        });
    }
    std::string csvOfFile() const {
        return withLogFile([](const clsData& file) { return file.AsCSV(); });
    }
    // The sensors of the child's first n exposures, as it reported them.
    std::vector<int> sensorsReported(int n) {
        std::vector<int> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(sensors[i]);
        return out;
    }
    size_t leftovers() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(logs.path() / "logs"))
            n += e.path().filename().string().rfind(".saving-", 0) == 0;
        return n;
    }
    // The child's CSV export of its log.
    std::string csv(const std::string& name) {
        const std::string path = logs.file(name);
        EXPECT_GE(tell("csv " + path), 0);
        return TempDir::read(path);
    }
    void removeFile(const std::string& path) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }

    TempDir logs;
    std::string logPath;
};

TEST_F(SaveKilled, atEachStepOfTheSaveEveryAcknowledgedExposureIsKeptExactlyOnce) {
    const std::vector<int> all = {sensor::RfHigh, sensor::Mammography, sensor::mAs};
    const QString preload = QStringLiteral(MIRELON_BIN_DIR "/libkill_at_save_step.so");
    // Steps 1 to 5 of the save (see tests/tools/kill_at_save_step.cpp), then a save run to its end.
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        // From nothing: no store, no last file, no log file.
        removeFile(folder.dataFolder() + "/exposures.tmp");
        removeFile(folder.dataFolder() + "/registry.ini");
        removeFile(logPath);
        log.clear();

        // Two exposures saved, a third received, then the program killed.
        startChild();
        ASSERT_EQ(next("ready"), 0);
        receive("record_v600_rf.txt");
        receive("record_v600_mammography.txt");
        ASSERT_EQ(tell("save " + logPath), 2);
        receive("record_v600_mas.txt");
        killChild();

        // Started again: the third recovered onto the log file; its save killed at the step.
        startChild({{"LD_PRELOAD", preload},
                    {"MIRELON_KILL_SAVE", QString::number(step) + " " + QString::fromStdString(logPath)}});
        ASSERT_EQ(next("ready"), 3);
        EXPECT_EQ(sensorsReported(3), all);
        if (step <= 5) {
            child.write("save\n");
            ASSERT_TRUE(child.waitForFinished(20000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            ::ioctl(instrument->slaveFd(), TIOCNXCL);
        } else {
            ASSERT_EQ(tell("save"), 3);
            killChild();
        }

        // Started once more: what the save holds is not offered again, what it does not is. Once
        // the file was put in place (step 5 on), the third exposure is in it.
        startChild();
        const bool inFile = step >= 5;
        ASSERT_EQ(next("ready"), inFile ? 0 : 3);
        if (!inFile) {
            EXPECT_EQ(sensorsReported(3), all);
            ASSERT_EQ(tell("save"), 3);
        }
        EXPECT_EQ(sensorsInFile(), all);
        EXPECT_EQ(leftovers(), 0u) << "the killed save's temporary file went with the next save";
        killChild();
    }
}

TEST_F(SaveKilled, aBinaryWaveformRecordGivesTheSameCsvAfterUndoSaveRedoKillAndRecovery) {
    startChild();
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_rf.txt");
    // Firmware 4.20: binary waveforms under a checksum, bytes XML does not allow among them.
    receive("record_v123_rf_binary_control_bytes.txt");
    EXPECT_EQ(tell("comment binary, <Tavo & \"quoted\">"), 2);
    const std::string before = csv("before.csv");
    EXPECT_NE(before.find("binary, <Tavo"), std::string::npos) << before;
    ASSERT_NE(before.find("\r\n"), std::string::npos);
    EXPECT_EQ(before.find("Error"), std::string::npos) << before;

    EXPECT_EQ(tell("undo"), 1);
    EXPECT_EQ(tell("save " + logPath), 1);
    EXPECT_EQ(tell("redo"), 2);
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 2) << "the saved exposure from the file, the redone one from the store";
    EXPECT_EQ(csv("after.csv"), before);
    // Saved with both and opened again: the same once more.
    ASSERT_EQ(tell("save"), 2);
    EXPECT_EQ(csvOfFile(), before);
}

} // namespace
} // namespace e2e
