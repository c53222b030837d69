// The main window's spreadsheet panel over the in-memory spreadsheet: the book and sheet lists and
// automatic sending, the start-cell box, Get active cell, and the busy wait's Cancel box. The
// spreadsheet is asked on its own thread; the tests wait for its answers as the window does.
#include "app/command_queue.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/spreadsheet_panel.h"
#include "excel/memory_sheets.h"
#include "model/data.h"
#include "platform/qt/box_button.h"
#include "support/gate.h"
#include "support/log_file.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using testing::ElementsAre;

CommandQueue::Task heldAt(Gate& gate) {
    co_await gate;
}

class SpreadsheetPanelTest : public MainWindowFixture {
  protected:
    frmMain& open() { return start(&sheets); }
    // Until the spreadsheet's answers are all shown.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->spreadsheet().busy(); }, 10000));
    }
    void update() {
        w->spreadsheet().UpdateBooksAndSheets();
        settle();
    }
    // The user picks the book in the list, as a click on its entry does.
    void chooseBook(const QString& name) {
        w->combBooks->setFocus();
        update();
        w->combBooks->setCurrentIndex(w->combBooks->findText(name));
        settle();
    }
    // The book QA.ods (sheets Rows and Notes) chosen, and a log of two exposures with the comments
    // "first" and "second".
    clsData& twoExposuresForQA() {
        sheets.running = true;
        sheets.addBook("QA.ods", {"Rows", "Notes"});
        open();
        clsData& log = *w->session().gData;
        log.ParseData(record("record_v600_rf.txt"), true, true);
        log.ParseData(record("record_v600_mammography.txt"), true, true);
        log.SetComment(1, "first");
        log.SetComment(2, "second");
        chooseBook("QA.ods");
        return log;
    }
    // Every cell that holds text, as "book/sheet:row", in the spreadsheet's order.
    std::vector<std::string> where(const std::string& text) {
        std::vector<std::string> out;
        for (const auto& b : sheets.books)
            for (const auto& sh : b->sheets)
                for (const auto& [at, cell] : sh.cells)
                    if (cell.text == text)
                        out.push_back(b->name + "/" + sh.name + ":" + std::to_string(at.first));
        return out;
    }
    // The names of a book's chart sheets.
    std::vector<std::string> charts(const std::string& book) {
        std::vector<std::string> out;
        for (const auto& sh : sheets.find(book)->sheets)
            if (sh.isChart) out.push_back(sh.name);
        return out;
    }
    // Another command holds the turn until the gate opens: the presses meanwhile wait theirs.
    void hold() {
        w->commands().submit("hold", [this] { return heldAt(gate); });
    }
    void runQueued() {
        if (gate.waiting) gate.open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->commands().idle(); }, 120000));
        settle();
    }
    void setStartCell(const QString& cell) {
        w->StartCell->setText(cell);
        ASSERT_TRUE(w->spreadsheet().exporter().ApplyStartCell());
    }
    QStringList entries(const QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    excel::MemorySpreadsheet sheets;
    Gate gate;
};

TEST_F(SpreadsheetPanelTest, listRefresh_findsTheChosenBookAgainOrFallsBackWithoutTouchingSending) {
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows", "Notes"});
    sheets.addBook("Other.ods", {"Sheet1"});
    open();
    MainSession& s = w->session();
    chooseBook("QA.ods");
    EXPECT_EQ(w->combSheets->currentText(), "Rows");
    EXPECT_TRUE(s.ExcelConnected) << "rows follow the book chosen";
    s.ExcelConnected = false;
    update();
    EXPECT_TRUE(s.ExcelConnected) << "a refresh found the chosen book again";

    // The book goes: the list falls back to its first entry, sending stays as it was.
    sheets.closeBook("QA.ods");
    update();
    EXPECT_EQ(entries(w->combBooks), QStringList({"No Book Selected", "Other.ods"}));
    EXPECT_EQ(w->combBooks->currentText(), "No Book Selected");
    EXPECT_EQ(entries(w->combSheets), QStringList({"No Sheet Found"}));
    EXPECT_TRUE(s.ExcelConnected);
    s.ExcelConnected = false;
    update();
    EXPECT_FALSE(s.ExcelConnected);

    // A spreadsheet that does not answer: the message once, the lists stay as they are.
    sheets.answering = false;
    update();
    EXPECT_THAT(prompt.texts(), ElementsAre(excel::kBusyMessage));
    EXPECT_EQ(entries(w->combBooks), QStringList({"No Book Selected", "Other.ods"}));
}

