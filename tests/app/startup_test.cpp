#include "main_window_fixture.h"

#include "app/command_queue.h"
#include "app/link_glue.h"
#include "link/core/link_engine.h"
#include "link/core/wscl32.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/lock_file.h"
#include "platform/ports/port_files.h"
#include "platform/qt/box_button.h"
#include "platform/registry.h"
#include "platform/set_aside.h"
#include "platform/write_target.h"
#include "support/env_var.h"
#include "support/file_mode.h"
#include "support/foreign_link.h"
#include "support/log_file.h"
#include "support/stored_texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

class StartUp : public MainWindowFixture {
  protected:
    platform::RegistryStore registry() const { return platform::RegistryStore(dataFile("registry.ini")); }
    void setLastFile(const std::string& path) const {
        registry().RegSetString(HKEY_LOCAL_MACHINE, kRegPath, "LastFile", path);
    }
    std::string lastFile() const {
        return registry().RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "LastFile", "<missing>");
    }
    // Waits for the recovery offer (500 ms after start-up).
    bool waitForPrompts(size_t n) {
        return QTest::qWaitFor([&] { return prompt.calls.size() >= n && !w->timeTempLoad.isActive(); },
                               30000);
    }
    // An XML log with one exposure, as Save writes it.
    std::string makeLog(const std::string& name) {
        const std::string path = programDir.file(name);
        writeLogFile(path, record("record_v450_rf.txt"), 1);
        return path;
    }
    // The store at path holds the records of the store found at the start once (written again in
    // this version's layout), then the arrival.
    static void expectRecordsThenArrival(const std::string& path, const std::string& found,
                                         const std::string& arrival) {
        const std::string now = TempDir::read(path);
        std::vector<std::string> records = recoveredTexts(found);
        records.push_back(arrival);
        EXPECT_EQ(storedTexts(now), records);
        EXPECT_TRUE(readStore(now).clean);
    }
    // Two records as an earlier version stored them: one after the other.
    std::string twoRecordsAndATail(const std::string& tail) {
        return record("record_v600_rf.txt") + record("record_v600_mas.txt") + tail;
    }
    // Two records as this version stores them.
    std::string twoRecords() {
        const vb::Date t = storedTime(vb::Now() - 1.0 / 24);
        return storedRecordEntry(record("record_v600_rf.txt"), t) +
               storedRecordEntry(record("record_v600_mas.txt"), t + 1 / 86400.0);
    }
};

