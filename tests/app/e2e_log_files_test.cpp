// The exposure log's files and its recovery store with the simulated instrument on the line: a
// record arriving while a long log opens, or while the save question is open, commands asked for
// during a long open, Settings > Cancel on an opened log, a CSV export between saves, and the
// program killed and started again, three times over.
#include "crash_recovery_fixture.h"
#include "e2e_fixture.h"
#include "support/stored_texts.h"

#include "app/main_session.h"
#include "modal_helper.h"
#include "model/stored_records.h"

#include "app/settings_dialog.h"
#include "model/log_xml.h"
#include "model/temp_file.h"
#include "platform/qt/box_button.h"
#include "platform/qt/qt_prompt.h"
#include "support/log_file.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/ioctl.h>
#include <termios.h>

namespace e2e {
namespace {

using platform::MsgResult;

class LogFilesOnSim : public ProgramOnSim {
  protected:
    // The main window, brought to the front (as the user's click on it would) for its shortcuts.
    QWindow* window() {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w->windowHandle();
    }
    // The File menu's keys, as the user presses them on the active window.
    void pressCtrl(Qt::Key key) { QTest::keyClick(window(), key, Qt::ControlModifier); }
    // A log file of n received exposures.
    std::string makeLog(const std::string& name, int n) {
        const std::string path = programDir.file(name);
        writeLogFile(path, fixture("record_v600_rf.txt"), n);
        return path;
    }
    // One record from the instrument, answered and in the log.
    void receive(const std::string& name) {
        const int32_t before = log().ExpCount();
        instrument->sendRecord(fixture(name));
        ASSERT_TRUE(pumpUntil([&] { return lineHas(1) && log().ExpCount() == before + 1 && settled(); }));
        instrument->clearReceived();
        // Back in the main window (the calibration warning took the focus).
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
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
        if (v == 300) sentWhileOpening = instrument->waitUntilSent(std::chrono::seconds(30));
        if (v == 500) {
            countAtTheEnd = log().ExpCount();
            answersWhileOpening = line().size();
        }
    });
    prompt.scriptFiles({big});
    w->mnuFileOpen->trigger();
    // The open gives the event loop its turns while it reads (more of them on a busy machine).
    ASSERT_TRUE(pumpUntil([this] { return !w->commands().has("open"); }, std::chrono::seconds(120)));
    QObject::disconnect(watch);

    EXPECT_TRUE(sentWhileOpening);
    EXPECT_EQ(countAtTheEnd, 500) << "nothing taken in while the log was read";
    EXPECT_EQ(answersWhileOpening, 0u) << "and nothing answered";
    ASSERT_TRUE(
        pumpUntil([this] { return lineHas(1) && log().ExpCount() == 501 && settled() && newestShown(); },
                  std::chrono::seconds(60)));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().FileName(), big);
    EXPECT_EQ(log().Exposure(501)->ExpSensor, sensor::Mammography);
    EXPECT_EQ(log().ExpSelected(), 501);
    EXPECT_TRUE(log().DataChanged());
    EXPECT_EQ(storedTexts(TempDir::read(dataFile("exposures.tmp"))), std::vector<std::string>{rec})
        << "secured, in the store of the new log";
}

// The recent list B, C; a 150,000-exposure log opened with Ctrl+O, and File > C clicked while it
// reads: the open puts its own file at the top of the list when it ends, and C is what opens next.
TEST_F(LogFilesOnSim, aRecentFileChosenWhileALongLogOpensOpensThatFile) {
    constexpr int kLong = 150000;
    const std::string big = programDir.file("big.xml");
    writeLongLogFile(big, fixture("record_v600_rf.txt"), kLong);
    const std::string b = makeLog("b.xml", 2), c = makeLog("c.xml", 3);
    clsRecentFiles& recent = *w->session().recentFiles;
    recent.SavePath(c);
    recent.SavePath(b);
    ASSERT_EQ(w->mnuFileRecent[2]->text(), platform::pathToQt(c));

    prompt.scriptFiles({big});
    pressCtrl(Qt::Key_O);
    QProgressBar* bar = w->pbStatusBarProgress;
    ASSERT_TRUE(pumpUntil([bar] { return bar->isVisible() && bar->maximum() == kLong && bar->value() > 1; },
                          std::chrono::seconds(300)))
        << "the exposures are being read";
    clickMenuItem(*w, w->mnuFile, w->mnuFileRecent[2]);
    ASSERT_TRUE(w->commands().has("open")) << "chosen while the log was read";
    EXPECT_EQ(w->commands().keys(), (std::vector<std::string>{"open", "recent " + c}));

    ASSERT_TRUE(pumpUntil([this] { return settled(); }, std::chrono::seconds(600)));
    EXPECT_EQ(log().FileName(), c);
    EXPECT_EQ(log().ExpCount(), 3);
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{big, b, c}));
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
}

