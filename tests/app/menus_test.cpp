// The menu bar and the handlers of its items, against the scripted prompts and the in-memory log.
#include "main_window_fixture.h"
#include "modal_helper.h"

#include "app/command_queue.h"
#include "app/exposure_display.h"
#include "app/large_values.h"
#include "app/link_glue.h"
#include "link/status_window.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/temp_file.h"
#include "model/waveform_matrix.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/trans_pic_box.h"
#include "platform/registry.h"
#include "support/fake_excel.h"
#include "support/gate.h"
#include "support/stored_texts.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Found from the test-data folder that the build names, and used for the shipped display names and
// the shipped test exposure.
const std::string kProgramFiles = std::string(MIRELON_TEST_DATA) + "/../../resources/program";

// One line per item: caption (or "-"), shortcut and what is unusual about it.
std::string describe(const QAction* a) {
    // A separator reads "-", so a hidden separator reads "-| hidden". A disabled item with a
    // shortcut reads, for example, "Can't Undo|Ctrl+Z disabled".
    std::string s = a->isSeparator() ? "-" : a->text().toStdString();
    s += "|" + a->shortcut().toString().toStdString();
    if (!a->isVisible()) s += " hidden";
    // A checkable item always gets one of the two words, so the Measure and View items show their
    // start state even when unchecked.
    if (a->isCheckable()) s += a->isChecked() ? " checked" : " unchecked";
    if (a->isVisible() && !a->isEnabled()) s += " disabled"; // a hidden item always reads disabled
    return s;
}

// Window tests on a program folder that holds the shipped strings.ini and TestExposure.txt, so
// captions and Help > Test Exposure match the real program.
class Menus : public MainWindowFixture {
  protected:
    // The display names and the test exposure of the real program folder.
    void SetUp() override {
        // The base SetUp runs first, so APPDATA points at the temporary folder and the data folder
        // exists before the window starts.
        MainWindowFixture::SetUp();
        for (const char* name : {"strings.ini", "TestExposure.txt"})
            fs::copy_file(kProgramFiles + "/" + name, programDir.file(name));
    }
    // Records are parsed straight into the log, without the receive path. Update_Data then shows
    // them, and the refresh puts the Undo and Redo items in step with the new log.
    frmMain& startWith(std::initializer_list<const char*> fixtures) {
        frmMain& f = start();
        for (const char* name : fixtures)
            f.session().gData->ParseData(record(name), true, true);
        f.Update_Data();
        f.RefreshStatusAndUndoMenus(0); // what the next poll tick would do
        return f;
    }
    // Valid only after start(): it dereferences w.
    clsData& log() { return *w->session().gData; }
    // Gives a pane the keyboard focus as a click would.
    void focus(QWidget* pane) {
        // Qt gives keyboard focus only inside the active window, so the window is shown and
        // activated first. The focus itself may arrive later through the event loop, hence the
        // wait of up to 2 s.
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        pane->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); }, 2000));
    }
    // The clipboard is the system's and outlives each case, so tests write a marker first to tell
    // "not written" apart from "written empty".
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    static void setClipboard(const QString& s) { QGuiApplication::clipboard()->setText(s); }
};

// The whole menu tree is compared in order, as captions, shortcuts and start states. Any added,
// moved or renamed item, or a changed shortcut or start state, fails here.
TEST_F(Menus, menuBarHasEveryItemWithCaptionShortcutAndStartState) {
    frmMain& f = start();
    std::vector<std::vector<std::string>> seen;
    std::vector<std::string> titles;
    // Every top-level action is taken to carry a menu; a plain action there would make menu()
    // null.
    for (QAction* top : f.menuBar()->actions()) {
        titles.push_back(top->text().toStdString());
        std::vector<std::string> items;
        for (const QAction* a : top->menu()->actions())
            items.push_back(describe(a));
        seen.push_back(items);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"&File", "&Edit", "E&xposure", "&Measure", "&View", "&Help"}));
    // Asserted before seen[0] to seen[5] are read, so a missing menu fails here instead of
    // indexing past the end.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"&New|Ctrl+N",
                                                 "&Open...|Ctrl+O",
                                                 "&Save|Ctrl+S",
                                                 "Save &As...|",
                                                 "Save Waveforms As...|",
                                                 "-|",
                                                 "Export Waveforms to &Excel|Ctrl+E",
                                                 "Export this Exposure to Excel|",
                                                 "Export all Exposures to Excel|",
                                                 "-| hidden",
                                                 "Print| hidden",
                                                 "-|",
                                                 "S&tart Communication|Ctrl+T",
                                                 "-|",
                                                 "Se&ttings...|",
                                                 "Instrument Settings...| disabled",
                                                 "-|",
                                                 "| hidden",
                                                 "| hidden",
                                                 "| hidden",
                                                 "| hidden",
                                                 "| hidden",
                                                 "-| hidden",
                                                 "E&xit|"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"&Copy|Ctrl+C"}));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"Remove  this Exposure|Ctrl+R", "-|",
                                                 "Can't Undo|Ctrl+Z disabled", "Can't Redo|Ctrl+Y disabled",
                                                 "-| hidden", "First| hidden", "Previous  Ctrl +-| hidden",
                                                 "Next  Ctrl ++| hidden", "Last| hidden"}));
    EXPECT_EQ(seen[3],
              (std::vector<std::string>{"FDD Compensation...| unchecked", "High Bandwidth| unchecked"}));
    EXPECT_EQ(seen[4], (std::vector<std::string>{"Waveforms| checked", "Exposure Settings| checked",
                                                 "Comment| checked", "-|", "Status Window| unchecked"}));
    EXPECT_EQ(seen[5], (std::vector<std::string>{"Test E&xposure|Ctrl+X", "Mirelon Manual (pdf)|",
                                                 "&Contents| hidden", "&About |"}));
}