TEST_F(StartUp, firstStartTakesDefaultsOffersNothingAndOpensNothing) {
    frmMain& f = start();
    MainSession& s = f.session();
    EXPECT_EQ(s.dataFolder, dataFolder());
    EXPECT_EQ(s.settingsFilePath, dataFile("mirelon.ini"));
    EXPECT_EQ(s.tempFilePath, dataFile("exposures.tmp"));
    EXPECT_EQ(s.incomingExposureFile, dataFile("incomingexposure.tmp"));
    EXPECT_EQ(s.ctx.COM, 1) << "the default names no port: the first one listed is shown and used";
    EXPECT_TRUE(s.ctx.DisplayReferenceKv);
    EXPECT_TRUE(s.gData->UndoRedoMirelon && s.gData->UndoRedoExcel);
    EXPECT_EQ(s.gData->ExpCount(), 0);
    EXPECT_FALSE(s.gData->DataChanged());
    ASSERT_NE(s.xlFormats, nullptr);

    // Nothing opened, polled or shown.
    EXPECT_FALSE(f.link().engine().port().PortOpen());
    EXPECT_FALSE(f.timeSp.isActive());
    EXPECT_FALSE(f.CheckTargetTimer.isActive());
    EXPECT_FALSE(f.timeTempLoad.isActive());
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmStatus")), 0);
    EXPECT_TRUE(s.linkStopped);
    EXPECT_FALSE(s.busy() || s.ExcelConnected || s.AppLostFocus);
    EXPECT_TRUE(prompt.calls.empty());

    // The controls as start-up leaves them.
    EXPECT_EQ(f.combExport->count(), 3);
    EXPECT_EQ(f.combExport->currentText(), QStringLiteral("All exposures"));
    EXPECT_EQ(f.combBooks->currentText(), QStringLiteral("No Book Selected"));
    EXPECT_EQ(f.combSheets->currentText(), QStringLiteral("No Sheet Selected"));
    EXPECT_EQ(f.StartCell->text(), QStringLiteral("A1"));
    EXPECT_EQ(f.txtComment->text(), QStringLiteral("Comment"));
    EXPECT_EQ(f.txtChartInfo[1]->text(), QStringLiteral("kV waveform displayed for reference only"));
    EXPECT_EQ(f.txtChartInfo[2]->text(), QStringLiteral("kV waveform not displayed"));
    for (auto* box : f.txtChartInfo)
        EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(f.imgBack[0]->isHidden() && f.imgForward[0]->isHidden());
    EXPECT_FALSE(f.imgBack[1]->isHidden() || f.imgForward[1]->isHidden());
    EXPECT_TRUE(f.pbStatusBarProgress->isHidden());
    EXPECT_EQ(f.DataGrid->rowCount(), 0);
    EXPECT_FALSE(f.mnuTavoSettings->isEnabled());
    EXPECT_TRUE(f.imgConnectionOn->isHidden());
    EXPECT_FALSE(f.imgConnectionOff->isHidden());
    EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("Can't Undo"));
    EXPECT_FALSE(f.mnuExposureUndo->isEnabled());
    EXPECT_EQ(f.mnuExposureRedo->text(), QStringLiteral("Can't Redo"));
    EXPECT_TRUE(f.mnuViewChart->isChecked());
    EXPECT_TRUE(f.Text1->isHidden() && f.cmdDebugA->isHidden() && f.chkDbgCrc->isHidden());
    EXPECT_FALSE(f.boxStartStop->picture().isNull());
    // Ports listed; COM 0 matches none, so the first entry is selected.
    ASSERT_EQ(f.comboboxPorts->count(), 2);
    EXPECT_EQ(f.comboboxPorts->currentIndex(), 0);
    // The recent-file group shows only its separator.
    EXPECT_TRUE(f.mnuFileRecent[0]->isVisible());
    for (size_t i = 1; i < f.mnuFileRecent.size(); ++i)
        EXPECT_FALSE(f.mnuFileRecent[i]->isVisible()) << i;
}

TEST_F(StartUp, readsSettingsAndHandsThemOn) {
    TempDir::write(dataFile("mirelon.ini"),
                   "[Settings]\r\nCOM=3\r\nStartCol=28\r\nStartRow=5\r\n"
                   "UndoRedoInExcel=False\r\nSkinStyle=True\r\n[Show]\r\nChart=False\r\n");
    platform::RegistryStore reg(dataFile("registry.ini"));
    reg.RegSetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile1", "/logs/b.xml");
    reg.RegSetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile2", "/logs/a.xml");
    frmMain& f = start();
    MainSession& s = f.session();
    EXPECT_EQ(s.ctx.COM, 3);
    EXPECT_EQ(f.StartCell->text(), QStringLiteral("AB5"));
    EXPECT_FALSE(s.gData->UndoRedoExcel);
    EXPECT_TRUE(s.gData->UndoRedoMirelon);
    EXPECT_FALSE(f.mnuViewChart->isChecked());
    EXPECT_FALSE(s.viewChart);
    EXPECT_FALSE(f.txtTavoSettings->isEnabled()) << "skin style";
    EXPECT_EQ(f.comboboxPorts->currentIndex(), 1) << "the COM3 entry";
    EXPECT_TRUE(f.mnuFileRecent[1]->isVisible());
    EXPECT_EQ(f.mnuFileRecent[1]->text(), QStringLiteral("/logs/b.xml"));
    EXPECT_EQ(f.mnuFileRecent[2]->text(), QStringLiteral("/logs/a.xml"));
    EXPECT_FALSE(f.mnuFileRecent[3]->isVisible());
    EXPECT_TRUE(f.mnuFileRecent[6]->isVisible());
}

// An old settings file in the program folder moves into a data folder that has none; the user's
// own settings there are never deleted or overwritten by it.
TEST_F(StartUp, settingsFileInTheProgramFolderMovesOnlyWhereThereIsNone) {
    TempDir::write(programDir.file("mirelon.ini"), "[Settings]\r\nCOM=3\r\n");
    start();
    EXPECT_EQ(w->session().ctx.COM, 3);
    EXPECT_FALSE(std::filesystem::exists(programDir.file("mirelon.ini")));
    ASSERT_TRUE(w->close()); // writes the settings at exit

    const std::string users = TempDir::read(dataFile("mirelon.ini"));
    TempDir::write(programDir.file("mirelon.ini"), "[Settings]\r\nCOM=9\r\n");
    start();
    EXPECT_EQ(w->session().ctx.COM, 3) << "the data folder's settings count";
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")), users);
    EXPECT_EQ(TempDir::read(programDir.file("mirelon.ini")), "[Settings]\r\nCOM=9\r\n") << "left alone";
}

