// The program's main window in a child process (tests/tools/main_window_child.cpp) on a data folder
// of its own, with the simulated instrument on its line: for tests that kill the program
// (SIGKILL) and start it again.
#pragma once

#include "e2e_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <map>
#include <sys/ioctl.h>
#include <termios.h>

namespace e2e {

class CrashRecovery : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = sim::quillonMissing(); !why.empty()) GTEST_SKIP() << why;
        instrument = sim::startOnCom(kCom, folder.dataFolder(), [](sim::Instrument::Options& o) {
            o.modeByte = 0x32;
            o.sensors = {0x0001FF00, 0x0204FF00};
            o.currentSensor = 0x0001FF00;
            o.recordRetries = 0;
        });
        // The fixtures' detector is calibrated long ago: its warning would take the focus.
        TempDir::write(folder.dataFolder() + "/mirelon.ini",
                       "[Settings]\r\nCOM=" + std::to_string(kCom) +
                           "\r\nIncludeSerial=True\r\nIncludeExposureNr=True\r\n[SkipCalibrationWarning]\r\n"
                           "ED_67890=2024-03-05\r\nED_3002=2021-11-30\r\n");
    }
    void TearDown() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        instrument.reset();
    }

    // The number after "<word> " in the child's next line that starts so; -1 on timeout or exit.
    // The stamp, sensor and text lines passed on the way are noted.
    int next(const std::string& word) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            while (child.canReadLine()) {
                const std::string line = child.readLine().trimmed().toStdString();
                if (line.rfind("stamp ", 0) == 0) {
                    const size_t at = line.find(' ', 6);
                    stamps[std::stoi(line.substr(6))] = line.substr(at + 1);
                }
                if (line.rfind("text ", 0) == 0) {
                    const size_t at = line.find(' ', 5);
                    texts[std::stoi(line.substr(5))] = line.substr(at + 1);
                }
                if (line.rfind("sensor ", 0) == 0) {
                    const size_t at = line.find(' ', 7);
                    sensors[std::stoi(line.substr(7))] = std::stoi(line.substr(at + 1));
                }
                if (line.rfind(word + " ", 0) == 0) return std::stoi(line.substr(word.size() + 1));
            }
            if (child.state() == QProcess::NotRunning) return -1;
            child.waitForReadyRead(100);
        }
        return -1;
    }
    std::string replyList() const {
        std::string out;
        for (const auto& r : instrument->replies())
            out += r.what + "=" + std::to_string(r.byte) + " ";
        return out;
    }
    // The ACKs the program gave to records so far.
    int recordAnswers() const {
        int n = 0;
        for (const auto& r : instrument->replies())
            n += r.what == "record" && r.byte == kAck;
        return n;
    }
    // The child, with these variables added to its environment; under these limits (prlimit's
    // options), in the mount namespace of that process when one is given.
    void startChild(const std::map<QString, QString>& environment = {}, const QStringList& limits = {},
                    pid_t mountsOf = -1) {
        stamps.clear();
        sensors.clear();
        texts.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each runs the next command in place of itself: the process started is the program's.
        QStringList command{QStringLiteral(MIRELON_BIN_DIR "/mirelon-test-child")};
        if (mountsOf > 0)
            command =
                QStringList{QStringLiteral("nsenter"),
                            QStringLiteral("--mount=/proc/%1/ns/mnt").arg(mountsOf), QStringLiteral("--")} +
                command;
        if (!limits.isEmpty())
            command =
                QStringList{QStringLiteral("prlimit")} + limits + QStringList{QStringLiteral("--")} + command;
        child.start(command.front(), command.mid(1));
        ASSERT_TRUE(child.waitForStarted());
    }
    // One record from the instrument, sent after the answer to the one before (as the instrument
    // does), acknowledged and in the log.
    void receive(const std::string& name) { receiveRecord(fixture(name)); }
    void receiveRecord(const std::string& record) {
        instrument->sendRecord(record);
        ++received;
        ASSERT_TRUE(QTest::qWaitFor([&] { return recordAnswers() == received; }, 10000)) << replyList();
        EXPECT_EQ(next("count"), static_cast<int>(log.size()) + 1);
        log.push_back(stamps[static_cast<int>(log.size()) + 1]);
    }
    // The user acts in the child's window; the exposures its log holds then.
    int tell(const std::string& what) {
        child.write((what + "\n").c_str());
        return next("done");
    }
    void killChild() {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // The simulator keeps its end of the line open, so the dead program's exclusive claim on the
        // terminal would outlive it; a real port is released when its last user goes.
        ::ioctl(instrument->slaveFd(), TIOCNXCL);
    }
    size_t storedRecords() const {
        const std::string s = TempDir::read(folder.dataFolder() + "/exposures.tmp");
        size_t n = 0;
        for (size_t p = s.find("</Tavo>"); p != std::string::npos; p = s.find("</Tavo>", p + 1))
            ++n;
        return n;
    }

    sim::TempDataFolder folder;
    std::unique_ptr<sim::Instrument> instrument;
    QProcess child;
    // The child's stamp, record text key and sensor lines by exposure; the records acknowledged so far, and
    // the stamps of the exposures the child's log holds (as it reported them when each arrived).
    std::map<int, std::string> stamps, texts;
    std::map<int, int> sensors;
    int received = 0;
    std::vector<std::string> log;
};

} // namespace e2e