// The clipboard starts as "untouched" in each case. An "untouched" result shows that Copy wrote
// nothing. An empty QString shows that Copy wrote an empty selection.
TEST_F(Menus, copyActsByTheFocusedPane) {
    struct Case {
        const char* name;
        bool withExposure;
        int pane; // 1 grid, 3 settings text, 0 the Start button (no pane)
        QString expected;
    };
    const QString untouched = QStringLiteral("untouched");
    // The settings line of the fixture starts with four blanks and "Sensor:R/F high".
    const std::vector<Case> cases = {
        {"grid, one row: blanks removed, cells by TAB", true, 1, QStringLiteral("Exposuretime\t100.0\tms")},
        {"grid, empty log: nothing", false, 1, untouched},
        {"settings text: its selection as it is", true, 3, QStringLiteral("Sensor:R/F high")},
        {"settings text, empty log: the empty selection", false, 3, QString()},
        {"no pane focused: nothing", true, 0, untouched},
    };
    // Each case starts its own window and ends it with w.reset(), so the focus and log of one case
    // cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain& f = c.withExposure ? startWith({"record_v600_rf.txt"}) : startWith({});
        setClipboard(untouched);
        if (c.pane == 1) {
            focus(f.DataGrid);
            f.DataGrid->clearSelection();
            // The range is row 2, columns 0 to 2, as top, left, bottom, right. An empty log has no
            // rows, hence the guard.
            if (f.DataGrid->rowCount() > 2) f.DataGrid->setRangeSelected({2, 0, 2, 2}, true);
            EXPECT_EQ(f.session().focusArea, 1);
        } else if (c.pane == 3) {
            focus(f.txtTavoSettings);
            // Start 4 skips the four leading blanks; length 15 takes exactly "Sensor:R/F high".
            f.txtTavoSettings->setSelection(4, 15);
            EXPECT_EQ(f.session().focusArea, 3);
        } else {
            // The ports list is no copy pane, so focusArea reads 0 and Copy leaves the clipboard
            // alone.
            focus(f.comboboxPorts);
            EXPECT_EQ(f.session().focusArea, 0);
        }
        f.mnuEditCopy->trigger();
        EXPECT_EQ(clipboard(), c.expected);
        w.reset();
    }
}

TEST_F(Menus, copyOfTwoGridRowsSeparatesThemByCrLf) {
    frmMain& f = startWith({"record_v600_rf.txt"});
    focus(f.DataGrid);
    f.DataGrid->clearSelection();
    // Rows 0 to 1, columns 1 to 2: the names in column 0 are left out, cells are joined by TAB and
    // rows by CRLF.
    f.DataGrid->setRangeSelected({0, 1, 1, 2}, true);
    f.mnuEditCopy->trigger();
    EXPECT_EQ(clipboard(), QStringLiteral("80.50\tkV\r\n1.234\tmGy"));
}

// Emitting the signals runs the handlers that opening and closing the Edit menu would run. Copy is
// re-enabled on close so that Ctrl+C still reaches it while the menu is shut.
TEST_F(Menus, editMenuEnablesCopyOnlyForAFocusedPaneAndLeavesTheShortcutUsable) {
    frmMain& f = startWith({"record_v600_rf.txt"});
    focus(f.comboboxPorts);
    emit f.mnuEdit->aboutToShow();
    EXPECT_FALSE(f.mnuEditCopy->isEnabled());
    emit f.mnuEdit->aboutToHide();
    EXPECT_TRUE(f.mnuEditCopy->isEnabled());
    focus(f.DataGrid);
    emit f.mnuEdit->aboutToShow();
    EXPECT_TRUE(f.mnuEditCopy->isEnabled());
}

