// The exposure log's files and its recovery store with the simulated instrument on the line: a
// record arriving while a long log opens, or while the save question is open, and the program
// killed and started again, three times over.
#include "e2e_fixture.h"

#include "app/main_session.h"
#include "model/temp_file.h"
#include "model/xml_text.h"
#include "support/log_file.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>

#include <algorithm>
#include <csignal>
#include <sys/ioctl.h>
#include <termios.h>

namespace e2e {
namespace {

using platform::MsgResult;

class LogFilesOnSim : public ProgramOnSim {
  protected:
    // The File menu's keys, as the user presses them on the active window.
    void pressCtrl(Qt::Key key) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->windowHandle(), key, Qt::ControlModifier);
    }
    // A log file of n received exposures.
    std::string makeLog(const std::string& name, int n) {
        const std::string path = programDir.file(name);
        writeLogFile(path, fixture("record_v600_rf.txt"), n);
        return path;
    }
};

// The busy flag holds the poll off while the log is replaced: the record waits on the line and
// goes into the opened log once the open is done.
TEST_F(LogFilesOnSim, aRecordArrivingWhileA500ExposureLogOpensGoesIntoTheOpenedLog) {
    const std::string big = makeLog("big.xml", 500);
    startLink();
    const std::string rec = fixture("record_v600_mammography.txt");
    bool sentWhileOpening = false;
    int32_t countAtTheEnd = -1;
    size_t answersWhileOpening = 99;
    const auto watch = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (v == 100) instrument->sendRecord(rec);
        // The whole record on the line well before the open ends.
        if (v == 300) sentWhileOpening = instrument->waitUntilSent(std::chrono::seconds(5));
        if (v == 500) {
            countAtTheEnd = log().ExpCount();
            answersWhileOpening = line().size();
        }
    });
    prompt.scriptFiles({big});
    w->mnuFileOpen->trigger();
    QObject::disconnect(watch);

    EXPECT_TRUE(sentWhileOpening);
    EXPECT_EQ(countAtTheEnd, 500) << "nothing taken in while the log was read";
    EXPECT_EQ(answersWhileOpening, 0u) << "and nothing answered";
    ASSERT_TRUE(pumpUntil(
        [this] { return lineHas(1) && log().ExpCount() == 501 && engine().idle() && newestShown(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().FileName(), big);
    EXPECT_EQ(log().Exposure(501)->ExpSensor, sensor::Mammography);
    EXPECT_EQ(log().ExpSelected(), 501);
    EXPECT_TRUE(log().DataChanged());
    EXPECT_EQ(TempDir::read(dataFile("exposures.tmp")), rec) << "secured, in the store of the new log";
}

// A log with an element the reader does not see (a tab after its tag name) is read in part: the
// user is told, and Ctrl+S asks for a name instead of writing the file with fewer exposures.
TEST_F(LogFilesOnSim, aLogReadInPartKeepsItsFileWhenSaved) {
    const std::string good = writeLogFile(programDir.file("tab.xml"), fixture("record_v600_rf.txt"), 3);
    const size_t second = good.find("<TavoExposure ", good.find("<TavoExposure ") + 1);
    const std::string tab = good.substr(0, second) + "<TavoExposure\t" + good.substr(second + 14);
    const std::string path = programDir.file("tab.xml");
    TempDir::write(path, tab);
    prompt.scriptFiles({path});
    pressCtrl(Qt::Key_O);
    ASSERT_EQ(log().ExpCount(), 2);
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().text.rfind("Only 2 exposures could be read from the file " + path, 0), 0u);

    const std::string other = programDir.file("other.xml");
    prompt.scriptFiles({other});
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(prompt.fileDialogs.back().title, "Save As");
    EXPECT_EQ(TempDir::read(path), tab) << "the file keeps all three exposures";
    EXPECT_EQ(log().FileName(), other);
    EXPECT_TRUE(std::filesystem::exists(other));
}

// A record whose text holds the log's own end tag, answered ACK, is saved with its comment and
// comes back exactly when the log is opened again.
TEST_F(LogFilesOnSim, aRecordHoldingTheLogsEndTagSurvivesSaveAndOpen) {
    recordbuilder::Record r = recordbuilder::modern("6.10", "R/F high");
    r.add(recordbuilder::valueElement("kV", "kV", "81.5"));
    r.add("<Note>cut </TavoExposure> here, <Comment x=\"1\">not mine</Comment></Note>");
    const std::string rec = r.build();
    startLink();
    instrument->sendRecord(rec);
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && engine().idle(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    const std::string kept = log().Exposure(1)->ExposureData();

    ASSERT_TRUE(pumpUntil([this] { return newestShown(); }));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::mouseClick(w->txtComment, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus(); }));
    for (const char c : std::string("mine"))
        QTest::keyClick(w->windowHandle(), c);
    ASSERT_EQ(log().Exposure(1)->ExpComment, "mine");
    const std::string path = programDir.file("tags.xml");
    prompt.scriptFiles({path});
    pressCtrl(Qt::Key_S);
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string saved = TempDir::read(path);

    prompt.calls.clear();
    prompt.scriptFiles({path});
    pressCtrl(Qt::Key_O);
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(log().FileName(), path);
    EXPECT_EQ(log().Exposure(1)->ExpComment, "mine");
    EXPECT_FALSE(log().Exposure(1)->error());
    EXPECT_EQ(GetXMLElement(log().Exposure(1)->ExposureData(), "Tavo"), kept);
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(TempDir::read(path), saved) << "saved again byte for byte";
}