TEST_F(StartUp, aSettingsFileThatCannotBeMovedDoesNotStopStartUp) {
    TempDir::write(programDir.file("mirelon.ini"), "[Settings]\r\nCOM=3\r\n");
    // A folder in the way of the moved file: neither removing nor renaming can succeed.
    std::filesystem::create_directories(dataFile("mirelon.ini") + "/in-the-way");
    frmMain& f = start();
    EXPECT_EQ(f.session().ctx.COM, 1)
        << "defaults, since no settings file could be read (then the first port)";
    EXPECT_TRUE(std::filesystem::exists(programDir.file("mirelon.ini")));
    EXPECT_EQ(f.comboboxPorts->count(), 2) << "start-up ran to its end";
}

// A store as earlier versions wrote it (records one after the other) is written again in this
// version's layout at the start, and the user is told where the file as it was is kept; then the
// offer. The tail after the last end tag holds no record and is skipped.
TEST_F(StartUp, recoveryOfferedAndYesRestoresEveryRecord) {
    const std::string stored = twoRecordsAndATail("\r\n");
    TempDir::write(dataFile("exposures.tmp"), stored);
    frmMain& f = start();
    EXPECT_TRUE(f.timeTempLoad.isActive());
    EXPECT_EQ(f.timeTempLoad.interval(), 500);
    EXPECT_TRUE(f.timeTempLoad.isSingleShot());
    prompt.script({MsgResult::Ok, MsgResult::Yes});
    ASSERT_TRUE(waitForPrompts(2));
    ASSERT_EQ(prompt.calls.size(), 2u);
    const std::string kept = f.session().tempFile->loadNote().keptAs;
    EXPECT_EQ(TempDir::read(kept), stored) << "the file as it was";
    EXPECT_EQ(prompt.calls[0].text,
              "The recovery file " + dataFile("exposures.tmp") +
                  " was written by an earlier version of Mirelon, or is damaged. It has "
                  "been written again with everything that could be read from it.\r\n\r\n"
                  "The file as it was is kept as " +
                  kept + ".");
    EXPECT_EQ(prompt.calls[1].text, MainSession::RecoverText);
    EXPECT_EQ(prompt.calls[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompt.calls[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(prompt.calls[1].title, "Mirelon");
    const clsData& log = *f.session().gData;
    ASSERT_EQ(log.ExpCount(), 2);
    EXPECT_FALSE(log.Exposure(1)->error());
    EXPECT_FALSE(log.Exposure(2)->error());
    EXPECT_TRUE(log.DataChanged());
    EXPECT_FALSE(log.CanUndo()) << "restored exposures cannot be undone";
    // The store stays until the log is saved or the program ends.
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_FALSE(f.timeTempLoad.isActive()) << "offered once";
}

TEST_F(StartUp, anUnterminatedLastRecordIsParsedWithItsEndTagAdded) {
    std::string cut = record("record_v600_rf.txt");
    cut.resize(cut.find("</Tavo>"));
    TempDir::write(dataFile("exposures.tmp"), record("record_v600_mas.txt") + cut);
    prompt.script({MsgResult::Ok, MsgResult::Yes}); // told of the rewrite, then the offer
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(2));
    const clsData& log = *f.session().gData;
    ASSERT_EQ(log.ExpCount(), 2);
    EXPECT_FALSE(log.Exposure(2)->error()) << "the end tag was all it lacked";
}

// After the records were read back, the store holds each of them once: what arrives next is
// appended after them, not after a second copy.
TEST_F(StartUp, recoveredRecordsStayInTheStoreOnceAndArrivalsAppendOnlyThemselves) {
    const std::string stored = twoRecords();
    TempDir::write(dataFile("exposures.tmp"), stored);
    prompt.script({MsgResult::Yes});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(1));
    ASSERT_EQ(f.session().gData->ExpCount(), 2);
    const std::string next = record("record_v600_mammography.txt");
    f.link().arrival().ProcessIncomingExposure(next);
    expectRecordsThenArrival(dataFile("exposures.tmp"), stored, next);
}

// Two records received within one second, each commented (the first twice): each comes back with
// its own latest comment. Notes alone (their records saved since) are no unsaved exposures.
TEST_F(StartUp, recoveredExposuresGetTheCommentsNotedForThemAndNotesAloneOfferNothing) {
    const vb::Date t = vb::DateSerial(2026, 12, 15) + vb::TimeSerial(12, 0, 0);
    const std::string rf = record("record_v600_rf.txt"), mas = record("record_v600_mas.txt");
    // The keys are of the kept texts, as the window names its exposures.
    auto key = [](const std::string& r) {
        ProgramContext ctx;
        clsData log(ctx);
        log.ParseData(r);
        return storedRecordKey(log.Exposure(1)->ExposureData());
    };
    const std::string notes = storedCommentEntry("first", t, key(rf)) +
                              storedCommentEntry("mAs", t, key(mas)) +
                              storedCommentEntry("first, again", t, key(rf));
    TempDir::write(dataFile("exposures.tmp"), storedRecordEntry(rf, t) + storedRecordEntry(mas, t) + notes);
    prompt.script({MsgResult::Yes});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(1));
    const clsData& log = *f.session().gData;
    ASSERT_EQ(log.ExpCount(), 2);
    EXPECT_EQ(log.Exposure(1)->ExpComment, "first, again");
    EXPECT_EQ(log.Exposure(2)->ExpComment, "mAs");

    TempDir::write(dataFile("exposures.tmp"), notes);
    prompt.calls.clear();
    frmMain& g = start();
    // The moment of the offer has passed, and the recovery it began has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g.timeTempLoad.isActive() && g.commands().idle(); }, 30000));
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
}