// count and selected are 1-based positions in the log, with 0 for none. Each case removes the
// selected exposure and checks the count, the selection and the display that follow.
TEST_F(Menus, removeTakesTheShownExposureAndKeepsTheSelectionInTheLog) {
    struct Case {
        const char* name;
        int count, selected;
        int countAfter, selectedAfter;
    };
    const std::vector<Case> cases = {
        {"the last one: the new last one is shown", 3, 3, 2, 2},
        {"the first one: the next one takes its place", 3, 1, 2, 1},
        {"the only one: the empty display", 1, 1, 0, 0},
        {"an empty log: nothing changes", 0, 0, 0, 0},
    };
    const char* const records[] = {"record_v600_rf.txt", "record_v600_mammography.txt", "record_v450_rf.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain& f = start();
        // A case with count n takes the first n records in order: rf, mammography, then v450 rf.
        for (int i = 0; i < c.count; ++i)
            log().ParseData(record(records[i]), true, true);
        f.Update_Data();
        // With an argument ExpSelected sets the shown exposure; without one, as below, it reads it
        // back.
        log().ExpSelected(c.selected);
        f.RefreshStatusAndUndoMenus(0);
        // Taken before the removal, so the later check shows that Remove cleared a history that
        // was there, not that Undo was never on.
        const bool undoBefore = f.mnuExposureUndo->isEnabled();

        f.mnuExposureRemove->trigger();

        EXPECT_EQ(log().ExpCount(), c.countAfter);
        EXPECT_EQ(log().ExpSelected(), c.selectedAfter);
        EXPECT_TRUE(prompt.calls.empty()) << "no question is asked";
        if (c.countAfter == 0) {
            EXPECT_EQ(f.DataGrid->rowCount(), 0);
            EXPECT_EQ(f.PictureGrid->TileCount(), 0);
            EXPECT_EQ(f.txtComment->text(), QStringLiteral("Comment"));
        } else {
            EXPECT_EQ(f.txtExposure->text().toStdString(),
                      std::to_string(c.selectedAfter) + " of " + std::to_string(c.countAfter));
            // The settings line is four blanks and then the exposure's settings string joined with
            // five blanks.
            EXPECT_EQ(platform::fromQt(f.txtTavoSettings->text()),
                      "    " + log().Exposure(c.selectedAfter)->SettingsStr(false, "     "));
        }
        if (c.count > 0) {
            EXPECT_TRUE(undoBefore);
            EXPECT_FALSE(f.mnuExposureUndo->isEnabled()) << "removing clears the undo history";
            EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("Can't Undo"));
        }
        w.reset();
    }
}

// Two exposures give Undo. After two undos only Redo is left, and after two redos only Undo.
TEST_F(Menus, undoAndRedoCaptionsChangeOnlyWithTheirState) {
    frmMain& f = startWith({"record_v600_rf.txt", "record_v600_mammography.txt"});
    f.RefreshStatusAndUndoMenus(0);
    EXPECT_TRUE(f.mnuExposureUndo->isEnabled());
    EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("Undo Exposure"));
    // The caption is only written on a change of state: a second refresh leaves the item alone.
    f.mnuExposureUndo->setText(QStringLiteral("marker"));
    f.RefreshStatusAndUndoMenus(0);
    EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("marker"));
    EXPECT_TRUE(f.mnuExposureUndo->isEnabled());

    // Each Undo takes back the newest exposure: 2 becomes 1, then 0, and the item turns to "Can't
    // Undo". Two redos bring both back, and Redo turns to "Can't Redo".
    f.mnuExposureUndo->trigger();
    EXPECT_EQ(log().ExpCount(), 1);
    EXPECT_TRUE(f.mnuExposureRedo->isEnabled());
    EXPECT_EQ(f.mnuExposureRedo->text(), QStringLiteral("Redo Exposure"));
    f.mnuExposureUndo->trigger();
    EXPECT_EQ(log().ExpCount(), 0);
    EXPECT_FALSE(f.mnuExposureUndo->isEnabled());
    EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("Can't Undo"));
    f.mnuExposureRedo->trigger();
    f.mnuExposureRedo->trigger();
    EXPECT_EQ(log().ExpCount(), 2);
    EXPECT_FALSE(f.mnuExposureRedo->isEnabled());
    EXPECT_EQ(f.mnuExposureRedo->text(), QStringLiteral("Can't Redo"));
}

// A command that holds the queue's turn until the gate opens. Commands given meanwhile wait behind
// it, which lets a test change the log between a press and its turn.
CommandQueue::Task heldAt(Gate& gate) {
    co_await gate;
}

