// The File menu's commands on the exposure log against the scripted prompt service: New, Open,
// the recent files, Save and Save As, the save question they share, the progress bar of a long
// open, and what a failed or partial open leaves behind.
#include "main_window_fixture.h"
#include "modal_helper.h"

#include "app/link_glue.h"
#include "link/status_window.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/qt/box_button.h"
#include "platform/qt/qt_prompt.h"
#include "platform/registry.h"
#include "support/foreign_link.h"
#include "support/log_file.h"
#include "support/stored_texts.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

const char* const kRf = "record_v600_rf.txt";

class LogFiles : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        start();
    }
    MainSession& session() { return w->session(); }
    clsData& log() { return *w->session().gData; }
    std::string file(const std::string& name) const { return programDir.file(name); }
    std::string store() const { return dataFile("exposures.tmp"); }
    bool storeExists() const { return std::filesystem::exists(store()); }

    // A log file of n exposures, as Save writes it; its bytes.
    std::string makeLog(const std::string& path, int n) { return writeLogFile(path, record(kRf), n); }
    // A record arriving from the instrument: secured in the recovery file, logged and shown.
    void receive() {
        w->link().arrival().ProcessIncomingExposure(record(kRf));
        w->Update_Data();
    }
    std::vector<std::string> recent() const { return w->session().recentFiles->paths(); }
    static ino_t inodeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// --- New, Open and a recent file, with unsaved changes and each answer to the save question ---

enum class Command { New, Open, Recent };
enum class Answer { Yes, No, Cancel, YesThenCancelledSave, YesThenFailedSave };

struct Sequence {
    Command command;
    Answer answer;
};

std::string sequenceName(const ::testing::TestParamInfo<Sequence>& info) {
    static const char* const commands[] = {"New", "Open", "Recent"};
    static const char* const answers[] = {"Yes", "No", "Cancel", "YesThenCancelledSave", "YesThenFailedSave"};
    return std::string(commands[static_cast<int>(info.param.command)]) +
           answers[static_cast<int>(info.param.answer)];
}

class UnsavedChanges : public LogFiles, public ::testing::WithParamInterface<Sequence> {};