// Records the log has not taken in exist only in the store: closing before the offer, or while
// the recovery loads, leaves the store for the next start.
TEST_F(StartUp, closingBeforeTheOfferKeepsTheStoreForTheNextStart) {
    const std::string stored = twoRecords();
    TempDir::write(dataFile("exposures.tmp"), stored);
    setLastFile(programDir.file("gone.xml"));
    frmMain& f = start();
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.timeTempLoad.isActive()) << "a closed window offers nothing";
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(storedTexts(TempDir::read(dataFile("exposures.tmp"))), storedTexts(stored));
    EXPECT_EQ(lastFile(), programDir.file("gone.xml"));

    prompt.script({MsgResult::Yes});
    start();
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(w->session().gData->ExpCount(), 2);
}

TEST_F(StartUp, closingWhileTheRecoveryLoadsWaitsForItAndKeepsTheStore) {
    const std::string logPath = makeLog("last.xml");
    const std::string stored = twoRecords();
    TempDir::write(dataFile("exposures.tmp"), stored);
    setLastFile(logPath);
    bool closedEarly = true;
    prompt.onMessage = [&](const PromptCall& c) {
        // Closed from the event loop that reading the file runs.
        if (c.text.rfind("Append", 0) == 0) QTimer::singleShot(0, w.get(), [&] { closedEarly = w->close(); });
    };
    prompt.script({MsgResult::Yes, MsgResult::Yes, MsgResult::Cancel});
    start();
    ASSERT_TRUE(waitForPrompts(3)) << "the offer, the append question, then closing's question";
    EXPECT_FALSE(closedEarly);
    EXPECT_EQ(prompt.calls[2].text, MainSession::SaveQuestion);
    EXPECT_EQ(w->session().gData->ExpCount(), 3) << "asked about the log with every record in it";
    EXPECT_EQ(storedTexts(TempDir::read(dataFile("exposures.tmp"))), storedTexts(stored));
}

TEST_F(StartUp, recoveryNoDeletesTheStore) {
    TempDir::write(dataFile("exposures.tmp"), twoRecords());
    setLastFile("/somewhere/log.xml");
    prompt.script({MsgResult::No});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(f.session().gData->ExpCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_EQ(lastFile(), "");
    EXPECT_EQ(f.session().tempFile->Size(), 0);
}

TEST_F(StartUp, recoveryAppendsToTheLastUsedFileWhenAsked) {
    const std::string logPath = makeLog("last.xml");
    TempDir::write(dataFile("exposures.tmp"), twoRecords());
    setLastFile(logPath);
    prompt.script({MsgResult::Yes, MsgResult::Yes});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(2));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[1].text, "Append the unsaved exposures to the last used file?\r\n\r\n" + logPath);
    EXPECT_EQ(prompt.calls[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompt.calls[1].icon, MsgIcon::Exclamation);
    const clsData& log = *f.session().gData;
    EXPECT_EQ(log.FileName(), logPath);
    EXPECT_EQ(log.ExpCount(), 3);
    EXPECT_TRUE(log.DataChanged());
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(" *")));
}