// A command given while another one holds the turn acts, in its own turn, on what its press saw:
// Undo (of the menu and of the status window) on the exposure it would have taken back, Save on
// the log shown. What changed meanwhile (a record came in on top, New replaced the log) is left
// alone: that exposure is not taken back, the new log is not saved.
TEST_F(Menus, aCommandThatWaitsItsTurnActsOnWhatItsPressSaw) {
    // press gives the command while "hold" runs, meanwhile changes the log before its turn, and
    // check judges the result once the queue is idle.
    struct Case {
        const char* name;
        std::function<void(frmMain&)> press;
        std::function<void(frmMain&)> meanwhile;
        std::function<void(frmMain&)> check;
    };
    // Added straight to the log, not through a command, so the waiting Undo finds mammography on
    // top, not the rf exposure it was pressed for.
    const auto recordOnTop = [this](frmMain& f) {
        log().ParseData(record("record_v600_mammography.txt"), true, true);
        f.Update_Data();
    };
    // The Undo meant rf. Finding mammography newest at its turn, it takes back neither exposure.
    const auto bothKept = [this](frmMain&) {
        ASSERT_EQ(log().ExpCount(), 2) << "nothing taken back";
        EXPECT_EQ(log().Exposure(2)->ExpSensor, sensor::Mammography);
    };
    // Three exposures, the newest taken back, so Redo would bring it back; then Undo, given first,
    // takes back the one below it: by Redo's turn another one would come back.
    const auto undoThenRedo = [this](frmMain& f, const std::function<void()>& redo) {
        log().ParseData(record("record_v600_mammography.txt"), true, true);
        log().ParseData(record("record_v600_mas.txt"), true, true);
        log().UndoExp();
        f.Update_Data();
        f.RefreshStatusAndUndoMenus(0);
        // Trace: the log holds rf and mammography, and mas waits for Redo. The Undo waits behind
        // the hold and meant mammography. The Redo is pressed now and means mas. Undo runs first:
        // only rf stays, and mammography becomes the one Redo would bring back. So the Redo finds
        // another exposure and does nothing.
        f.mnuExposureUndo->trigger();
        redo();
    };
    const auto noneBroughtBack = [this](frmMain&) {
        EXPECT_EQ(log().ExpCount(), 1) << "the exposure Undo took back was not meant";
        ASSERT_NE(log().RedoTarget(), nullptr);
        EXPECT_EQ(log().RedoTarget()->ExpSensor, sensor::Mammography);
    };
    const Case cases[] = {
        {"Undo of the menu", [](frmMain& f) { f.mnuExposureUndo->trigger(); }, recordOnTop, bothKept},
        {"Undo of the status window",
         [](frmMain& f) {
             // UpdateStatus runs before the click so the status window's arrows match the log the
             // press sees. The click goes to the first of the two Undo images.
             frmStatus& s = f.link().status().window();
             s.UpdateStatus();
             QTest::mouseClick(s.imgUndo[0], Qt::LeftButton);
         },
         recordOnTop, bothKept},
        {"Redo of the menu", [&](frmMain& f) { undoThenRedo(f, [&f] { f.mnuExposureRedo->trigger(); }); },
         [](frmMain&) {}, noneBroughtBack},
        {"Redo of the status window",
         [&](frmMain& f) {
             undoThenRedo(f, [&f] {
                 frmStatus& s = f.link().status().window();
                 s.UpdateStatus();
                 QTest::mouseClick(s.imgRedo[0], Qt::LeftButton);
             });
         },
         [](frmMain&) {}, noneBroughtBack},
        {"Save after New",
         [this](frmMain& f) {
             // The scripted No answers the save question New asks, so the old log is dropped
             // unsaved. Save is pressed for that old log.
             prompt.script({platform::MsgResult::No});
             f.mnuFileNew->trigger();
             f.mnuFileSave->trigger();
         },
         [](frmMain&) {},
         [this](frmMain&) {
             EXPECT_EQ(log().ExpCount(), 0);
             // The only prompt is New's save question, and no file dialog opened: the Save of the
             // old log found another log at its turn and saved nothing.
             EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion})
                 << "the new log is not saved";
             EXPECT_TRUE(prompt.fileDialogs.empty());
         }},
    };
    // The fixture's prompt records outlive each window, so they are cleared for every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.calls.clear();
        prompt.fileDialogs.clear();
        frmMain& f = startWith({"record_v600_rf.txt"});
        ASSERT_TRUE(f.mnuExposureUndo->isEnabled());
        Gate gate;
        // Submitted before the press, so the press cannot run at once and has to queue.
        f.commands().submit("hold", [&gate] { return heldAt(gate); });
        c.press(f);
        // At least the hold and the press: the press is waiting, not done. Save after New queues
        // two commands.
        ASSERT_GE(f.commands().keys().size(), 2u) << "waiting its turn";
        c.meanwhile(f);
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.commands().idle(); }, 5000));
        c.check(f);
        w.reset();
    }
}

