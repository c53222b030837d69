// The whole program against the simulated instrument and a headless LibreOffice Calc of the
// test's own; New Book, the lists and the start cell are used as the user uses them.
#pragma once

#include "app/e2e_fixture.h"
#include "app/spreadsheet_panel.h"
#include "excel/calc/calc_backend.h"
#include "headless_office.h"
#include "platform/qt/box_button.h"

#include <QAbstractItemView>
#include <QApplication>

namespace e2e {

class ProgramWithCalc : public ProgramOnSim {
  protected:
    void SetUp() override {
        office = std::make_unique<HeadlessOffice>();
        excel::calc::CalcOptions o;
        o.profileUrl = office->profileUrl();
        o.probeMs = 60000; // a loaded test machine; the time limits have tests of their own
        o.connectMs = 20000;
        adjustCalc(o);
        calc = std::make_unique<excel::calc::CalcBackend>(o);
        services.spreadsheet = calc.get();
        ProgramOnSim::SetUp();
        if (IsSkipped()) return;
        // The window active with the focus in the start-cell box, as a user finds it: the first
        // click must not put the focus into the book list, whose refresh would meet an office
        // without a document.
        w->StartCell->setFocus();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override {
        ProgramOnSim::TearDown();
        calc.reset();
        office.reset();
    }
    virtual void adjustCalc(excel::calc::CalcOptions&) {}
    // Until the office's answers so far are all shown (the window does not wait for them).
    bool settled(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        return pumpUntil([&] { return !w->spreadsheet().busy(); }, limit);
    }
    // New Book, clicked: the lists show the new book and its first sheet.
    std::string newBook() {
        QTest::mouseClick(w->boxInitExcel, Qt::LeftButton);
        EXPECT_TRUE(settled());
        return w->combBooks->currentText().toStdString();
    }
    std::unique_ptr<excel::Book> book(const std::string& name) {
        auto app = calc->attach();
        return app ? app->book(name) : nullptr;
    }
    void typeStartCell(const QString& keys) {
        w->StartCell->setFocus();
        w->StartCell->selectAll();
        QTest::keyClicks(w->StartCell, keys);
        QTest::keyClick(w->StartCell, Qt::Key_Return);
    }
    // Opens a list with a click and clicks its entry of that text; false when the list did not
    // open or has no such entry.
    bool chooseWithMouse(QComboBox* list, const QString& text) {
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, 5000)) return false;
        const int row = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row < 0) return false;
        // A pop-up takes no choice within a double-click's time of opening (a user is slower).
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        return QTest::qWaitFor([&] { return !view->isVisible(); }, 5000) &&
               QTest::qWaitFor([&] { return !w->spreadsheet().busy(); }, 60000);
    }
    QStringList entries(const QComboBox* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    std::unique_ptr<HeadlessOffice> office;
    std::unique_ptr<excel::calc::CalcBackend> calc;
};

} // namespace e2e