// The recovery's append to the last used file when that file cannot be read whole (a CSV export,
// a damaged log): the records are recovered, but the file is not the log's, so nothing writes to
// it; a save asks for a name.
TEST_F(StartUp, appendingToAFileReadOnlyInPartNeverWritesThatFile) {
    ProgramContext ctx;
    ScriptedPrompt quiet;
    ctx.prompt = &quiet;
    clsData three(ctx);
    for (int i = 0; i < 3; ++i)
        three.ParseData(record("record_v450_rf.txt"));
    three.FileName(programDir.file("three.xml"));
    ASSERT_TRUE(three.SaveDataToFile());
    const std::string xml = TempDir::read(programDir.file("three.xml"));
    struct Case {
        std::string name, bytes;
        int32_t read;
    };
    const std::vector<Case> cases = {
        {"last.csv", three.AsCSV(), 0},
        {"cut.xml", xml.substr(0, xml.rfind("<TavoExposure ") + 300), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = programDir.file(c.name);
        TempDir::write(path, c.bytes);
        TempDir::write(dataFile("exposures.tmp"), twoRecords());
        setLastFile(path);
        prompt.calls.clear();
        prompt.script({MsgResult::Yes, MsgResult::Yes});
        frmMain& f = start();
        ASSERT_TRUE(waitForPrompts(4)) << "offer, append, the log's message, what was read";
        const clsData& log = *f.session().gData;
        EXPECT_EQ(log.ExpCount(), c.read + 2);
        EXPECT_EQ(log.FileName(), "");
        EXPECT_TRUE(log.DataChanged());
        prompt.scriptFiles({std::nullopt});
        EXPECT_FALSE(f.session().mnuFileSave_Click());
        EXPECT_EQ(prompt.fileDialogs.back().title, "Save As");
        prompt.script({MsgResult::No});
        EXPECT_TRUE(f.close());
        EXPECT_EQ(TempDir::read(path), c.bytes) << "byte for byte";
    }
}

TEST_F(StartUp, recoveryWithoutAppendAddsToTheNewLog) {
    const std::string logPath = makeLog("last.xml");
    TempDir::write(dataFile("exposures.tmp"), twoRecords());
    setLastFile(logPath);
    prompt.script({MsgResult::Yes, MsgResult::No});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(2));
    EXPECT_EQ(f.session().gData->FileName(), "");
    EXPECT_EQ(f.session().gData->ExpCount(), 2);
}

TEST_F(StartUp, aLastFileThatIsGoneAsksNoAppendQuestion) {
    TempDir::write(dataFile("exposures.tmp"), twoRecords());
    setLastFile(programDir.file("deleted.xml"));
    prompt.script({MsgResult::Yes});
    frmMain& f = start();
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(f.session().gData->ExpCount(), 2);
}

// The record is answered as always; the user learns at once, from outside the receive poll, that
// the recovery file does not protect it.
// (A folder at its name is told at start-up too.)
TEST_F(StartUp, anUnwritableRecoveryFileIsReportedAfterTheRecordWasTakenIn) {
    std::filesystem::create_directory(dataFile("exposures.tmp"));
    frmMain& f = start();
    EXPECT_TRUE(f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt")));
    EXPECT_EQ(f.session().gData->ExpCount(), 1);
    EXPECT_TRUE(prompt.calls.empty()) << "not from inside the poll's tick";
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.calls.size() >= 2; }, 5000));
    ASSERT_EQ(prompt.calls.size(), 2u);
    const std::string folder = dataFile("exposures.tmp") + " is a folder, not a regular file";
    EXPECT_EQ(prompt.calls[0].text.rfind(folder, 0), 0u) << prompt.calls[0].text;
    const std::string& text = prompt.calls[1].text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    EXPECT_NE(text.find("save the log"), std::string::npos) << text;
    EXPECT_EQ(prompt.calls[1].icon, MsgIcon::Exclamation);
}