// Undo or Redo pressed while another command holds the turn, and again once another exposure is the
// one to take back or bring back: a record came in on top (Undo), another exposure was taken back
// (Redo; straight on the log, as no command of the user's runs meanwhile). The second press meant
// that exposure and is a command of its own, which acts on it; the first finds another exposure
// there at its turn and leaves its own alone. The same press again, of the menu or of the status
// window, is the same command.
TEST_F(Menus, undoAndRedoPressedAgainForAnotherExposureActOnThatOne) {
    // Member pointers let each case pick the menu item or the status window's arrow, so one table
    // mixes the two kinds of press.
    const auto item = [](QAction* frmMain::*a) { return [a](frmMain& f) { (f.*a)->trigger(); }; };
    const auto arrow = [](std::array<TransPicBox*, 2> frmStatus::*img) {
        return [img](frmMain& f) {
            frmStatus& s = f.link().status().window();
            s.UpdateStatus();
            QTest::mouseClick((s.*img)[0], Qt::LeftButton);
        };
    };
    const auto undo = item(&frmMain::mnuExposureUndo), redo = item(&frmMain::mnuExposureRedo);
    const auto undoArrow = arrow(&frmStatus::imgUndo), redoArrow = arrow(&frmStatus::imgRedo);
    const struct {
        const char* name;
        bool redo;
        std::function<void(frmMain&)> first, again, second;
    } cases[] = {
        {"the menu's Undo", false, undo, undo, undo},
        {"the status window's Undo", false, undoArrow, undoArrow, undoArrow},
        {"the menu's Undo, then the status window's", false, undo, undoArrow, undoArrow},
        {"the menu's Redo", true, redo, redo, redo},
        {"the status window's Redo", true, redoArrow, redoArrow, redoArrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain& f =
            c.redo ? startWith({"record_v600_rf.txt", "record_v600_mammography.txt", "record_v600_mas.txt"})
                   : startWith({"record_v600_rf.txt"});
        const auto target = [&] { return c.redo ? log().RedoTarget() : log().UndoTarget(); };
        // For Redo: three exposures, then mas taken back, so mas is what Redo would bring back.
        // For Undo: one exposure, so rf is what Undo would take back.
        if (c.redo) log().UndoExp();
        f.RefreshStatusAndUndoMenus(0);
        const auto firstMeant = target();
        ASSERT_NE(firstMeant, nullptr);
        Gate gate;
        f.commands().submit("hold", [&gate] { return heldAt(gate); });
        c.first(f);
        c.again(f);
        // Still the hold and one command: the second press meant the same exposure, so it joined
        // the first. This holds also for a menu press followed by an arrow press.
        EXPECT_EQ(f.commands().keys().size(), 2u) << "the same press again";
        // Changed straight on the log. Another UndoExp makes mammography the Redo target; a
        // mammography record on top makes it the Undo target.
        if (c.redo)
            log().UndoExp();
        else
            log().ParseData(record("record_v600_mammography.txt"), true, true);
        f.Update_Data();
        f.RefreshStatusAndUndoMenus(0);
        const auto secondMeant = target();
        ASSERT_NE(secondMeant, firstMeant);
        c.second(f);
        // A third key: the press means the new target, so it is a command of its own.
        EXPECT_EQ(f.commands().keys().size(), 3u) << "a press meaning another exposure";
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.commands().idle(); }, 5000));
        // PositionOf above 0 means the exposure is in the log. Redo: mammography comes back, mas
        // stays out and remains the Redo target. Undo: mammography is taken back, rf stays, and
        // mammography is the Redo target.
        const auto inLog = [this](const clsData::ExpRef& e) { return log().PositionOf(e) > 0; };
        EXPECT_EQ(inLog(secondMeant), c.redo) << "the second press's exposure taken back or brought back";
        EXPECT_EQ(inLog(firstMeant), !c.redo) << "the first press's left where it was";
        EXPECT_EQ(log().RedoTarget(), c.redo ? firstMeant : secondMeant);
        w.reset();
    }
}

// Save pressed for a log that New replaces before its turn, and again for the new log while the
// first still waits: the second is a command of its own and saves the new log; the first saves
// nothing.
TEST_F(Menus, saveGivenAgainForTheLogThatReplacedTheOneOfAWaitingSaveSavesIt) {
    // first.xml is the name of the rf log. New waits behind the first hold. The second hold is
    // queued after New, so it marks the point where New has run.
    frmMain& f = startWith({"record_v600_rf.txt"});
    const std::string first = programDir.file("first.xml"), second = programDir.file("second.xml");
    log().FileName(first);
    Gate beforeNew, afterNew;
    f.commands().submit("hold", [&beforeNew] { return heldAt(beforeNew); });
    prompt.script({platform::MsgResult::No});
    f.mnuFileNew->trigger();
    f.commands().submit("hold after new", [&afterNew] { return heldAt(afterNew); });
    f.mnuFileSave->trigger();
    beforeNew.open();
    // waiting turns true only once the second hold has started. The queue runs in order, so New
    // has run by then.
    ASSERT_TRUE(QTest::qWaitFor([&afterNew] { return bool(afterNew.waiting); }, 5000)) << "New has run";
    log().ParseData(record("record_v600_mammography.txt"), true, true);
    log().FileName(second);
    f.mnuFileSave->trigger();
    // The second hold, the Save of the old log and the Save of the new one.
    EXPECT_EQ(f.commands().keys().size(), 3u) << "a Save of another log";
    afterNew.open();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.commands().idle(); }, 5000));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    // first.xml is never written: its Save found another log at its turn. The new log is saved and
    // left unchanged.
    EXPECT_FALSE(log().DataChanged());
}

// Remove aims at the exposure shown at its press: while one waits its turn, Remove given on the
// same exposure is the same command, on another exposure another one.
TEST_F(Menus, removesAimedAtTwoExposuresRemoveBoth_theSameOneTwiceRemovesItOnce) {
    // kept is mammography. mas (3) is aimed at twice and rf (1) once, so two removals run and only
    // mammography stays.
    frmMain& f = startWith({"record_v600_rf.txt", "record_v600_mammography.txt", "record_v600_mas.txt"});
    const auto kept = log().Exposure(2);
    Gate gate;
    f.commands().submit("hold", [&gate] { return heldAt(gate); });
    log().ExpSelected(3);
    f.mnuExposureRemove->trigger();
    f.mnuExposureRemove->trigger();
    // The second press on mas joined the first: the hold and one Remove.
    EXPECT_EQ(f.commands().keys().size(), 2u) << "the same exposure again";
    log().ExpSelected(1);
    f.mnuExposureRemove->trigger();
    EXPECT_EQ(f.commands().keys().size(), 3u) << "another exposure";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.commands().idle(); }, 5000));
    ASSERT_EQ(log().ExpCount(), 1);
    // rf was removed although it stood at position 1 after mas had gone, so each Remove found its
    // own exposure again at its turn.
    EXPECT_EQ(log().Exposure(1), kept);
}