// The chosen book's sheets could not be read once (the spreadsheet failed the call): choosing the
// book again reads them, even with the focus still in the list.
TEST_F(SpreadsheetPanelTest, bookChosenAgainAfterItsSheetsFailedToCome_bringsItsSheets) {
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows", "Notes"});
    open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->combBooks->setFocus();
    settle();
    bool failed = false;
    sheets.beforeCall = [&failed](const std::string& call) {
        if (call == "sheetNames" && !failed) {
            failed = true;
            throw excel::Fault(excel::fault::Other, "the call failed");
        }
    };
    const int qa = w->combBooks->findText("QA.ods");
    w->combBooks->setCurrentIndex(qa);
    settle();
    ASSERT_TRUE(failed);
    ASSERT_EQ(entries(w->combSheets), QStringList({"No Sheet Found"}));

    // The user opens the list, still holding the focus, and clicks the same entry again.
    ASSERT_TRUE(w->combBooks->hasFocus());
    QTest::mouseClick(w->combBooks, Qt::LeftButton);
    QAbstractItemView* view = w->combBooks->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a pop-up takes no choice at once
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(qa, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 5000));
    settle();
    EXPECT_EQ(entries(w->combSheets), QStringList({"Rows", "Notes"}));
}

// The spreadsheet does not answer: the window coming to the front with the focus in the book list
// (at start-up, or after the panel's own message) reads the lists but does not tell so, or
// answering the message would bring it back at once; entering the list does tell.
TEST_F(SpreadsheetPanelTest, windowBackToTheFrontWithTheFocusInTheList_doesNotTellOfABusySpreadsheet) {
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows"});
    sheets.answering = false;
    open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->StartCell->setFocus();
    w->combBooks->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_THAT(prompt.texts(), ElementsAre(excel::kBusyMessage));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    sheets.answering = true;
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(w->combBooks->hasFocus());
    settle();
    EXPECT_EQ(entries(w->combBooks), QStringList({"No Book Selected", "QA.ods"})) << "the lists read afresh";
    sheets.answering = false;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
    EXPECT_THAT(prompt.texts(), ElementsAre(excel::kBusyMessage))
        << "told once, when the user entered the list";
}

TEST_F(SpreadsheetPanelTest, startCellBox_typedKeysAndGetActiveCell) {
    sheets.running = true;
    auto& book = sheets.addBook("QA.ods", {"Rows"});
    open();
    w->StartCell->setFocus();
    w->StartCell->selectAll();
    QTest::keyClicks(w->StartCell, "ab$12");
    QTest::keyClick(w->StartCell, Qt::Key_Return);
    EXPECT_EQ(w->StartCell->text(), "AB12");
    EXPECT_EQ(w->session().startCol, 28);
    EXPECT_EQ(w->session().startRow, 12);

    book.selection = {5, 703};
    w->spreadsheet().boxSelectedExcel_Click();
    settle();
    EXPECT_EQ(w->StartCell->text(), "AAA5");
    EXPECT_EQ(w->session().startCol, 703);
    book.selectionIsRange = false; // no cell range selected: nothing changes
    book.selection = {9, 1};
    w->spreadsheet().boxSelectedExcel_Click();
    settle();
    EXPECT_EQ(w->StartCell->text(), "AAA5");
}

TEST_F(SpreadsheetPanelTest, busyWait_theUserCanCancelIt) {
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows"});
    open();
    chooseBook("QA.ods");
    w->session().gData->ParseData(record("record_v600_rf.txt"), true, false);
    sheets.beforeCall = [](const std::string& call) {
        if (call == "writeRow") throw excel::Fault(excel::fault::Busy, "busy");
    };
    // The user clicks Cancel in the wait's box once it shows.
    bool clicked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(top);
            auto* cancel = box && box->isVisible() ? box->findChild<QPushButton*>() : nullptr;
            if (!cancel || clicked) continue;
            clicked = true;
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(box, cancel->rect().center()));
        }
    });
    user.start(50);
    w->spreadsheet().exporter().DataToExcel(1);
    settle();
    EXPECT_TRUE(clicked);
    EXPECT_THAT(prompt.texts(), ElementsAre(excel::kBusyMessage));
    const auto tries = std::count(sheets.callLog.begin(), sheets.callLog.end(), "writeRow");
    EXPECT_LT(tries, 100) << "the wait went on to its end";
    EXPECT_EQ(w->session().startRow, 1);
}