TEST_P(UnsavedChanges, theCommandGoesOnOnlyAfterNoOrASave) {
    const auto [command, answer] = GetParam();
    const std::string other = file("other.xml");
    makeLog(other, 2);
    session().recentFiles->SavePath(other);
    receive();
    ASSERT_TRUE(log().DataChanged());
    ASSERT_TRUE(storeExists());

    std::vector<std::optional<std::string>> files;
    switch (answer) {
    case Answer::Yes:
        prompt.script({MsgResult::Yes});
        files.push_back(file("saved.xml"));
        break;
    case Answer::No:
        prompt.script({MsgResult::No});
        break;
    case Answer::Cancel:
        prompt.script({MsgResult::Cancel});
        break;
    case Answer::YesThenCancelledSave:
        prompt.script({MsgResult::Yes});
        files.push_back(std::nullopt);
        break;
    case Answer::YesThenFailedSave:
        prompt.script({MsgResult::Yes, MsgResult::Ok});
        files.push_back(file("saved.txt")); // no file format the log knows
        break;
    }
    if (command == Command::Open) files.push_back(other);
    for (const auto& f : files)
        prompt.scriptFiles({f});

    switch (command) {
    case Command::New:
        w->mnuFileNew->trigger();
        break;
    case Command::Open:
        w->mnuFileOpen->trigger();
        break;
    case Command::Recent:
        w->mnuFileRecent[1]->trigger();
        break;
    }
    ASSERT_TRUE(commandsDone());

    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls[0].text, "Do you want to save your exposures?");
    EXPECT_EQ(prompt.calls[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(prompt.calls[0].icon, MsgIcon::Exclamation);
    const bool goesOn = answer == Answer::Yes || answer == Answer::No;
    if (goesOn) {
        EXPECT_EQ(log().ExpCount(), command == Command::New ? 0 : 2);
        EXPECT_EQ(log().FileName(), command == Command::New ? "" : other);
        EXPECT_FALSE(log().DataChanged());
        EXPECT_FALSE(storeExists()) << "the store goes with the log it protected";
    } else {
        EXPECT_EQ(log().ExpCount(), 1) << "the log is neither emptied nor replaced";
        EXPECT_TRUE(log().DataChanged());
        EXPECT_TRUE(storeExists());
        EXPECT_EQ(w->DataGrid->rowCount(), 3) << "the display still shows it";
    }
    if (answer == Answer::Yes) {
        auto saved = std::make_unique<clsData>(session().ctx);
        saved->FileName(file("saved.xml"));
        EXPECT_EQ(saved->LoadDataFromFile(), 1);
    }
    // The open dialog only after the question was settled.
    const size_t openDialogs = std::count_if(prompt.fileDialogs.begin(), prompt.fileDialogs.end(),
                                             [](const auto& d) { return d.title == "Open"; });
    EXPECT_EQ(openDialogs, command == Command::Open && goesOn ? 1u : 0u);
    EXPECT_FALSE(session().busy());
}

std::vector<Sequence> allSequences() {
    std::vector<Sequence> out;
    for (Command c : {Command::New, Command::Open, Command::Recent})
        for (Answer a : {Answer::Yes, Answer::No, Answer::Cancel, Answer::YesThenCancelledSave,
                         Answer::YesThenFailedSave})
            out.push_back({c, a});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Commands, UnsavedChanges, ::testing::ValuesIn(allSequences()), sequenceName);

// --- New ---

TEST_F(LogFiles, newEmptiesTheDisplayAndStartsAFreshLog) {
    receive();
    receive();
    log().SetComment(2, "tube 2");
    w->Update_Data();
    ASSERT_EQ(w->txtComment->text(), QStringLiteral("tube 2"));
    log().DataChanged(false); // saved meanwhile: no question
    session().ChartDataColumn = 7;
    session().ctx.UndoRedoInExcel = false;
    TavoChart& chart = *w->VectorDataChart;
    ASSERT_NE(chart.CurrentExposure(), nullptr);
    w->sbPanels[0]->setText(QStringLiteral("Started waiting for data"));
    frmStatus& status = w->link().status().window();
    status.LastExpCount = 99;
    w->mnuFileNew->trigger();

    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(log().ExpCount(), 0);
    EXPECT_FALSE(log().UndoRedoExcel);
    EXPECT_TRUE(log().UndoRedoMirelon);
    EXPECT_EQ(session().ChartDataColumn, 1);
    EXPECT_EQ(status.LastExpCount, 0) << "the open status window was reset";
    EXPECT_EQ(chart.CurrentExposure(), nullptr) << "the chart was cleared";
    EXPECT_EQ(w->DataGrid->rowCount(), 0);
    EXPECT_EQ(w->DataGrid->columnCount(), 0);
    EXPECT_EQ(w->PictureGrid->TileCount(), 0);
    for (QLabel* p : w->sbPanels)
        EXPECT_TRUE(p->text().isEmpty());
    EXPECT_TRUE(w->txtExposure->text().isEmpty());
    EXPECT_TRUE(w->txtTavoSettings->text().isEmpty());
    EXPECT_EQ(w->txtComment->text(), QStringLiteral("Comment"));
    EXPECT_TRUE(w->imgBack[0]->isHidden() && w->imgForward[0]->isHidden());
    EXPECT_FALSE(w->imgBack[1]->isHidden() || w->imgForward[1]->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirelon"));
    EXPECT_FALSE(storeExists());
    EXPECT_EQ(platform::RegistryStore(dataFile("registry.ini"))
                  .RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "LastFile", "<missing>"),
              "");
}

// --- Save and Save As ---

TEST_F(LogFiles, saveOfAnEmptyLogOnlySaysThereIsNothingToSave) {
    EXPECT_FALSE(session().mnuFileSave_Click());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"No exposures to save."});
    EXPECT_EQ(prompt.calls[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(prompt.fileDialogs.empty());
}

TEST_F(LogFiles, saveWithoutANameAsksForOneThenSavesThereSilently) {
    receive();
    const std::string target = file("first.xml");
    prompt.scriptFiles({target});
    w->mnuFileSave->trigger();
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    const auto& d = prompt.fileDialogs[0];
    EXPECT_EQ(d.title, "Save As");
    EXPECT_EQ(d.filter, "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml|CSV (Comma delimited) "
                        "(*.csv)|*.csv");
    EXPECT_EQ(d.filterIndex, 2);
    EXPECT_EQ(d.fileName, "");
    EXPECT_EQ(log().FileName(), target);
    EXPECT_FALSE(log().DataChanged());
    EXPECT_FALSE(storeExists());
    EXPECT_EQ(recent(), std::vector<std::string>{target});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirelon - ") + platform::pathToQt(target));

    receive();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
    w->mnuFileSave->trigger();
    EXPECT_EQ(prompt.fileDialogs.size(), 1u) << "a named log saves without a dialog";
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(target);
    EXPECT_EQ(back->LoadDataFromFile(), 2);
}

TEST_F(LogFiles, replaceQuestionNoShowsTheDialogAgainYesReplaces) {
    const std::string existing = file("existing.xml");
    makeLog(existing, 3);
    receive();
    prompt.script({MsgResult::No, MsgResult::Yes});
    prompt.scriptFiles({existing, existing});
    EXPECT_TRUE(session().mnuFileSaveAs_Click());
    const std::string question =
        "The file " + existing + " already exists.\r\n\r\n Do you want to replace the existing file?";
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{question, question}));
    EXPECT_EQ(prompt.calls[0].buttons, MsgButtons::YesNo);
    ASSERT_EQ(prompt.fileDialogs.size(), 2u);
    EXPECT_EQ(prompt.fileDialogs[1].filter, prompt.fileDialogs[0].filter);
    EXPECT_EQ(prompt.fileDialogs[1].filterIndex, 2);
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(existing);
    EXPECT_EQ(back->LoadDataFromFile(), 1) << "replaced by the log";
}