// A saved log open, Ctrl+O of a 100,000-exposure log, and Ctrl+S and File > Save As while it
// reads: both were pressed while the window still named the saved log, which the open has
// replaced by their turn. The file only opened is not written, and no Save As dialog comes for it.
TEST_F(LogFilesOnSim, saveAndSaveAsPressedWhileALongLogOpensWriteNoFile) {
    constexpr int kLong = 100000;
    const std::string other = makeLog("other.xml", 2);
    const std::string big = programDir.file("big.xml");
    writeLongLogFile(big, fixture("record_v600_rf.txt"), kLong);
    prompt.scriptFiles({other});
    pressCtrl(Qt::Key_O);
    ASSERT_EQ(log().FileName(), other);
    ASSERT_FALSE(log().DataChanged());
    const auto timeOf = [](const std::string& path) {
        return std::filesystem::last_write_time(path).time_since_epoch().count();
    };
    const std::string bigBytes = TempDir::read(big), otherBytes = TempDir::read(other);
    const auto bigTime = timeOf(big), otherTime = timeOf(other);

    prompt.scriptFiles({big, programDir.file("named.xml")});
    pressCtrl(Qt::Key_O);
    QProgressBar* bar = w->pbStatusBarProgress;
    ASSERT_TRUE(pumpUntil([bar] { return bar->isVisible() && bar->maximum() == kLong && bar->value() > 1; },
                          std::chrono::seconds(300)))
        << "the exposures are being read";
    ASSERT_NE(w->windowTitle().toStdString().find("other.xml"), std::string::npos)
        << "the caption names the saved log";
    pressCtrl(Qt::Key_S);
    clickMenuItem(*w, w->mnuFile, w->mnuFileSaveAs);
    ASSERT_TRUE(w->commands().has("open")) << "both pressed while the log was read";
    EXPECT_EQ(w->commands().keys().size(), 3u);

    ASSERT_TRUE(pumpUntil([this] { return settled(); }, std::chrono::seconds(600)));
    EXPECT_EQ(log().FileName(), big);
    EXPECT_EQ(log().ExpCount(), kLong);
    EXPECT_EQ(prompt.fileDialogs.size(), 2u) << "no Save As dialog for the opened log";
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
    EXPECT_TRUE(TempDir::read(big) == bigBytes) << "the opened file is not written";
    EXPECT_EQ(timeOf(big), bigTime);
    EXPECT_TRUE(TempDir::read(other) == otherBytes) << "nor the one it replaced";
    EXPECT_EQ(timeOf(other), otherTime);
    EXPECT_FALSE(std::filesystem::exists(programDir.file("named.xml")));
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
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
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
    EXPECT_EQ(logxml::RecordIn(log().Exposure(1)->ExposureData()), kept);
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
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
    instrument->clearReceived();
    int asked = 0;
    prompt.onMessage = [&](const PromptCall& c) {
        if (c.text != MainSession::SaveQuestion || ++asked > 1) return;
        instrument->sendRecord(fixture("record_v600_mammography.txt"));
        EXPECT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 2 && settled(); }));
    };
    prompt.script({MsgResult::No, MsgResult::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked, 2) << "asked again for the changed log";
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().ExpCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
}