// Send pressed while another command holds the turn: its row is the exposure shown at the press, in
// the sheet the list showed then, though by its turn another exposure is shown and another sheet
// chosen.
TEST_F(SpreadsheetPanelTest, sendExportsWhatThePressSawWhereThePressSawIt) {
    clsData& log = twoExposuresForQA();
    ASSERT_EQ(w->combSheets->currentText(), "Rows");
    log.ExpSelected(1);
    w->combExport->setCurrentIndex(1); // "This exposure"

    Gate gate;
    w->commands().submit("hold", [&gate] { return heldAt(gate); });
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    ASSERT_EQ(w->commands().keys().size(), 2u) << "waiting its turn";
    log.ExpSelected(2);
    w->combSheets->setCurrentIndex(w->combSheets->findText("Notes"));
    w->combExport->setCurrentIndex(0); // "Waveforms"
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return w->commands().idle(); }, 5000));
    settle();

    const auto comments = [this](const std::string& sheet) {
        std::vector<std::string> out;
        for (const auto& sh : sheets.find("QA.ods")->sheets)
            if (sh.name == sheet)
                for (const auto& [at, cell] : sh.cells)
                    if (cell.text == "first" || cell.text == "second") out.push_back(cell.text);
        return out;
    };
    EXPECT_THAT(comments("Rows"), ElementsAre("first"));
    EXPECT_TRUE(comments("Notes").empty());
    EXPECT_EQ(sheets.find("QA.ods")->sheets.size(), 2u) << "no waveforms: the mode shown at the press";
}

// An export pressed before the book it goes to is known goes where the lists show at its turn,
// from the start cell of then: pressed while New Book makes its book (its job not yet done, or
// New Book still waiting its turn), into the new book at its A1; pressed while the list showed a
// placeholder, into the book chosen by the turn. Never into the book before at another's cell.
TEST_F(SpreadsheetPanelTest, anExportPressedBeforeItsBookIsKnownGoesWhereTheListsShowAtItsTurn) {
    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<void()> meanwhile; // before the turn
        std::string row;                 // where the row went
    };
    const auto send = [this] { QTest::mouseClick(w->boxSendExcel, Qt::LeftButton); };
    const auto newBook = [this] { QTest::mouseClick(w->boxInitExcel, Qt::LeftButton); };
    const Case cases[] = {
        {"New Book, then Send at once",
         [&] {
             newBook();
             send();
         },
         [] {}, "Untitled 1/Sheet2:1"},
        {"New Book, then File > Export this Exposure at once",
         [&] {
             newBook();
             w->mnuThisToExcel->trigger();
         },
         [] {}, "Untitled 1/Sheet2:1"},
        {"New Book waiting its turn, then Send",
         [&] {
             hold();
             newBook();
             send();
         },
         [] {}, "Untitled 1/Sheet2:1"},
        {"Send while the list shows no book, which is chosen before the turn",
         [&] {
             hold();
             w->combBooks->setCurrentIndex(0); // "No Book Selected"
             send();
         },
         [&] {
             w->combBooks->setCurrentIndex(w->combBooks->findText("QA.ods"));
             settle();
         },
         "QA.ods/Rows:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheets.running = true;
        sheets.books.clear();
        sheets.addBook("QA.ods", {"Rows", "Notes"});
        open();
        clsData& log = *w->session().gData;
        log.ParseData(record("record_v600_rf.txt"), true, true);
        log.SetComment(1, "first");
        log.ExpSelected(1);
        chooseBook("QA.ods");
        ASSERT_EQ(w->combSheets->currentText(), "Rows");
        setStartCell("A7");
        w->combExport->setCurrentIndex(1); // "This exposure"
        c.press();
        c.meanwhile();
        runQueued();
        EXPECT_THAT(where("first"), ElementsAre(c.row));
        gate = {};
    }
}