// Save As a name that another user planted as a link in a folder open to everyone (as /tmp), every
// question answered Yes: nothing is written, the store stays, and the message names the link and
// where it points; for the log and its CSV export alike. Our own link in our own folder still saves
// into its file, which the replace question names, and stays a link.
TEST_F(LogFiles, saveAsThroughLinks_anotherUsersWritesNothing_oursSavesIntoItsFile) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    receive();
    for (const std::string name : {"log1.xml", "log1.csv"}) {
        SCOPED_TRACE(name);
        const std::string planted = f.plant(name);
        prompt.calls.clear();
        prompt.script({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
        prompt.scriptFiles({planted});
        EXPECT_FALSE(session().mnuFileSaveAs_Click());
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].text.rfind(
                      "Error saving file " + planted + "\r\n" + planted + " is a link to " + f.secret(), 0),
                  0u)
            << prompt.calls[0].text;
        f.expectUntouched(planted);
        EXPECT_TRUE(storeExists());
        EXPECT_TRUE(log().DataChanged());
    }
    f.expectSharedHolds(2);

    const std::string mine = f.ownLink("mine.xml");
    prompt.calls.clear();
    prompt.script({MsgResult::Yes});
    prompt.scriptFiles({mine});
    EXPECT_TRUE(session().mnuFileSaveAs_Click());
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"The file " + f.ownTarget() + " already exists (" + mine +
                                       " is a link to it).\r\n\r\n Do you want to replace the "
                                       "existing file?"});
    EXPECT_TRUE(std::filesystem::is_symlink(mine));
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(f.ownTarget());
    EXPECT_EQ(back->LoadDataFromFile(), 1);
}

// Names the log cannot save under: the caption shows the name, nothing is written, the store
// stays (it is the only copy) and the recent list stays as it was.
TEST_F(LogFiles, saveAsUnderANameWithoutAKnownFormatKeepsTheStore) {
    receive();
    for (const std::string name : {"log", "LOG.XML"}) {
        SCOPED_TRACE(name);
        prompt.calls.clear();
        prompt.scriptFiles({file(name)});
        EXPECT_FALSE(session().mnuFileSaveAs_Click());
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Error unknown file format"});
        EXPECT_EQ(w->windowTitle(),
                  QStringLiteral("Mirelon - ") + platform::pathToQt(file(name)) + QStringLiteral(" *"));
        EXPECT_FALSE(std::filesystem::exists(file(name)));
        EXPECT_TRUE(storeExists());
        EXPECT_TRUE(recent().empty());
    }
}

// A CSV file holds values only (no raw records, no waveforms): saving one is an export. The log
// stays as it was: its own file for Save, unsaved, in the store, asked about at the close.
TEST_F(LogFiles, saveAsCsvExportsAndLeavesTheLogAsItWas) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "log with a file" : "log never saved");
        const std::string logFile = file(named ? "named.xml" : "");
        const std::string csv = file(named ? "rows-named.csv" : "rows.csv");
        w->mnuFileNew->trigger();
        receive();
        if (named) {
            prompt.scriptFiles({logFile});
            ASSERT_TRUE(session().mnuFileSaveAs_Click());
            receive();
        }
        const QString title = w->windowTitle();
        const std::vector<std::string> listed = recent();
        prompt.scriptFiles({csv});
        EXPECT_FALSE(session().mnuFileSaveAs_Click()) << "the log itself was not saved";
        EXPECT_EQ(TempDir::read(csv), log().AsCSV());
        EXPECT_EQ(log().FileName(), named ? logFile : "");
        EXPECT_TRUE(log().DataChanged());
        EXPECT_EQ(w->windowTitle(), title);
        EXPECT_TRUE(storeExists());
        EXPECT_EQ(recent(), listed);

        // Save goes to the log's own file, or asks for one; never to the CSV file.
        prompt.fileDialogs.clear();
        if (!named) prompt.scriptFiles({file("first.xml")});
        EXPECT_TRUE(session().mnuFileSave_Click());
        EXPECT_EQ(prompt.fileDialogs.size(), named ? 0u : 1u);
        EXPECT_EQ(log().FileName(), named ? logFile : file("first.xml"));
        EXPECT_EQ(TempDir::read(csv), log().AsCSV()) << "the export is left alone";
        EXPECT_FALSE(log().DataChanged());
        EXPECT_FALSE(storeExists());
    }
}