// Another program writes the log's file between two saves: Ctrl+S asks before it writes over
// that, and each answer does what it says.
TEST_F(LogFilesOnSim, savingOverAFileAnotherProgramChangedAsksFirst) {
    startLink();
    receive("record_v600_rf.txt");
    const std::string mine = programDir.file("log.xml");
    prompt.scriptFiles({mine});
    pressCtrl(Qt::Key_S);
    ASSERT_EQ(log().FileName(), mine);
    const std::string theirs = writeLogFile(mine, fixture("record_v600_mas.txt"), 3);
    receive("record_v600_mammography.txt");

    prompt.script({MsgResult::Cancel});
    pressCtrl(Qt::Key_S);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, MainSession::changedOnDiskText(mine));
    EXPECT_EQ(prompt.calls[0].buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(TempDir::read(mine), theirs) << "Cancel writes nothing";
    EXPECT_TRUE(log().DataChanged());
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));

    const std::string other = programDir.file("other.xml");
    prompt.script({MsgResult::No});
    prompt.scriptFiles({other});
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(prompt.fileDialogs.back().title, "Save As");
    EXPECT_EQ(TempDir::read(mine), theirs) << "No saves under another name";
    EXPECT_EQ(log().FileName(), other);
    EXPECT_FALSE(log().DataChanged());

    TempDir::write(other, TempDir::read(other) + "\r\n");
    receive("record_v600_rf.txt");
    prompt.calls.clear();
    prompt.script({MsgResult::Yes});
    pressCtrl(Qt::Key_S);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, MainSession::changedOnDiskText(other));
    EXPECT_FALSE(log().DataChanged()) << "Yes writes over it";
    ProgramContext ctx;
    ScriptedPrompt quiet;
    ctx.prompt = &quiet;
    clsData reread(ctx);
    reread.FileName(other);
    EXPECT_EQ(reread.LoadDataFromFile(), 3);

    // The file is the log's own again: the next save asks nothing.
    receive("record_v600_mas.txt");
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(prompt.calls.size(), 1u);
    EXPECT_FALSE(log().DataChanged());
}

// Start pressed before the recovery question is answered: a record received while the question
// is open belongs to the new log, whatever the answer, and stays in the store.
TEST_F(LogFilesOnSim, aRecordReceivedBeforeTheRecoveryAnswerIsKeptWhateverTheAnswer) {
    const std::string rf = fixture("record_v600_rf.txt"), mas = fixture("record_v600_mas.txt");
    const std::string arriving = fixture("record_v600_mammography.txt");
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
        const vb::Date t = storedTime(vb::Now() - 1.0 / 24);
        TempDir::write(dataFile("exposures.tmp"), storedRecordEntry(rf, t) + storedRecordEntry(mas, t));
        prompt.calls.clear();
        openWindow();
        QTest::mouseClick(w->boxStartStop, Qt::LeftButton);
        bool receivedMeanwhile = false;
        prompt.onMessage = [&](const PromptCall& c) {
            if (c.text != MainSession::RecoverText) return;
            // The question is the recovery command's own: the link goes on meanwhile.
            receivedMeanwhile =
                pumpUntil([this] { return w->mnuTavoSettings->isEnabled() && engine().idle(); });
            instrument->clearReceived();
            instrument->sendRecord(arriving);
            receivedMeanwhile = receivedMeanwhile && pumpUntil([this] {
                                    return lineHas(1) && log().ExpCount() == 1 && engine().idle();
                                });
        };
        prompt.script({answer});
        ASSERT_TRUE(pumpUntil([this] { return !prompt.calls.empty() && !w->session().recoveryPending(); }));
        prompt.onMessage = nullptr;
        EXPECT_TRUE(receivedMeanwhile);
        EXPECT_EQ(line(), (Bytes{kAck}));

        std::vector<std::string> inStore;
        for (const StoredRecord& r : storedRecords(TempDir::read(dataFile("exposures.tmp"))))
            inStore.push_back(r.text);
        if (answer == MsgResult::No) {
            EXPECT_EQ(log().ExpCount(), 1);
            EXPECT_EQ(inStore, (std::vector<std::string>{arriving})) << "only the older records went";
        } else {
            EXPECT_EQ(log().ExpCount(), 3);
            ASSERT_EQ(inStore.size(), 3u);
            EXPECT_EQ(inStore.back(), arriving);
        }
        w->boxStartStop_Click();
    }
}

