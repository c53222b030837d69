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

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <algorithm>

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
    QStringList entries(const QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    excel::MemorySpreadsheet sheets;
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
    sheets.running = true;
    sheets.addBook("QA.ods", {"Rows", "Notes"});
    open();
    clsData& log = *w->session().gData;
    log.ParseData(record("record_v600_rf.txt"), true, true);
    log.ParseData(record("record_v600_mammography.txt"), true, true);
    log.SetComment(1, "first");
    log.SetComment(2, "second");
    chooseBook("QA.ods");
    ASSERT_EQ(w->combSheets->currentText(), "Rows");
    log.ExpSelected(1);
    w->combExport->setCurrentIndex(1); // "This exposure"

    Gate gate;
    w->commands().submit("hold", [&gate] { return heldAt(gate); });
    QTest::mouseClick(w->boxSendExcel, Qt::LeftButton);
    ASSERT_TRUE(w->commands().has("send")) << "waiting its turn";
    log.ExpSelected(2);
    w->combSheets->setCurrentIndex(w->combSheets->findText("Notes"));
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
}

} // namespace