// Yes to the close question with a CSV name: the rows are exported, but the log is not saved, so
// the window does not just stay open without a word: the user is told and asked again.
TEST_F(LogFiles, aCsvChosenAtTheCloseQuestionIsToldAndTheQuestionComesAgain) {
    receive();
    const std::string csv = file("rows.csv"), logFile = file("kept.xml");
    prompt.scriptFiles({csv});
    prompt.script({MsgResult::Yes, MsgResult::Ok, MsgResult::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(TempDir::read(csv), log().AsCSV());
    const std::vector<std::string> asked = prompt.texts();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], MainSession::SaveQuestion);
    EXPECT_NE(asked[1].find(csv), std::string::npos) << asked[1];
    EXPECT_NE(asked[1].find("not saved"), std::string::npos) << asked[1];
    EXPECT_EQ(asked[2], MainSession::SaveQuestion);
    EXPECT_TRUE(log().DataChanged());
    EXPECT_TRUE(storeExists());

    // Asked again, Yes with a log file name saves and closes.
    prompt.calls.clear();
    prompt.scriptFiles({file("rows-again.csv"), logFile});
    prompt.script({MsgResult::Yes, MsgResult::Ok, MsgResult::Yes});
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompt.calls.size(), 3u);
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(logFile);
    EXPECT_EQ(back->LoadDataFromFile(), 1);
}

// Open starts at the name last chosen in Open or Save As; Save As offers no name, in that name's
// folder. Before any choice they start in the folder of the newest recent file, if there is one.
TEST_F(LogFiles, openAndSaveAsDialogsStartAtTheNameLastChosen) {
    std::filesystem::create_directory(file("logs"));
    const std::string a = file("logs/a.xml");
    makeLog(a, 1);
    prompt.scriptFiles({a, std::nullopt});
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(commandsDone());
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(commandsDone());
    ASSERT_EQ(prompt.fileDialogs.size(), 2u);
    EXPECT_EQ(prompt.fileDialogs[0].title, "Open");
    EXPECT_EQ(prompt.fileDialogs[0].filter, "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml");
    EXPECT_EQ(prompt.fileDialogs[0].filterIndex, 2);
    EXPECT_EQ(prompt.fileDialogs[0].fileName, "");
    EXPECT_EQ(prompt.fileDialogs[0].folder, "") << "nothing known yet: the home folder";
    EXPECT_EQ(prompt.fileDialogs[1].fileName, a);
    EXPECT_EQ(log().FileName(), a) << "cancelling changed nothing";
    EXPECT_FALSE(session().busy());

    receive();
    prompt.scriptFiles({std::nullopt});
    EXPECT_FALSE(session().mnuFileSaveAs_Click());
    ASSERT_EQ(prompt.fileDialogs.size(), 3u);
    EXPECT_EQ(prompt.fileDialogs[2].title, "Save As");
    EXPECT_EQ(prompt.fileDialogs[2].fileName, "");
    EXPECT_EQ(prompt.fileDialogs[2].folder, file("logs"));

    // The next start knows the folder from the recent files.
    prompt.script({MsgResult::No});
    ASSERT_TRUE(w->close());
    start();
    prompt.fileDialogs.clear();
    prompt.scriptFiles({std::nullopt});
    w->mnuFileOpen->trigger();
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    EXPECT_EQ(prompt.fileDialogs[0].fileName, "");
    EXPECT_EQ(prompt.fileDialogs[0].folder, file("logs"));
}

// --- Open ---

TEST_F(LogFiles, openReadsTheWholeFileAndListsIt) {
    const std::string path = file("five.xml");
    makeLog(path, 5);
    session().recentFiles->SavePath(file("older.xml"));
    session().ChartDataColumn = 7;
    frmStatus& status = w->link().status().window();
    status.LastExpCount = 99;
    prompt.scriptFiles({path});
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(commandsDone());
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(session().ChartDataColumn, 1);
    EXPECT_EQ(status.LastExpCount, 5) << "the open status window was reset";
    EXPECT_EQ(log().ExpCount(), 5);
    EXPECT_EQ(log().ExpSelected(), 5);
    EXPECT_EQ(log().FileName(), path);
    EXPECT_EQ(w->txtExposure->text(), QStringLiteral("5 of 5"));
    // Laid out again: the grid's columns are sized to its texts.
    const ValueGridView& grid = *w->DataGrid;
    EXPECT_EQ(grid.columnWidth(1), grid.columnWidth(2));
    EXPECT_NEAR(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), grid.width() - 6, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirelon - ") + platform::pathToQt(path));
    EXPECT_EQ(recent(), (std::vector<std::string>{path, file("older.xml")}));
}