// Ctrl+X and a click on Start while a 40,000-exposure log opens: neither runs inside the open.
// The test exposure follows the file's exposures, and the link starts once the log is read, so
// the next record lands after them too.
TEST_F(LogFilesOnSim, testExposureAndStartAskedForDuringALongOpenComeAfterTheLoadedExposures) {
    constexpr int32_t kLoaded = 40000;
    const std::string big = makeLog("big.xml", kLoaded);
    TempDir::write(programDir.file("TestExposure.txt"), fixture("record_v600_mammography.txt"));
    bool pressed = false, startedDuringOpen = false;
    int32_t countAtTheEnd = -1;
    const auto watch = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (v >= 1000 && !pressed) {
            pressed = true;
            QTest::keyClick(window(), Qt::Key_X, Qt::ControlModifier);
            QTest::mouseClick(w->boxStartStop, Qt::LeftButton);
        }
        if (v > 1000) startedDuringOpen = startedDuringOpen || !w->session().linkStopped;
        if (v == kLoaded) countAtTheEnd = log().ExpCount();
    });
    prompt.scriptFiles({big});
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([this] { return !w->commands().has("open"); }, std::chrono::seconds(120)));
    QObject::disconnect(watch);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(countAtTheEnd, kLoaded) << "no test exposure inside the open";
    EXPECT_FALSE(startedDuringOpen);

    ASSERT_TRUE(pumpUntil([this] { return !w->session().linkStopped && log().ExpCount() == kLoaded + 1; }));
    ASSERT_TRUE(pumpUntil([this] { return instrument->replies().size() >= 4 && settled(); }));
    instrument->clearReceived();
    instrument->sendRecord(fixture("record_v600_mas.txt"));
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == kLoaded + 2 && settled(); }));
    EXPECT_EQ(line(), (Bytes{kAck}));
    EXPECT_EQ(log().Exposure(kLoaded)->ExpSensor, log().Exposure(1)->ExpSensor);
    EXPECT_EQ(log().Exposure(kLoaded + 1)->ExpSensor, sensor::Mammography) << "the test exposure";
    EXPECT_EQ(log().Exposure(kLoaded + 2)->ExpSensor, sensor::mAs) << "the record";
}