// The first trigger creates and shows the status window. The second hides the same window, which
// stays loaded.
TEST_F(Menus, statusWindowItemShowsTheWindowAndThenHidesIt) {
    frmMain& f = start();
    f.mnuViewStatus->trigger();
    EXPECT_TRUE(f.mnuViewStatus->isChecked());
    ASSERT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmStatus")), 1);
    ASSERT_NE(f.link().status().loaded(), nullptr);
    EXPECT_TRUE(f.link().status().loaded()->isVisible());
    f.mnuViewStatus->trigger();
    EXPECT_FALSE(f.mnuViewStatus->isChecked());
    EXPECT_FALSE(f.link().status().loaded()->isVisible());
}

// Each View item switches its pane. A second trigger of all three brings every pane and the chart
// flag back.
TEST_F(Menus, viewItemsHideAndShowTheirPanes) {
    frmMain& f = start();
    f.show();
    f.mnuViewSettings->trigger();
    EXPECT_FALSE(f.txtTavoSettings->isVisible());
    f.mnuViewComment->trigger();
    EXPECT_FALSE(f.txtComment->isVisible());
    f.mnuViewChart->trigger();
    EXPECT_FALSE(f.VectorDataChart->isVisible());
    for (QAction* a : {f.mnuViewSettings, f.mnuViewComment, f.mnuViewChart})
        a->trigger();
    EXPECT_TRUE(f.txtTavoSettings->isVisible());
    EXPECT_TRUE(f.txtComment->isVisible());
    EXPECT_TRUE(f.VectorDataChart->isVisible());
    EXPECT_TRUE(f.session().viewChart);
}

// whenModal's callback gets the dialog once it is modal. Here it only records the class name.
TEST_F(Menus, hiddenPrintItemShowsThePrinterDialogAndPrintsNothing) {
    frmMain& f = start();
    QString shown;
    whenModal([&shown](QWidget* d) { shown = QString::fromLatin1(d->metaObject()->className()); });
    f.mnuFilePrint->trigger();
    EXPECT_EQ(shown, QStringLiteral("QPrintDialog"));
}

// The check mark is set from gFDDCompensation each time the menu opens, not kept from the last
// opening.
TEST_F(Menus, measureMenuChecksFddFromTheSwitch) {
    frmMain& f = start();
    f.session().ctx.gFDDCompensation = true;
    emit f.mnuMeasure->aboutToShow();
    EXPECT_TRUE(f.mnuMeasureFDD->isChecked());
    f.session().ctx.gFDDCompensation = false;
    emit f.mnuMeasure->aboutToShow();
    EXPECT_FALSE(f.mnuMeasureFDD->isChecked());
}

// The click turns the check box on, which starts off. The two distances are typed and OK is
// pressed. The display then gets two tiles after the existing ones, the measured one first, and
// two grid rows near the end.
TEST_F(Menus, fddDialogStoresTheDistancesAndTheDisplayListsThem) {
    frmMain& f = startWith({"record_v600_rf.txt"});
    const int tiles = f.PictureGrid->TileCount();
    whenModal([](QWidget* d) {
        ASSERT_EQ(d->objectName(), QStringLiteral("frmFDDCompensation"));
        QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("chkEnable")), Qt::LeftButton);
        d->findChild<QLineEdit*>(QStringLiteral("txtMeasured"))->setText(QStringLiteral("1000"));
        d->findChild<QLineEdit*>(QStringLiteral("txtCalculated"))->setText(QStringLiteral("800"));
        QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("boxOK")), Qt::LeftButton);
    });
    f.mnuMeasureFDD->trigger();
    const ProgramContext& ctx = f.session().ctx;
    EXPECT_TRUE(ctx.gFDDCompensation);
    EXPECT_EQ(ctx.gFDDMeasuredDistance, 1000);
    EXPECT_EQ(ctx.gFDDCalculatedDistance, 800);
    EXPECT_TRUE(f.mnuMeasureFDD->isChecked());
    // The exposure is shown again with the two distance tiles and rows.
    ASSERT_EQ(f.PictureGrid->TileCount(), tiles + 2);
    EXPECT_EQ(f.PictureGrid->Tiles()[tiles].Unit, "mm FDD me.");
    EXPECT_EQ(f.PictureGrid->Tiles()[tiles + 1].Text, "800");
    EXPECT_EQ(f.DataGrid->cellText(f.DataGrid->rowCount() - 2, 0), "FDD measured distance");
}