// The file of a failed or partial open is never the log's: saving asks for a name.
TEST_F(LogFiles, aFileReadOnlyInPartIsNotTheLogsFile) {
    const std::string good = makeLog(file("whole.xml"), 3);
    struct Case {
        std::string name, bytes, countText;
        int32_t read;
        size_t messages = 2; // the log's own message, then how much was read
    };
    const size_t second = good.find("<TavoExposure ", good.find("<TavoExposure ") + 1);
    std::string countedMore = good;
    countedMore.replace(countedMore.find("ExposureCount=\"3\""), 17, "ExposureCount=\"4\"");
    const std::vector<Case> cases = {
        {"damaged.xml", good.substr(0, good.rfind("<TavoExposure ") + 300), "Only 2 exposures", 2},
        {"rows.csv", "kV;Dose\r\n80.5;1.2\r\n", "No exposure", 0},
        {"folder.xml", "", "No exposure", 0},
        {"hidden.xml", good.substr(0, second) + "<TavoExposure\t" + good.substr(second + 14),
         "Only 2 exposures", 2, 1},
        {"counted.xml", countedMore, "Only 3 exposures", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        if (c.name == "folder.xml")
            std::filesystem::create_directory(path);
        else
            TempDir::write(path, c.bytes);
        prompt.calls.clear();
        prompt.scriptFiles({path});
        w->mnuFileOpen->trigger();
        ASSERT_TRUE(commandsDone());
        EXPECT_EQ(log().ExpCount(), c.read);
        EXPECT_EQ(log().FileName(), "");
        ASSERT_EQ(prompt.calls.size(), c.messages);
        EXPECT_EQ(prompt.calls.back().text.rfind(c.countText, 0), 0u) << prompt.calls.back().text;
        EXPECT_NE(prompt.calls.back().text.find(path), std::string::npos);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirelon"));
        EXPECT_TRUE(recent().empty());
        if (c.read > 0) {
            // Save asks for a name instead of writing the file with less.
            prompt.scriptFiles({std::nullopt});
            log().DataChanged(true);
            EXPECT_FALSE(session().mnuFileSave_Click());
            EXPECT_EQ(prompt.fileDialogs.back().title, "Save As");
            log().DataChanged(false);
        }
        if (c.name != "folder.xml") {
            EXPECT_EQ(TempDir::read(path), c.bytes);
        }
    }
}

// The bar shows only for two exposures or more, from 1 to the count, and goes afterwards.
TEST_F(LogFiles, progressBarOnlyAboveOneExposure) {
    struct BarWatch : QObject {
        int shown = 0;
        std::vector<int> values;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++shown;
            return false;
        }
    };
    w->show();
    for (int n : {1, 2, 4}) {
        SCOPED_TRACE(n);
        const std::string path = file("p" + std::to_string(n) + ".xml");
        makeLog(path, n);
        BarWatch watch;
        w->pbStatusBarProgress->installEventFilter(&watch);
        const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged,
                                           [&](int v) { watch.values.push_back(v); });
        prompt.scriptFiles({path});
        w->mnuFileOpen->trigger();
        ASSERT_TRUE(commandsDone());
        QObject::disconnect(conn);
        w->pbStatusBarProgress->removeEventFilter(&watch);
        EXPECT_EQ(log().ExpCount(), n);
        EXPECT_TRUE(w->pbStatusBarProgress->isHidden());
        if (n == 1) {
            EXPECT_EQ(watch.shown, 0);
        } else {
            EXPECT_EQ(watch.shown, 1);
            EXPECT_EQ(w->pbStatusBarProgress->minimum(), 1);
            EXPECT_EQ(w->pbStatusBarProgress->maximum(), n);
            ASSERT_FALSE(watch.values.empty());
            EXPECT_EQ(watch.values.front(), 1);
            EXPECT_EQ(watch.values.back(), n);
        }
    }
}

// Counting the elements of a large file shows the bar (in percent of the file) before reading
// does; a file refused at its first element hides it again.
TEST_F(LogFiles, aLongCountShowsTheProgressBar) {
    const std::string good = makeLog(file("good.xml"), 1);
    std::string text = good.substr(0, good.find("<TavoExposure "));
    while (text.size() < 3 * 1024 * 1024)
        text += "<TavoExposure ";
    const std::string path = file("starts.xml");
    TempDir::write(path, text);
    w->show();
    std::vector<int> countValues;
    const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (w->pbStatusBarProgress->maximum() == 100 && w->pbStatusBarProgress->isVisible())
            countValues.push_back(v);
    });
    prompt.scriptFiles({path});
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(commandsDone());
    QObject::disconnect(conn);
    ASSERT_GE(countValues.size(), 2u);
    EXPECT_EQ(countValues.back(), 100);
    EXPECT_TRUE(w->pbStatusBarProgress->isHidden());
    EXPECT_EQ(log().ExpCount(), 0);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_NE(prompt.calls[0].text.find("is damaged"), std::string::npos);
    EXPECT_EQ(prompt.calls[1].text.rfind("No exposure", 0), 0u);
}

// A long open gives the event loop its turns, and the user acts in them: an exposure added and
// the window closed while the log is still being read. Both wait for the whole log, so Yes never
// writes the part read so far over the file being opened.
TEST_F(LogFiles, closingWhileALogOpensAsksOnlyOnceTheWholeLogIsRead) {
    const std::string path = file("long.xml");
    makeLog(path, 20);
    TempDir::write(programDir.file("TestExposure.txt"), record("record_v600_mammography.txt"));
    bool closedEarly = true;
    const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (v != 5) return;
        // Handled by the event loop between the open's slices, as a click would be.
        QTimer::singleShot(0, w.get(), [&] {
            w->mnuTestExposure->trigger();
            closedEarly = w->close();
        });
    });
    // Each slice of the open reads one exposure here: the user's actions come between them.
    session().readSlice = std::chrono::milliseconds(0);
    prompt.script({MsgResult::Yes});
    prompt.scriptFiles({path});
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.calls.empty(); }, 30000))
        << "the close comes after the open";
    QObject::disconnect(conn);
    EXPECT_FALSE(closedEarly);
    EXPECT_EQ(log().ExpCount(), 21) << "the test exposure after the open, and the close after both";
    EXPECT_EQ(log().Exposure(21)->ExpSensor, sensor::Mammography);
    EXPECT_EQ(prompt.calls[0].text, MainSession::SaveQuestion);
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(path);
    EXPECT_EQ(back->LoadDataFromFile(), 21) << "the whole log was saved, nothing of the file lost";
}

