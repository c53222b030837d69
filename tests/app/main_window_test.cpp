/*
 * Checks the main window that the fixture's start() builds, with no log loaded, by showing it,
 * sending it Qt events or calling its handlers, and then reading back widgets, the session and the
 * layout in twips. Each test gets a fresh window and data folder, and the fixture ends the window
 * before APPDATA is put back. The icon test calls SetIcon on a plain owner and dialog and needs no
 * window. The last test also saves the painted window when MIRELON_SCREENSHOT names a path.
 */
#include "main_window_fixture.h"

#include "app/window_icon.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, opensTitledMirelonAndCloses) {
    frmMain& f = start();
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Mirelon"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.close());
}

// A non-empty list of sizes and a 32x32 pixmap show that the icon has images to draw, which a
// merely non-null icon does not prove.
TEST_F(MainWindow, windowIconIsTheProgramsOwn) {
    frmMain& f = start();
    const QIcon icon = f.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

// "AAA" with alsoOwner on sets the dialog's icon and its top owner's. "NONE" with alsoOwner off
// clears only the dialog's icon.
TEST_F(MainWindow, setIconReachesTheTopOwnerAndAMissingIconClearsIt) {
    QWidget owner;
    QDialog child(&owner);
    SetIcon(&child, "AAA", true);
    EXPECT_FALSE(owner.windowIcon().isNull());
    EXPECT_FALSE(child.windowIcon().isNull());
    SetIcon(&child, "NONE", false);
    EXPECT_TRUE(child.windowIcon().isNull());
    EXPECT_FALSE(owner.windowIcon().isNull()) << "alsoOwner off leaves the owner";
}

// Qt keeps a widget no smaller than its minimum size, so asking for 500x300 still leaves at least
// 834x563.
TEST_F(MainWindow, minimumSizeIs834By563Pixels) {
    frmMain& f = start();
    EXPECT_EQ(f.minimumSize(), QSize(834, 563));
    f.resize(500, 300);
    EXPECT_GE(f.width(), 834);
    EXPECT_GE(f.height(), 563);
}

// The event is sent before show(), so the window is not active and the change counts as a
// deactivation. Sent again once the window is active, it leaves AppLostFocus set.
TEST_F(MainWindow, deactivationMarksTheBookListStaleAndActivationDoesNotClearIt) {
    frmMain& f = start();
    EXPECT_FALSE(f.session().AppLostFocus);
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&f, &change); // not the active window: deactivated
    EXPECT_TRUE(f.session().AppLostFocus);
    f.show();
    f.activateWindow();
    QApplication::sendEvent(&f, &change);
    EXPECT_TRUE(f.session().AppLostFocus);
}

// The spy must see exactly one signal. A wheel event that climbs from the viewport through its
// parents must not be reported again at each level.
TEST_F(MainWindow, wheelOverAnyPaneReachesTheWindowOnce) {
    frmMain& f = start();
    f.show();
    QSignalSpy spy(&f, &frmMain::mouseWheelMoved);
    const QPointF local(10, 10);
    QWheelEvent wheel(local, f.DataGrid->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.DataGrid->viewport(), &wheel);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 8); // MK_CONTROL
    EXPECT_EQ(spy.at(0).at(1).toInt(), -120);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("8"));
}