// Settings > Cancel with a log of the AMX4+ generator open, while records come in: the log's
// option and distance compensation stay, the display stays, and Save keeps the option.
TEST_F(LogFilesOnSim, settingsCancelKeepsTheOpenLogsGeneratorOptionAndDistanceCompensation) {
    const std::string path = programDir.file("amx.xml");
    {
        ProgramContext made;
        made.prompt = &prompt;
        made.gAMX4P = true;
        made.gFDDCompensation = true;
        made.gFDDMeasuredDistance = 650;
        made.gFDDCalculatedDistance = 700;
        clsData file(made);
        file.ParseData(fixture("record_v600_rf.txt"));
        file.FileName(path);
        ASSERT_TRUE(file.SaveDataToFile());
    }
    prompt.scriptFiles({path});
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(log().ExpCount(), 1);
    startLink();
    instrument->sendRecord(fixture("record_v600_mammography.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 2 && settled() && newestShown(); }));
    ASSERT_TRUE(pumpUntil([this] { return w->DataGrid->rowCount() > 0; }));
    const auto shown = [this] {
        std::vector<std::string> cells;
        for (int r = 0; r < w->DataGrid->rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                cells.push_back(w->DataGrid->cellText(r, c));
        return cells;
    };
    const std::vector<std::string> before = shown();
    ASSERT_TRUE(w->session().ctx.gAMX4P);

    // File > Settings... with the mouse on the real menus, then Cancel in the dialog.
    bool cancelled = false;
    whenModal([&](QWidget* d) {
        if (auto* settings = qobject_cast<frmSettings*>(d)) {
            QTest::mouseClick(settings->boxCancel, Qt::LeftButton);
            cancelled = true;
        }
    });
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w->mnuFile->menuAction()).center());
    ASSERT_TRUE(pumpUntil([this] { return w->mnuFile->isVisible(); }));
    QTest::mouseClick(w->mnuFile, Qt::LeftButton, {},
                      w->mnuFile->actionGeometry(w->mnuFileSettings).center());
    ASSERT_TRUE(pumpUntil([&] { return cancelled && !QApplication::activeModalWidget(); }));

    const ProgramContext& ctx = w->session().ctx;
    EXPECT_TRUE(ctx.gAMX4P);
    EXPECT_TRUE(ctx.gFDDCompensation);
    EXPECT_EQ(ctx.gFDDMeasuredDistance, 650);
    EXPECT_EQ(ctx.gFDDCalculatedDistance, 700);
    EXPECT_EQ(shown(), before);

    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    const std::string saved = TempDir::read(path);
    EXPECT_NE(saved.find("<Options GeneratorType=\"AMX4P\"/>"), std::string::npos);
    EXPECT_NE(saved.find("<FDDCompensation MeasuredDistance=\"650\" CalculatedDistance=\"700\"/>"),
              std::string::npos);
}

// A CSV file is an export: Ctrl+S afterwards still writes the log file, and until it has, closing
// asks about the exposures.
TEST_F(LogFilesOnSim, aCsvSavedInBetweenLeavesCtrlSAndTheCloseQuestionToTheLogFile) {
    const std::string logPath = programDir.file("log.xml"), csv = programDir.file("rows.csv");
    startLink();
    const auto receive = [this](const char* name, int32_t count) {
        instrument->sendRecord(fixture(name));
        return pumpUntil([this, count] { return log().ExpCount() == count && settled(); });
    };
    ASSERT_TRUE(receive("record_v600_rf.txt", 1));
    prompt.scriptFiles({logPath});
    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(log().FileName(), logPath);
    ASSERT_TRUE(receive("record_v600_mammography.txt", 2));

    // File > Save As by its access keys.
    prompt.scriptFiles({csv});
    QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([this] { return w->mnuFile->isVisible(); }));
    QTest::keyClick(w->mnuFile->windowHandle(), Qt::Key_A);
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(csv) && !w->mnuFile->isVisible(); }));
    EXPECT_EQ(TempDir::read(csv), log().AsCSV());
    EXPECT_EQ(log().FileName(), logPath);
    EXPECT_TRUE(log().DataChanged());
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));

    prompt.script({MsgResult::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion});

    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    auto back = std::make_unique<clsData>(w->session().ctx);
    back->FileName(logPath);
    EXPECT_EQ(back->LoadDataFromFile(), 2) << "both exposures in the log file, raw records and all";
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompt.calls.size(), 1u) << "nothing left to ask about";
}

// The program killed (SIGKILL) after records were answered, started again, its recovery accepted,
// more records received, killed again: every start finds exactly the exposures received so far.
TEST_F(CrashRecovery, everyStartAfterAKillRecoversExactlyTheExposuresReceived) {
    for (int start = 0; start < 4; ++start) { // the first start, then three crash-recover-receive cycles
        SCOPED_TRACE("start " + std::to_string(start));
        startChild();
        ASSERT_EQ(next("ready"), received) << "recovered exactly what was received";
        EXPECT_EQ(storedRecords(), static_cast<size_t>(received)) << "the store holds each record once";
        for (int i = 1; i <= received; ++i)
            EXPECT_EQ(stamps[i], log[static_cast<size_t>(i - 1)]) << "exposure " << i << " keeps its time";

        receive("record_v600_rf.txt");
        receive("record_v600_mammography.txt");

        // Each record reached the store before its ACK: nothing is lost by dying now.
        killChild();
        EXPECT_EQ(storedRecords(), static_cast<size_t>(received));
    }
}

// A record that arrived damaged (answered NAK) and then whole (ACK): the log keeps the whole copy
// alone, and so does its recovery after a kill, value for value.
TEST_F(CrashRecovery, aDamagedRecordSentAgainIsRecoveredAsTheLogHeldIt) {
    startChild();
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_mammography.txt");
    auto naks = [this] {
        int n = 0;
        for (const auto& r : instrument->replies())
            n += r.what == "record" && r.byte == kNak;
        return n;
    };
    // One byte of the value changed on the way: the checksum the record declares no longer holds.
    instrument->sendRecord(fixture("record_v600_changed_byte.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return naks() == 1; }, 10000)) << replyList();
    EXPECT_EQ(next("count"), 2);
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ++received;
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordAnswers() == received; }, 10000)) << replyList();
    const std::string before = folder.dataFolder() + "/../before.csv";
    ASSERT_EQ(tell("csv " + before), 2);
    ASSERT_EQ(TempDir::read(before).find("Error"), std::string::npos) << TempDir::read(before);
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 2) << "the damaged first copy stays gone";
    const std::string after = folder.dataFolder() + "/../after.csv";
    ASSERT_EQ(tell("csv " + after), 2);
    EXPECT_EQ(TempDir::read(after), TempDir::read(before));
}