// The store is emptied for the log being replaced, never of what joins the new log once it is
// read (the test exposure here, asked for during the open, which waits for it).
TEST_F(LogFiles, anExposureAddedWhileALogOpensStaysInTheStore) {
    const std::string path = file("long.xml");
    makeLog(path, 20);
    const std::string rec = record(kRf);
    TempDir::write(programDir.file("TestExposure.txt"), rec);
    receive(); // the old log's record, declined below
    for (const bool recent : {false, true}) {
        SCOPED_TRACE(recent ? "recent file" : "Open");
        const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
            if (v == 5) QTimer::singleShot(0, w.get(), [&] { w->mnuTestExposure->trigger(); });
        });
        prompt.script({MsgResult::No});
        if (recent) {
            w->mnuFileRecent[1]->trigger();
        } else {
            prompt.scriptFiles({path});
            w->mnuFileOpen->trigger();
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return log().ExpCount() == 21; }, 30000));
        ASSERT_TRUE(commandsDone());
        QObject::disconnect(conn);
        EXPECT_EQ(storedTexts(TempDir::read(store())), std::vector<std::string>{rec})
            << "only the exposure the new log holds";
        EXPECT_EQ(platform::RegistryStore(dataFile("registry.ini"))
                      .RegGetString(HKEY_LOCAL_MACHINE, kRegPath, "LastFile", "<missing>"),
                  path);
    }
}

// Nothing runs inside a long open: a command asked for meanwhile waits until the log is read
// and then acts on it (the test exposure after the file's exposures, a dialog on the new log),
// or is refused when it aimed at what the open replaces (Remove, Undo, Redo).
TEST_F(LogFiles, commandsAskedForWhileALogOpensWaitForItOrAreRefused) {
    const std::string path = file("long.xml");
    makeLog(path, 20);
    TempDir::write(programDir.file("TestExposure.txt"), record("record_v600_mammography.txt"));
    struct Case {
        const char* name;
        QAction* frmMain::*item;
        int32_t countAfter; // -1: a dialog comes up once the open is over
    };
    const Case cases[] = {
        {"Test Exposure", &frmMain::mnuTestExposure, 21}, {"Remove", &frmMain::mnuExposureRemove, 20},
        {"Undo", &frmMain::mnuExposureUndo, 20},          {"Redo", &frmMain::mnuExposureRedo, 20},
        {"Settings", &frmMain::mnuFileSettings, -1},      {"FDD Compensation", &frmMain::mnuMeasureFDD, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t shownAt = -1; // the log's size when the dialog came up
        int32_t begunAt = -1; // the log's size when the command given during the open began
        if (c.countAfter < 0) whenModal([&](QWidget*) { shownAt = log().ExpCount(); }, 30000);
        w->commands().started = [&](const std::string& key) {
            if (key != "open") begunAt = log().ExpCount();
        };
        const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
            if (v == 5) (w.get()->*c.item)->trigger();
        });
        prompt.scriptFiles({path});
        w->mnuFileOpen->trigger();
        ASSERT_TRUE(commandsDone());
        QObject::disconnect(conn);
        w->commands().started = nullptr;
        // (Remove finds no exposure on screen during the open: it is not even given.)
        EXPECT_TRUE(begunAt == -1 || begunAt == 20) << "nothing began inside the open: " << begunAt;
        if (c.countAfter < 0) {
            EXPECT_EQ(shownAt, 20) << "the dialog came up on the whole log";
        } else {
            EXPECT_EQ(log().ExpCount(), c.countAfter) << (c.countAfter == 20 ? "refused" : "");
            if (c.countAfter != 20) {
                EXPECT_EQ(log().Exposure(21)->ExpSensor, sensor::Mammography) << "after the file's exposures";
            }
        }
        EXPECT_EQ(log().FileName(), path);
    }

    // The spreadsheet panel's buttons wait as well: New Book clicked during the open.
    size_t booksDuring = 99;
    const auto conn = QObject::connect(w->pbStatusBarProgress, &QProgressBar::valueChanged, [&](int v) {
        if (v == 5) QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
        if (v == 10) booksDuring = noOffice.books.size();
    });
    prompt.scriptFiles({path});
    w->mnuFileOpen->trigger();
    ASSERT_TRUE(commandsDone());
    QObject::disconnect(conn);
    EXPECT_EQ(booksDuring, 0u);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w->combBooks->currentText() == QStringLiteral("Untitled 1"); }, 30000));
    EXPECT_EQ(noOffice.books.size(), 1u);
}