// "FRMMAIN" finds the window although the cases differ. The plain widget named "FrmStatus" is
// counted once it exists, and it also takes the wait cursor, so both calls reach widgets that are
// not frmMain's children.
TEST_F(MainWindow, countLoadedFormsComparesNamesWithoutCase) {
    frmMain& f = start();
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmStatus")), 0);
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("FRMMAIN")), 1);
    QWidget status;
    status.setObjectName(QStringLiteral("FrmStatus"));
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmStatus")), 1);
    f.SetMousePointer(11);
    EXPECT_EQ(status.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(f.DataGrid->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(f.VectorDataChart->cursor().shape(), Qt::WaitCursor);
    f.SetMousePointer(0);
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
}

// Both drags overshoot on purpose, so the gray bar stops at its limits: 2000 twips from the top
// and outer - 2000 from the bottom. With outer = 9000, for example, the lower limit is 7000.
// MouseUp hides the gray bar and moves the real splitter to it.
TEST_F(MainWindow, splitterDragStaysWithinItsLimits) {
    frmMain& f = start();
    f.show();
    const int32_t outer = pixelsToTwips(f.frameGeometry().height());
    f.HSplitter_MouseDown();
    EXPECT_FALSE(f.HSplitterGray->isHidden());
    f.HSplitter_MouseMove(-100000);
    EXPECT_EQ(f.layoutTwips().HSplitterGray.top, 2000);
    f.HSplitter_MouseUp();
    EXPECT_TRUE(f.HSplitterGray->isHidden());
    EXPECT_EQ(f.layoutTwips().HSplitter.top, 2000);
    EXPECT_EQ(f.HSplitter->y(), twipsToPixels(2000));
    f.HSplitter_MouseDown();
    f.HSplitter_MouseMove(100000);
    EXPECT_EQ(f.layoutTwips().HSplitterGray.top, outer - 2000);
    f.HSplitter_MouseUp();
    // The chart keeps at least its 1000 twips, so the splitter may come back up a little.
    EXPECT_LE(f.layoutTwips().HSplitter.top, outer - 2000);
    EXPECT_GT(f.VectorDataChart->height(), 0);
}

// Hiding the chart makes the grid taller. Showing chart and comment again gives back exactly the
// first height. The settings file is written with CRLF line ends under [Show].
TEST_F(MainWindow, viewItemsLayTheWindowOutAgain) {
    frmMain& f = start();
    f.show();
    const int gridWithChart = f.DataGrid->height();
    f.mnuViewChart->trigger();
    EXPECT_FALSE(f.session().viewChart);
    EXPECT_TRUE(f.VectorDataChart->isHidden());
    EXPECT_GT(f.DataGrid->height(), gridWithChart);
    f.mnuViewComment->trigger();
    EXPECT_TRUE(f.txtComment->isHidden());
    EXPECT_EQ(f.layoutTwips().DataGrid.height, f.layoutTwips().boxStartStop.top - 760 - 60);
    f.mnuViewChart->trigger();
    f.mnuViewComment->trigger();
    EXPECT_FALSE(f.VectorDataChart->isHidden());
    EXPECT_EQ(f.DataGrid->height(), gridWithChart);
    // The chart flag reaches the settings file at exit.
    f.mnuViewChart->trigger();
    EXPECT_TRUE(f.close());
    EXPECT_NE(TempDir::read(dataFile("mirelon.ini")).find("[Show]\r\nChart=False\r\n"), std::string::npos);
}

// The fixture's two devices carry COM 1 and 3. The empty settings pick entry 0, so COM is 1. The
// focus-out must neither rebuild the list nor undo the choice.
TEST_F(MainWindow, theShownPortIsTheComSettingFromStartUpAndAfterEveryChoice) {
    frmMain& f = start();
    ASSERT_EQ(f.comboboxPorts->count(), 2);
    EXPECT_EQ(f.comboboxPorts->currentIndex(), 0);
    EXPECT_EQ(f.session().ctx.COM, 1) << "the setting named no port: the first entry shown";
    // A choice counts at once, without leaving the list.
    f.comboboxPorts->setCurrentIndex(1);
    EXPECT_EQ(f.session().ctx.COM, 3);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f.comboboxPorts, &out);
    EXPECT_EQ(f.session().ctx.COM, 3);
    EXPECT_EQ(f.comboboxPorts->count(), 2);
    EXPECT_EQ(f.comboboxPorts->currentIndex(), 1);
}

// The pixel sits 3 pixels from the right edge, just under the menu bar. The test waits for the
// window to be exposed so that grab() shows it as drawn.
TEST_F(MainWindow, screenshotAfterStartUp) {
    frmMain& f = start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), f.width());
    // The window's background colour shows between the panes.
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, f.menuBar()->height() + 2), QColor(60, 60, 60));
    // MIRELON_SCREENSHOT=path keeps the picture (the README's screenshot is made this way).
    if (const char* path = std::getenv("MIRELON_SCREENSHOT")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    }
}

} // namespace