// The data folder's path is bytes like any file name: a folder named in other letters holds the
// settings, the recovery store and the registry store all the same.
TEST_F(StartUp, aDataFolderNamedInOtherLettersHoldsEverything) {
    const std::string base = appData.file("D\xC3\xA4ten \xD0\x94");
    std::filesystem::create_directories(base);
    EnvVar env("APPDATA", base.c_str());
    const std::string folder = base + "/Ostrana/Mirelon";
    std::filesystem::create_directories(folder);
    TempDir::write(folder + "/mirelon.ini", "[Settings]\r\nCOM=3\r\n");
    const std::string stored = twoRecords();
    TempDir::write(folder + "/exposures.tmp", stored);
    prompt.script({MsgResult::Yes, MsgResult::No}); // recover; at the close, do not save
    frmMain& f = start();
    EXPECT_EQ(f.session().dataFolder, folder);
    EXPECT_EQ(f.session().ctx.COM, 3);
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(f.session().gData->ExpCount(), 2);
    const std::string next = record("record_v600_mammography.txt");
    f.link().arrival().ProcessIncomingExposure(next);
    expectRecordsThenArrival(folder + "/exposures.tmp", stored, next);
    f.session().recentFiles->SavePath(programDir.file("x.xml"));
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(std::filesystem::exists(folder + "/exposures.tmp"));
    EXPECT_NE(TempDir::read(folder + "/mirelon.ini").find("COM=3\r\n"), std::string::npos);
    EXPECT_EQ(platform::RegistryStore(folder + "/registry.ini")
                  .RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile1"),
              programDir.file("x.xml"));
}

// A second program on the same data folder tells the user and ends before it reads or writes
// anything there: the first one's store, settings and registry stay as they are, and the folder is
// free again once the first one has closed.
TEST_F(StartUp, aSecondWindowOnTheDataFolderIsToldAndTouchesNothing) {
    const std::string stored = twoRecords();
    TempDir::write(dataFile("exposures.tmp"), stored);
    setLastFile("/logs/first.xml");
    frmMain& first = start();
    const std::string storedByFirst = TempDir::read(dataFile("exposures.tmp"));
    EXPECT_EQ(storedTexts(storedByFirst), storedTexts(stored));
    ScriptedPrompt secondPrompt;
    MainServices s;
    s.spreadsheet = &noOffice;
    s.prompt = &secondPrompt;
    s.sound = &sound;
    s.programFolder = programDir.path().string();
    s.devices = [this] { return devices; };
    {
        frmMain second(std::move(s));
        EXPECT_TRUE(second.dataFolderInUse());
        ASSERT_EQ(secondPrompt.calls.size(), 1u);
        EXPECT_EQ(secondPrompt.calls[0].text, MainSession::alreadyRunningText(dataFolder()));
        EXPECT_EQ(secondPrompt.calls[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(secondPrompt.calls[0].title, "Mirelon");
        EXPECT_FALSE(second.timeTempLoad.isActive()) << "no offer of the first one's records";
        EXPECT_TRUE(second.close());
    }
    EXPECT_EQ(TempDir::read(dataFile("exposures.tmp")), storedByFirst);
    EXPECT_EQ(lastFile(), "/logs/first.xml");
    EXPECT_FALSE(std::filesystem::exists(dataFile("mirelon.ini"))) << "no settings written";

    // The first one works on: its offer comes, and once it has closed the folder is free.
    prompt.script({MsgResult::Yes, MsgResult::No});
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(first.session().gData->ExpCount(), 2);
    EXPECT_TRUE(first.close());
    EXPECT_FALSE(start().dataFolderInUse());
}

// The other user's files found in a data folder open to everyone, as the user is told of them.
std::string setAsideTold(const std::string& folder, const std::vector<std::string>& names) {
    platform::DataFolder found;
    found.path = folder;
    found.setAsideFolder = folder + "/" + platform::kSetAsideFolder;
    for (const std::string& name : names)
        found.setAside.push_back({name, ForeignLink::kOtherUser});
    return MainSession::setAsideText(found);
}

// A lock file that another user owns is not taken for a running Mirelon: the user is told whose it
// is, by name, and the program runs. In a data folder open to everyone (as /tmp is) his links at the
// locks are set aside before anything is opened, told once naming him: the program then holds
// locks of its own, and the COM numbers are saved.
TEST_F(StartUp, aLockFileOfAnotherUserIsToldByName_andTheProgramRunsAllTheSame) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ASSERT_EQ(::chmod(dataFolder().c_str(), 01777), 0);
    const std::string target = appData.file("his-target"); // missing: a write would make it
    const std::string folderLock = dataFile(platform::FolderLock::FileName);
    const std::string portsLock = dataFile(ports::AssignmentLock::FileName);
    for (const std::string& link : {folderLock, portsLock}) {
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), ForeignLink::kOtherUser, ForeignLink::kOtherUser), 0);
    }
    frmMain& f = start();
    EXPECT_FALSE(f.dataFolderInUse());
    ASSERT_GE(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, setAsideTold(dataFolder(), {"mirelon.lock", "ports.lock"}));
    EXPECT_EQ(prompt.calls[0].icon, MsgIcon::Exclamation);
    f.RefreshPortList();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.commands().idle(); }, 10000));
    EXPECT_EQ(prompt.calls.size(), 1u) << "told once";
    EXPECT_EQ(f.comboboxPorts->count(), 2) << "the ports are listed";
    EXPECT_EQ(platform::FolderLock(dataFolder()).status(), platform::FolderLock::Status::InUse);
    EXPECT_NE(TempDir::read(dataFile(ports::kAssignedFile)).find("COM3=platform-ttyS2"), std::string::npos)
        << "the numbers are saved";
    EXPECT_FALSE(std::filesystem::exists(target)) << "written through his link";
    EXPECT_TRUE(
        std::filesystem::is_symlink(dataFile(std::string(platform::kSetAsideFolder) + "/ports.lock")));

    // His file rather than his link, in the folder that is the user's alone by now.
    w.reset();
    prompt.calls.clear();
    std::filesystem::remove(folderLock);
    TempDir::write(folderLock, "");
    ASSERT_EQ(::chown(folderLock.c_str(), ForeignLink::kOtherUser, ForeignLink::kOtherUser), 0);
    EXPECT_FALSE(start().dataFolderInUse());
    ASSERT_GE(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text,
              MainSession::folderNotLockedText(dataFolder(), folderLock + " belongs to another user (" +
                                                                 platform::userName(ForeignLink::kOtherUser) +
                                                                 ")."));
}