// The check box is clicked but OK never is, so nothing is stored and compensation stays off.
TEST_F(Menus, fddDialogClosedWithoutOkChangesNothingAndShowsTheCurrentValuesNextTime) {
    frmMain& f = start();
    f.session().ctx.gFDDMeasuredDistance = 700;
    QString shown;
    whenModal([&shown](QWidget* d) {
        shown = d->findChild<QLineEdit*>(QStringLiteral("txtMeasured"))->text();
        QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("chkEnable")), Qt::LeftButton);
    });
    f.mnuMeasureFDD->trigger();
    EXPECT_EQ(shown, QStringLiteral("700"));
    EXPECT_FALSE(f.session().ctx.gFDDCompensation);
    EXPECT_FALSE(f.mnuMeasureFDD->isChecked());
    // A log file opened meanwhile brought other distances: the next opening shows them.
    f.session().ctx.gFDDMeasuredDistance = 950;
    whenModal(
        [&shown](QWidget* d) { shown = d->findChild<QLineEdit*>(QStringLiteral("txtMeasured"))->text(); });
    f.mnuMeasureFDD->trigger();
    EXPECT_EQ(shown, QStringLiteral("950"));
}

// A fake Excel and sound on let the test see the export call and the sound that a received record
// would give.
TEST_F(Menus, testExposureIsTakenInLikeAReceivedRecord) {
    frmMain& f = start();
    FakeExcel excel;
    f.session().ctx.excel = &excel;
    f.session().ctx.PlaySound = true;
    f.mnuTestExposure->trigger();

    ASSERT_EQ(log().ExpCount(), 1);
    const auto e = log().Exposure(1);
    EXPECT_FALSE(e->error()) << e->ErrorString();
    EXPECT_EQ(log().ExpSelected(), 1);
    EXPECT_EQ(f.txtExposure->text(), QStringLiteral("1 of 1"));
    EXPECT_GE(f.PictureGrid->TileCount(), 6);
    // Exactly one export call, with the arguments shown.
    EXPECT_EQ(excel.calls, (std::vector<ExcelCall>{{1, false, false}}));
    EXPECT_EQ(sound.played, (std::vector<std::string>{"SOUND_OK"}));
    // Undoable, and the Undo item says so at once.
    EXPECT_TRUE(f.mnuExposureUndo->isEnabled());
    EXPECT_EQ(f.mnuExposureUndo->text(), QStringLiteral("Undo Exposure"));
    // In the recovery file right away; no copy as the last received record.
    const std::string test = TempDir::read(programDir.file("TestExposure.txt"));
    // The recovery file holds exactly one stored text: the shipped test file as it is.
    EXPECT_EQ(storedTexts(TempDir::read(dataFile("exposures.tmp"))), std::vector<std::string>{test});
    EXPECT_FALSE(fs::exists(dataFile("incomingexposure.tmp")));
    EXPECT_TRUE(prompt.calls.empty());
}

// A recovery file that cannot be written is told for a test exposure as for a received record.
TEST_F(Menus, testExposureWhoseRecoveryFileCannotBeWrittenIsTold) {
    frmMain& f = start();
    // A folder at the recovery file's path makes writing it fail.
    fs::create_directories(dataFile("exposures.tmp")); // a folder where the file goes
    f.mnuTestExposure->trigger();

    EXPECT_EQ(log().ExpCount(), 1) << "the exposure is taken in all the same";
    // The report may come after trigger returns, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.calls.empty(); }, 2000));
    EXPECT_NE(prompt.calls[0].text.find(dataFile("exposures.tmp")), std::string::npos)
        << prompt.calls[0].text;
}