// A press that saw no exposure on screen (a log being read, or about to be replaced, an empty log)
// means the exposure shown at its turn: Send and the File menu's exports pressed during a long
// Open, or while an Open waits its turn, wait for it and export the exposure the opened log shows;
// a log still empty at the turn is told as the export tells it.
TEST_F(SpreadsheetPanelTest, anExportPressedWhileNoExposureIsShownExportsTheOneShownAtItsTurn) {
    enum class When { DuringALongOpen, BehindAnOpen, OnAnEmptyLogARecordFills, OnAnEmptyLog };
    struct Case {
        const char* name;
        int mode;                // Send's mode, or -1: the File menu's item
        QAction* frmMain::*item; // with mode -1
        When when;
    };
    const Case cases[] = {
        {"Send (this exposure) during a long Open", 1, nullptr, When::DuringALongOpen},
        {"File > Export Waveforms during a long Open", -1, &frmMain::mnuChartToExcel, When::DuringALongOpen},
        {"File > Export this Exposure while an Open waits", -1, &frmMain::mnuThisToExcel, When::BehindAnOpen},
        {"Send (waveforms) on an empty log that a record fills", 0, nullptr, When::OnAnEmptyLogARecordFills},
        {"Send (waveforms) on a log still empty at the turn", 0, nullptr, When::OnAnEmptyLog},
    };
    const std::string big = dataFile("big.xml"), small = dataFile("small.xml");
    writeLongLogFile(big, record("record_v600_rf.txt"), 3000);
    writeLogFile(small, record("record_v600_rf.txt"), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheets.running = true;
        sheets.books.clear();
        sheets.addBook("QA.ods", {"Rows"});
        open();
        chooseBook("QA.ods");
        if (c.mode >= 0) w->combExport->setCurrentIndex(c.mode);
        const auto press = [&] {
            if (c.mode >= 0)
                QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
            else
                (w.get()->*c.item)->trigger();
        };
        MainSession& s = w->session();
        switch (c.when) {
        case When::DuringALongOpen:
            s.readSlice = std::chrono::milliseconds(1);
            prompt.scriptFiles({big});
            w->mnuFileOpen->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.gData->ExpCount() > 10; }, 60000));
            ASSERT_TRUE(w->commands().has("open")) << "still reading";
            ASSERT_EQ(s.gData->ExpSelected(), 0) << "nothing shown yet";
            press();
            ASSERT_EQ(w->commands().keys().size(), 2u) << "waits for the open";
            break;
        case When::BehindAnOpen:
            // An exposure of the log before is shown at the press.
            s.gData->ParseData(record("record_v600_mammography.txt"), true, true);
            w->Update_Data();
            prompt.script({platform::MsgResult::No});
            prompt.scriptFiles({small});
            hold();
            w->mnuFileOpen->trigger();
            press();
            break;
        case When::OnAnEmptyLogARecordFills:
            hold();
            press();
            s.gData->ParseData(record("record_v600_rf.txt"), true, true);
            w->Update_Data();
            break;
        case When::OnAnEmptyLog:
            hold();
            press();
            break;
        }
        prompt.calls.clear();
        runQueued();
        const clsData& log = *s.gData;
        const int32_t shown = log.ExpCount();
        ASSERT_EQ(shown, c.when == When::DuringALongOpen ? 3000 : c.when == When::BehindAnOpen ? 3 : shown);
        if (shown == 0) {
            EXPECT_EQ(prompt.texts(), std::vector<std::string>{"No exposure data or chart to copy"});
        } else if (c.mode == 0 || c.item == &frmMain::mnuChartToExcel) {
            EXPECT_THAT(charts("QA.ods"), ElementsAre("Exposure " + std::to_string(shown)));
        } else {
            EXPECT_TRUE(log.Exposure(shown)->xlExist);
            EXPECT_FALSE(log.Exposure(shown - 1)->xlExist);
            EXPECT_EQ(s.startRow, 2);
        }
        gate = {};
    }
}