// 3 MB of start tags without end tags: counted and refused in one pass, the window answering
// all along.
TEST_F(LogFilesOnSim, aLargeFileWithoutEndTagsLeavesTheWindowAnswering) {
    const std::string good = writeLogFile(programDir.file("starts.xml"), fixture("record_v600_rf.txt"), 1);
    std::string text = good.substr(0, good.find("<TavoExposure "));
    while (text.size() < 3 * 1024 * 1024)
        text += "<TavoExposure ";
    const std::string path = programDir.file("starts.xml");
    TempDir::write(path, text);

    // The longest time the event loop did not turn while the file was opened.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start(20);
    sinceTick.start();
    prompt.scriptFiles({path});
    QElapsedTimer open;
    open.start();
    pressCtrl(Qt::Key_O);
    longest = std::max(longest, sinceTick.elapsed());
    tick.stop();
    EXPECT_LT(longest, 2000) << "the window answered within 2 s all along";
    EXPECT_LT(open.elapsed(), 20000) << "and the open is over";
    EXPECT_EQ(log().ExpCount(), 0);
    EXPECT_EQ(log().FileName(), "");
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_NE(prompt.calls[0].text.find("is damaged"), std::string::npos);
}

// A modal question runs the event loop, so the receive poll goes on: an exposure that arrives
// meanwhile is not covered by the No given to the question.
TEST_F(LogFilesOnSim, noToTheSaveQuestionNeverDropsAnExposureThatArrivedWhileItWasOpen) {
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && engine().idle(); }));
    instrument->clearReceived();
    int asked = 0;
    prompt.onMessage = [&](const PromptCall& c) {
        if (c.text != MainSession::SaveQuestion || ++asked > 1) return;
        instrument->sendRecord(fixture("record_v600_mammography.txt"));
        EXPECT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 2 && engine().idle(); }));
    };
    prompt.script({MsgResult::No, MsgResult::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked, 2) << "asked again for the changed log";
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
}

// The program killed (SIGKILL) after records were answered, started again, its recovery accepted,
// more records received, killed again: every start finds exactly the exposures received so far.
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
        TempDir::write(folder.dataFolder() + "/mirelon.ini",
                       "[Settings]\r\nCOM=" + std::to_string(kCom) + "\r\n");
    }
    void TearDown() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        instrument.reset();
    }

    // The number after "<word> " in the child's next line that starts so; -1 on timeout or exit.
    int next(const std::string& word) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            while (child.canReadLine()) {
                const std::string line = child.readLine().trimmed().toStdString();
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
};

TEST_F(CrashRecovery, everyStartAfterAKillRecoversExactlyTheExposuresReceived) {
    const std::string records[] = {fixture("record_v600_rf.txt"), fixture("record_v600_mammography.txt")};
    int received = 0;
    for (int start = 0; start < 4; ++start) { // the first start, then three crash-recover-receive cycles
        SCOPED_TRACE("start " + std::to_string(start));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(MIRELON_BIN_DIR "/mirelon-test-child"), {});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_EQ(next("ready"), received) << "recovered exactly what was received";
        EXPECT_EQ(storedRecords(), static_cast<size_t>(received)) << "the store holds each record once";

        // One record at a time, each after the answer to the one before, as the instrument sends.
        for (const std::string& r : records) {
            instrument->sendRecord(r);
            ++received;
            ASSERT_TRUE(QTest::qWaitFor([&] { return recordAnswers() == received; }, 10000)) << replyList();
            EXPECT_EQ(next("count"), received);
        }

        // Each record reached the store before its ACK: nothing is lost by dying now.
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(storedRecords(), static_cast<size_t>(received));
        // The simulator keeps its end of the line open, so the dead program's exclusive claim on the
        // terminal would outlive it; a real port is released when its last user goes.
        ::ioctl(instrument->slaveFd(), TIOCNXCL);
    }
}

} // namespace
} // namespace e2e