// An exposure taken back, the log saved, the exposure brought back, the program killed: the
// exposure is in no file, so the store must hold it.
TEST_F(CrashRecovery, anExposureBroughtBackAfterASaveIsRecoveredAfterAKill) {
    startChild();
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_rf.txt");
    receive("record_v600_mammography.txt");
    EXPECT_EQ(tell("undo"), 1);
    const std::string saved = folder.dataFolder() + "/../log.xml";
    EXPECT_EQ(tell("save " + saved), 1);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(storedRecords(), 0u) << "the save cleared the store";
    EXPECT_EQ(tell("redo"), 2);
    EXPECT_EQ(storedRecords(), 1u);
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 2) << "the saved exposure from the file, the redone one from the store";
    EXPECT_EQ(stamps[2], log[1]) << "with the time it was received";
}

// The user comments the exposures as they arrive; the program is killed before a save. Recovered,
// each exposure has its comment again: the CSV export (values, comments) is the same as before.
TEST_F(CrashRecovery, theCommentsTypedOnReceivedExposuresAreRecoveredWithThem) {
    startChild();
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_rf.txt");
    ASSERT_EQ(tell("comment tube 1, 80 kV"), 1);
    // Three readings that share one comment; light records get no answer.
    instrument->sendRecord(fixture("record_v600_light.txt"));
    ASSERT_EQ(next("count"), 4);
    log.resize(4);
    ASSERT_EQ(tell("comment lamp; first try"), 4);
    ASSERT_EQ(tell("comment lamp; second try"), 4);
    receive("record_v600_mammography.txt");
    const std::string before = folder.dataFolder() + "/../before.csv";
    ASSERT_EQ(tell("csv " + before), 5);
    const std::string store = folder.dataFolder() + "/exposures.tmp";
    // Written once the typing pauses.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TempDir::read(store).find("lamp; second try") != std::string::npos; }, 10000));
    killChild();

    startChild();
    ASSERT_EQ(next("ready"), 5);
    const std::string after = folder.dataFolder() + "/../after.csv";
    ASSERT_EQ(tell("csv " + after), 5);
    EXPECT_NE(TempDir::read(before).find("lamp; second try"), std::string::npos) << TempDir::read(before);
    EXPECT_EQ(TempDir::read(after), TempDir::read(before));
}

// A second program started on the data folder while the first receives: it says so and ends
// without touching the store, and after the first one is killed every record it acknowledged
// (before and after the second start) is recovered.
TEST_F(CrashRecovery, aSecondProgramOnTheFolderEndsAndTheFirstOnesRecordsSurviveItsKill) {
    startChild();
    ASSERT_EQ(next("ready"), 0);
    receive("record_v600_rf.txt");
    receive("record_v600_mammography.txt");
    const std::string stored = TempDir::read(folder.dataFolder() + "/exposures.tmp");
    const std::string registry = TempDir::read(folder.dataFolder() + "/registry.ini");

    QProcess second;
    second.start(QStringLiteral(MIRELON_BIN_DIR "/mirelon-test-child"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 4);
    EXPECT_TRUE(second.readAllStandardOutput().startsWith("in use: Mirelon is already running"));
    EXPECT_EQ(TempDir::read(folder.dataFolder() + "/exposures.tmp"), stored);
    EXPECT_EQ(TempDir::read(folder.dataFolder() + "/registry.ini"), registry);

    receive("record_v600_mas.txt");
    killChild();
    startChild();
    EXPECT_EQ(next("ready"), 3) << "every acknowledged record recovered";
}

} // namespace
} // namespace e2e