// The key of an export carries what its press means: while the first waits, a press of the same
// exposure in the same mode to the same sheet (by Send or the File menu) is the same command and
// is not taken; another exposure, another mode or another sheet is another command, and runs.
TEST_F(SpreadsheetPanelTest, exportsMeaningDifferentThingsAreTwoCommands_theSameThingTwiceIsOne) {
    clsData& log = twoExposuresForQA();
    w->combExport->setCurrentIndex(1); // "This exposure"
    hold();
    const auto send = [this] { QTest::mouseClick(w->boxSendExcel, Qt::LeftButton); };
    const auto queued = [this] { return w->commands().keys().size() - 1; };
    log.ExpSelected(1);
    send();
    ASSERT_EQ(queued(), 1u);
    send();
    w->mnuThisToExcel->trigger();
    EXPECT_EQ(queued(), 1u) << "the same exposure, the same way, to the same sheet";
    log.ExpSelected(2);
    send();
    EXPECT_EQ(queued(), 2u) << "another exposure";
    w->mnuChartToExcel->trigger();
    EXPECT_EQ(queued(), 3u) << "the same exposure in another mode";
    w->combSheets->setCurrentIndex(w->combSheets->findText("Notes"));
    send();
    EXPECT_EQ(queued(), 4u) << "the same exposure to another sheet";
    runQueued();
    EXPECT_THAT(where("first"), ElementsAre("QA.ods/Rows:1"));
    EXPECT_THAT(where("second"), ElementsAre("QA.ods/Rows:2", "QA.ods/Notes:3"));
    EXPECT_THAT(charts("QA.ods"), ElementsAre("Exposure 2"));
}

// All Exposures acts on the log its press saw: when that log has been replaced by the command's
// turn, nothing of the new one is exported and nothing is asked.
TEST_F(SpreadsheetPanelTest, allExposuresPressedForALogReplacedBeforeItsTurnExportsNothing) {
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows"});
    open();
    MainSession& s = w->session();
    s.gData->ParseData(record("record_v600_rf.txt"), true, true);
    chooseBook("QA.ods");
    hold();
    w->mnuAllToExcel->trigger();
    prompt.script({platform::MsgResult::No}); // the old log is not saved
    s.mnuFileNew_Click();
    s.gData->ParseData(record("record_v600_mammography.txt"), true, true);
    s.gData->SetComment(1, "new");
    runQueued();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{MainSession::SaveQuestion});
    EXPECT_TRUE(where("new").empty());
    EXPECT_EQ(s.startRow, 1);
}

// The File menu's three exports, chosen with the mouse: the waveforms of the exposure shown with
// their chart, its row, and the rows of all, each after its question where it has one.
TEST_F(SpreadsheetPanelTest, theFileMenusExportsChosenWithTheMouse) {
    struct Case {
        QAction* frmMain::*item;
        std::vector<std::string> asked;
        std::vector<std::string> first, second; // where the rows went
        std::vector<std::string> charts;
    };
    const std::string at = " cell A1\r\nin book: QA.ods , sheet: Rows";
    const Case cases[] = {
        {&frmMain::mnuChartToExcel, {}, {}, {}, {"Exposure 2"}},
        {&frmMain::mnuThisToExcel, {"Export exposure to excel at" + at}, {}, {"QA.ods/Rows:1"}, {}},
        {&frmMain::mnuAllToExcel,
         {"Export all exposures to excel starting at" + at},
         {"QA.ods/Rows:1"},
         {"QA.ods/Rows:2"},
         {}},
    };
    for (const Case& c : cases) {
        sheets.running = true;
        sheets.books.clear();
        sheets.addBook("QA.ods", {"Rows"});
        open();
        QAction* item = w.get()->*c.item;
        SCOPED_TRACE(item->text().toStdString());
        clsData& log = *w->session().gData;
        log.ParseData(record("record_v600_rf.txt"), true, true);
        log.ParseData(record("record_v600_rf.txt"), true, true);
        log.SetComment(1, "first");
        log.SetComment(2, "second");
        w->Update_Data(); // the second shown
        chooseBook("QA.ods");
        prompt.calls.clear();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w->mnuFile->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->mnuFile->isVisible(); }, 5000));
        QTest::mouseClick(w->mnuFile, Qt::LeftButton, {}, w->mnuFile->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->commands().idle(); }, 120000));
        settle();
        EXPECT_EQ(prompt.texts(), c.asked);
        EXPECT_EQ(where("first"), c.first);
        EXPECT_EQ(where("second"), c.second);
        EXPECT_EQ(charts("QA.ods"), c.charts);
    }
}

} // namespace