// Another user's links at the files whose writes fail without a word, in a data folder open to
// everyone (as /tmp is), are set aside before anything is read and told once at start-up, naming
// him; nothing is written through them, also at the end.
TEST_F(StartUp, anotherUsersLinksAtTheQuietlyWrittenFilesAreToldAtStartUp) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ASSERT_EQ(::chmod(dataFolder().c_str(), 01777), 0);
    const std::string target = appData.file("his-target");
    TempDir::write(target, "his\n");
    for (const char* name : {"mirelon.ini", "registry.ini", "incomingexposure.tmp"}) {
        const std::string link = dataFile(name);
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), ForeignLink::kOtherUser, ForeignLink::kOtherUser), 0);
    }
    frmMain& f = start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompt.calls.empty(); }, 10000));
    EXPECT_EQ(prompt.calls[0].text,
              setAsideTold(dataFolder(), {"incomingexposure.tmp", "mirelon.ini", "registry.ini"}));
    EXPECT_EQ(f.session().refusedFilesText(), "") << "told once";
    EXPECT_EQ(prompt.calls[0].icon, MsgIcon::Exclamation);
    f.link().arrival().ProcessIncomingExposure(record("record_v600_rf.txt"));
    prompt.script({MsgResult::No});
    ASSERT_TRUE(f.close());
    EXPECT_EQ(TempDir::read(target), "his\n");
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[1].text, MainSession::SaveQuestion);
}

// Private files stay private when the program writes them anew (under umask 022): the settings and
// the registry at the end, the COM numbers when the port list numbers new devices.
TEST_F(StartUp, privateSettingsRegistryAndPortNumbersStayPrivateWhenWrittenAnew) {
    const UmaskFor mask(022);
    TempDir::write(dataFile("mirelon.ini"), "[Settings]\r\nCOM=3\r\n");
    setLastFile("/logs/first.xml");
    TempDir::write(dataFile("ports-assigned.ini"), "[Assigned]\r\nCOM9=usb:unplugged\r\n");
    std::map<std::string, std::string> before;
    for (const char* name : {"mirelon.ini", "registry.ini", "ports-assigned.ini"}) {
        before[name] = TempDir::read(dataFile(name));
        ASSERT_EQ(::chmod(dataFile(name).c_str(), 0600), 0);
    }
    ASSERT_TRUE(start().close());
    for (const auto& [name, text] : before) {
        SCOPED_TRACE(name);
        EXPECT_NE(TempDir::read(dataFile(name)), text) << "written anew";
        EXPECT_EQ(modeOf(dataFile(name)), 0600u);
    }
}