// --- recent files ---

TEST_F(LogFiles, recentItemOpensItsFileAndLeavesTheListAlone) {
    const std::string a = file("a.xml"), b = file("b.xml");
    makeLog(a, 1);
    makeLog(b, 2);
    session().recentFiles->SavePath(a);
    session().recentFiles->SavePath(file("gone.xml"));
    session().recentFiles->SavePath(b);
    w->mnuFileRecent[3]->trigger(); // a.xml, the oldest
    ASSERT_TRUE(commandsDone());
    EXPECT_EQ(log().FileName(), a);
    EXPECT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(recent(), (std::vector<std::string>{b, file("gone.xml"), a})) << "not reordered";

    w->mnuFileRecent[2]->trigger(); // its file is gone
    ASSERT_TRUE(commandsDone());
    EXPECT_EQ(log().FileName(), a);
    EXPECT_EQ(recent().size(), 3u) << "it stays in the list";
    EXPECT_TRUE(prompt.calls.empty());
}

// --- an open ended by an exception ---

// The display made to fail once: after the file was read (Update_Data), or while it is read (the
// progress bar's value from the second exposure on).
struct FailingDisplay {
    FailingDisplay(MainSession& s, bool whileReading)
        : s_(s), update_(s.Update_Data), progress_(s.ProgressValue) {
        if (whileReading)
            s.ProgressValue = [this](int32_t v) {
                if (v >= 2 && !std::exchange(failed, true)) throw std::runtime_error("the display failed");
                if (progress_) progress_(v);
            };
        else
            s.Update_Data = [this] {
                if (!std::exchange(failed, true)) throw std::runtime_error("the display failed");
                if (update_) update_();
            };
    }
    ~FailingDisplay() {
        s_.Update_Data = update_;
        s_.ProgressValue = progress_;
    }
    bool failed = false;

  private:
    MainSession& s_;
    std::function<void()> update_;
    std::function<void(int32_t)> progress_;
};

// However an open ends, the log it read is the one shown, and Save and Save As write it: a log
// read whole to its file, one read in part to the name asked for. The failure is told by the item
// pressed.
TEST_F(LogFiles, anOpenEndedByAnExceptionLeavesTheLogItReadToSaveAndSaveAs) {
    struct Case {
        const char* name;
        bool recent, whileReading;
    };
    for (const Case& c :
         {Case{"Open, the display failing", false, false}, Case{"Open, failing while read", false, true},
          Case{"recent file, the display failing", true, false},
          Case{"recent file, failing while read", true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = file("four.xml");
        const std::string bytes = makeLog(path, 4);
        prompt.calls.clear();
        {
            FailingDisplay failing(session(), c.whileReading);
            if (c.recent) {
                session().recentFiles->SavePath(path);
                w->mnuFileRecent[1]->trigger();
            } else {
                prompt.scriptFiles({path});
                w->mnuFileOpen->trigger();
            }
            ASSERT_TRUE(commandsDone());
            ASSERT_TRUE(failing.failed);
        }
        const std::string told =
            c.recent ? "Mirelon could not open the recent file \"" + path + "\": the display failed"
                     : "Mirelon could not complete \"Open...\": the display failed";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !prompt.calls.empty() && prompt.calls.back().text == told; }, 30000))
            << (prompt.calls.empty() ? "nothing told" : prompt.calls.back().text);
        EXPECT_EQ(session().logShown(), session().logNumber());
        const int32_t read = c.whileReading ? 2 : 4;
        EXPECT_EQ(log().ExpCount(), read);
        EXPECT_EQ(log().FileName(), c.whileReading ? "" : path)
            << "only a log read whole stands for its file";
        if (c.whileReading) {
            EXPECT_EQ(w->txtExposure->text(), QStringLiteral("2 of 2")) << "the part read is shown";
        }

        // Save: the file read whole is written again (a new file takes its place); a log read in
        // part asks for a name.
        const ino_t before = inodeOf(path);
        const std::string named = file("named.xml");
        std::filesystem::remove(named);
        if (c.whileReading) prompt.scriptFiles({named});
        w->mnuFileSave->trigger();
        ASSERT_TRUE(commandsDone());
        if (c.whileReading) {
            EXPECT_EQ(TempDir::read(path), bytes) << "the file read in part stays as it is";
            EXPECT_TRUE(std::filesystem::exists(named)) << "Save asked for a name and wrote the log there";
        } else {
            EXPECT_NE(inodeOf(path), before) << "Save wrote the file";
            EXPECT_FALSE(std::filesystem::exists(named));
        }
        // Save As writes where it is told.
        const std::string copy = file("copy.xml");
        std::filesystem::remove(copy);
        prompt.scriptFiles({copy});
        w->mnuFileSaveAs->trigger();
        ASSERT_TRUE(commandsDone());
        ASSERT_TRUE(std::filesystem::exists(copy));
        auto back = std::make_unique<clsData>(session().ctx);
        back->FileName(copy);
        EXPECT_EQ(back->LoadDataFromFile(), read);
    }
}