// With no test file in the program folder the item does nothing: no exposure, sound or prompt.
TEST_F(Menus, testExposureWithoutItsFileDoesNothing) {
    fs::remove(programDir.file("TestExposure.txt"));
    frmMain& f = start();
    f.session().ctx.PlaySound = true;
    f.mnuTestExposure->trigger();
    EXPECT_EQ(log().ExpCount(), 0);
    EXPECT_TRUE(sound.played.empty());
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(Menus, aDamagedTestExposureIsAnExposureInErrorWithTheErrorSound) {
    // The fixture lacks the end tag. It is still taken in as an exposure, but one in error.
    TempDir::write(programDir.file("TestExposure.txt"), record("record_v600_missing_end_tag.txt"));
    frmMain& f = start();
    f.session().ctx.PlaySound = true;
    f.mnuTestExposure->trigger();
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_TRUE(log().Exposure(1)->error());
    EXPECT_EQ(sound.played, (std::vector<std::string>{"SOUND_ERROR"}));
}

// Parsed with a fresh context and no window, so only the shipped file decides the result.
TEST_F(Menus, theShippedTestExposureHasAReliableKvWaveformAroundEightyKv) {
    ProgramContext ctx;
    clsData data{ctx};
    data.ParseData(TempDir::read(kProgramFiles + "/TestExposure.txt"), true, false);
    ASSERT_EQ(data.ExpCount(), 1);
    const auto e = data.Exposure(1);
    ASSERT_FALSE(e->error()) << e->ErrorString();
    // A non-zero CRC that matches the computed one shows the shipped file is whole.
    EXPECT_NE(e->crcExp, 0);
    EXPECT_EQ(e->crcExp, e->crcCalc);
    WaveMatrix m;
    e->CalculateVectorsAbs(m, 0, 90, 0);
    EXPECT_TRUE(e->kvInRange);
    double lo = 1e9, hi = 0, peak = 0;
    int32_t kvRows = 0;
    // Matrix rows and columns are 1-based. Column 2 counts as a kV sample only where it is above
    // 0, so lo and hi ignore empty rows.
    for (int32_t r = 1; r <= m.rows(); ++r) {
        peak = std::max(peak, m.at(r, 1));
        if (m.at(r, 2) > 0) {
            ++kvRows;
            lo = std::min(lo, m.at(r, 2));
            hi = std::max(hi, m.at(r, 2));
        }
    }
    EXPECT_GT(peak, 70);
    EXPECT_GE(kvRows, 100) << "a kV curve, not a few rows of one";
    EXPECT_GT(lo, 76);
    EXPECT_LT(hi, 86);
}

// The Undo first makes Redo available, so a Ctrl+Y that reached the menu would show in the count.
TEST_F(Menus, shortcutsOfEditingKeysStayWithAFocusedTextBox) {
    frmMain& f = startWith({"record_v600_rf.txt", "record_v600_mammography.txt"});
    f.mnuExposureUndo->trigger();
    ASSERT_EQ(log().ExpCount(), 1);
    ASSERT_TRUE(f.mnuExposureRedo->isEnabled());

    focus(f.txtComment);
    f.txtComment->setText(QStringLiteral("tube 2"));
    f.txtComment->selectAll();
    setClipboard(QStringLiteral("before"));
    QTest::keyClick(f.txtComment, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QStringLiteral("tube 2")) << "the box's own copy";
    QTest::keyClick(f.txtComment, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.txtComment->text(), QString()) << "the box's own cut";
    QTest::keyClick(f.txtComment, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.txtComment->text(), QStringLiteral("tube 2")) << "the box's own undo";
    QTest::keyClick(f.txtComment, Qt::Key_Y, Qt::ControlModifier);
    // The box's own redo took Ctrl+Y, so the log still holds one exposure.
    EXPECT_EQ(log().ExpCount(), 1) << "no test exposure, undo or redo of an exposure";

    // Away from the text boxes the same keys are the menu commands.
    focus(f.comboboxPorts);
    // Counts trace 1 → 2 (redo) → 3 (test exposure) → 2 (undo).
    QTest::keyClick(f.comboboxPorts, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(log().ExpCount(), 2) << "Ctrl+Y: redo";
    QTest::keyClick(f.comboboxPorts, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(log().ExpCount(), 3) << "Ctrl+X: test exposure";
    QTest::keyClick(f.comboboxPorts, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log().ExpCount(), 2) << "Ctrl+Z: undo";
}

// A read-only box edits nothing: the keys that would edit text are the menu commands there, and
// Ctrl+C in the settings text is Edit > Copy of that box.
TEST_F(Menus, readOnlyBoxesLeaveTheCommandKeysToTheMenu) {
    // The second box starts where the first ended. With 2 exposures: 1, 2, 3 for the settings
    // text, then 2, 3, 4 for the notice.
    frmMain& f = startWith({"record_v600_rf.txt", "record_v600_mammography.txt"});
    for (QLineEdit* box : {f.txtTavoSettings, f.txtChartInfo[1]}) {
        SCOPED_TRACE(box == f.txtTavoSettings ? "settings text" : "chart notice");
        ASSERT_TRUE(box->isReadOnly());
        // A hidden widget cannot take focus.
        box->show(); // the notice shows only for some exposures
        const int32_t count = log().ExpCount();
        focus(box);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(log().ExpCount(), count - 1) << "Ctrl+Z: undo";
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(log().ExpCount(), count) << "Ctrl+Y: redo";
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(log().ExpCount(), count + 1) << "Ctrl+X: test exposure";
    }

    // Ctrl+C in the settings text: its selection, even an empty one, replaces the clipboard.
    focus(f.txtTavoSettings);
    f.txtTavoSettings->setSelection(4, 15);
    setClipboard(QStringLiteral("before"));
    // Handled as Edit > Copy of the settings text, so the clipboard equals its selection.
    QTest::keyClick(f.txtTavoSettings, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), f.txtTavoSettings->selectedText());
    EXPECT_FALSE(clipboard().isEmpty());
    f.txtTavoSettings->deselect();
    QTest::keyClick(f.txtTavoSettings, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QString()) << "the empty selection, as Edit > Copy puts it";
    // A read-only box that Edit > Copy does not serve copies its own selection.
    f.txtChartInfo[1]->show();
    focus(f.txtChartInfo[1]);
    f.txtChartInfo[1]->setText(QStringLiteral("notice"));
    f.txtChartInfo[1]->selectAll();
    QTest::keyClick(f.txtChartInfo[1], Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QStringLiteral("notice"));
}

} // namespace