// Closing.

class Closing : public StartUp {
  protected:
    // A window whose log holds a received exposure, as after an arrival.
    frmMain& startWithUnsavedExposure() {
        frmMain& f = start();
        f.session().tempFile->PutStr(record("record_v600_rf.txt"));
        f.session().tempFile->Save();
        f.session().gData->ParseData(record("record_v600_rf.txt"));
        EXPECT_TRUE(f.session().gData->DataChanged());
        return f;
    }
};

TEST_F(Closing, withoutChangesClosesWithoutAskingAndWritesTheSettings) {
    frmMain& f = start();
    f.mnuViewChart->setChecked(false);
    f.session().viewChart = false;
    f.session().ctx.COM = 3;
    f.session().recentFiles->SavePath("/logs/x.xml");
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(
        TempDir::read(dataFile("mirelon.ini")),
        "[Settings]\r\nCOM=3\r\nStartCol=1\r\nStartRow=1\r\nIncludeSerial=False\r\nIncludeExposureNr="
        "False\r\n"
        "IncludeExposureDate=False\r\nIncludeExposureSettings=False\r\nPlaySound=False\r\n"
        "DisplayReferenceKv=True\r\nAutoChartToExcel=False\r\nAMX4p=False\r\nSinglePhaseCorrection=False\r\n"
        "SkinStyle=False\r\nUndoRedoInMirelon=True\r\nUndoRedoInExcel=True\r\n"
        "[Show]\r\nChart=False\r\nLargeValues=True\r\n");
    EXPECT_EQ(registry().RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile1"), "/logs/x.xml");
    EXPECT_EQ(registry().RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile2", "<missing>"), "");
}

TEST_F(Closing, cancelKeepsTheWindowAndEverythingAsItWas) {
    frmMain& f = startWithUnsavedExposure();
    f.show();
    prompt.script({MsgResult::Cancel});
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, "Do you want to save your exposures?");
    EXPECT_EQ(prompt.calls[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(prompt.calls[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dataFile("mirelon.ini")));
    EXPECT_EQ(f.session().gData->ExpCount(), 1);
}

TEST_F(Closing, noClosesAndDeletesTheRecoveryStore) {
    frmMain& f = startWithUnsavedExposure();
    prompt.script({MsgResult::No});
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_TRUE(std::filesystem::exists(dataFile("mirelon.ini")));
}

TEST_F(Closing, yesWithTheSaveDialogCancelledStaysOpenAndKeepsTheStore) {
    frmMain& f = startWithUnsavedExposure();
    prompt.script({MsgResult::Yes});
    prompt.scriptFiles({std::nullopt});
    EXPECT_FALSE(f.close());
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    EXPECT_EQ(prompt.fileDialogs[0].title, "Save As");
    EXPECT_EQ(prompt.fileDialogs[0].filterIndex, 2);
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_TRUE(f.session().gData->DataChanged());
}

TEST_F(Closing, yesWithAFailedSaveStaysOpenAndKeepsTheStore) {
    frmMain& f = startWithUnsavedExposure();
    // A name the log cannot write: no known format.
    prompt.script({MsgResult::Yes, MsgResult::Ok});
    prompt.scriptFiles({programDir.file("log.txt")});
    EXPECT_FALSE(f.close());
    EXPECT_EQ(prompt.texts().back(), "Error unknown file format");
    EXPECT_TRUE(std::filesystem::exists(dataFile("exposures.tmp")));
}

TEST_F(Closing, yesSavesThenClosesAndClearsTheStore) {
    frmMain& f = startWithUnsavedExposure();
    const std::string target = programDir.file("saved.xml");
    prompt.script({MsgResult::Yes});
    prompt.scriptFiles({target});
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(dataFile("exposures.tmp")));
    EXPECT_EQ(registry().RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "RecentFile1"), target);
}

TEST_F(Closing, saveAsAsksBeforeReplacingAFile) {
    frmMain& f = startWithUnsavedExposure();
    const std::string existing = makeLog("old.xml");
    const std::string fresh = programDir.file("new.xml");
    prompt.script({MsgResult::No});
    prompt.scriptFiles({existing, fresh});
    EXPECT_TRUE(f.session().mnuFileSaveAs_Click());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text,
              "The file " + existing + " already exists.\r\n\r\n Do you want to replace the existing file?");
    EXPECT_EQ(f.session().gData->FileName(), fresh);
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

} // namespace