// The recovery that appends to the last used file goes on when that open fails: the records
// join the part of the file that was read, the failure is told, and Save writes them all.
TEST_F(LogFiles, aRecoveryWhoseOpenFailsKeepsTheRecordsInTheLogItLeft) {
    const std::string last = file("last.xml");
    makeLog(last, 4);
    w.reset();
    const vb::Date t = storedTime(vb::Now() - 1.0 / 24);
    TempDir::write(store(),
                   storedRecordEntry(record(kRf), t) + storedRecordEntry(record("record_v600_mas.txt"), t));
    start();
    session().tempFile->SetLastFilePath(last);
    prompt.script({MsgResult::Yes, MsgResult::Yes}); // load them, append them to the last file
    FailingDisplay failing(session(), true);
    const std::string told =
        "Mirelon could not complete the recovery of the unsaved exposures: the display failed";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !prompt.calls.empty() && prompt.calls.back().text == told; }, 30000))
        << (prompt.calls.empty() ? "nothing told" : prompt.calls.back().text);
    ASSERT_TRUE(commandsDone());
    EXPECT_FALSE(session().recoveryPending());
    EXPECT_EQ(log().ExpCount(), 4) << "two of the file, then the two recovered";
    EXPECT_EQ(log().FileName(), "");
    EXPECT_EQ(session().logShown(), session().logNumber());
    const std::string named = file("named.xml");
    prompt.scriptFiles({named});
    w->mnuFileSave->trigger();
    ASSERT_TRUE(commandsDone());
    auto back = std::make_unique<clsData>(session().ctx);
    back->FileName(named);
    EXPECT_EQ(back->LoadDataFromFile(), 4);
    EXPECT_FALSE(storeExists()) << "saved: the store is emptied";
}

// --- file names are the file system's bytes ---

TEST_F(LogFiles, nonLatinNamesAreSavedListedAndOpenedAgain) {
    std::filesystem::create_directory(file("R\xc3\xb6ntgen"));
    const std::string german = file("R\xc3\xb6ntgen/Messung-\xc3\xbc.xml");
    const std::string russian =
        file("\xd0\x98\xd0\xb7\xd0\xbc\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5.xml");
    const std::string russian2 = file(
        "\xd0\x98\xd0\xb7\xd0\xbc\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f.xml"); // one letter apart
    receive();
    prompt.scriptFiles({german});
    ASSERT_TRUE(session().mnuFileSaveAs_Click());
    receive();
    prompt.scriptFiles({russian});
    ASSERT_TRUE(session().mnuFileSaveAs_Click());
    receive();
    prompt.scriptFiles({russian2});
    ASSERT_TRUE(session().mnuFileSaveAs_Click());
    EXPECT_TRUE(std::filesystem::exists(german));
    EXPECT_TRUE(std::filesystem::exists(russian));
    EXPECT_TRUE(std::filesystem::exists(russian2));
    EXPECT_EQ(recent(), (std::vector<std::string>{russian2, russian, german}));
    EXPECT_EQ(w->mnuFileRecent[3]->text(), QString::fromUtf8(german.c_str()));
    EXPECT_EQ(w->mnuFileRecent[2]->text(), QString::fromUtf8(russian.c_str()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirelon - ") + QString::fromUtf8(russian2.c_str()));

    // Kept in the registry store and read back as the same two names.
    session().recentFiles->SaveToReg();
    clsRecentFiles again(session().registry.get());
    RecentMenuItems items{{"-", true}};
    again.Init(&items, 5, kRegPath);
    again.LoadFromReg();
    EXPECT_EQ(again.paths(), recent());

    w->mnuFileRecent[3]->trigger();
    ASSERT_TRUE(commandsDone());
    EXPECT_EQ(log().FileName(), german);
    EXPECT_EQ(log().ExpCount(), 1);
    w->mnuFileRecent[2]->trigger();
    ASSERT_TRUE(commandsDone());
    EXPECT_EQ(log().FileName(), russian);
    EXPECT_EQ(log().ExpCount(), 2);
}

// --- the save question and exposures that arrive while it is open ---

TEST_F(LogFiles, noIsAskedAgainWhenAnExposureArrivedWhileTheQuestionWasOpen) {
    receive();
    int asked = 0;
    prompt.onMessage = [&](const PromptCall& c) {
        if (c.text == MainSession::SaveQuestion && ++asked == 1) receive(); // during the first question
    };
    prompt.script({MsgResult::No, MsgResult::No});
    EXPECT_TRUE(w->close());
    EXPECT_EQ(asked, 2) << "the changed log was asked about again";
    EXPECT_FALSE(storeExists());

    // Cancel the second time: everything stays, both exposures included.
    start();
    receive();
    asked = 0;
    prompt.calls.clear();
    prompt.script({MsgResult::No, MsgResult::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(log().ExpCount(), 2);
    EXPECT_TRUE(storeExists());
}

} // namespace
