// Tab and Shift+Tab in the main window on a desktop (tests/tools/on_desktop.sh), typed through the
// X server: after an exposure the keyboard goes round the controls the user sees, in reading
// order, never into the value grid under the tiles, and the screen shows where it is.
#include "desktop/desktop_input.h"
#include "desktop/program_on_desktop.h"

#include "platform/qt/box_button.h"
#include "platform/qt/focus_mark.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <set>

namespace e2e {
namespace {

class KeyboardReachOnDesktop : public ProgramOnDesktop {
  protected:
    // The controls the user sees, in reading order: the spreadsheet panel, the exposure
    // navigator, the comment box, the chart, and the bottom row.
    std::vector<QWidget*> readingOrder() const {
        return {w->boxInitExcel,    w->combBooks,     w->combSheets,  w->StartCell,  w->boxSelectedExcel,
                w->boxSendExcel,    w->combExport,    w->txtExposure, w->txtComment, w->VectorDataChart,
                w->txtTavoSettings, w->comboboxPorts, w->boxStartStop};
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Presses key and waits for the focus to leave from; the keys before it (a Ctrl+C) have been
    // handled by then, as the X server delivers them in order.
    QWidget* press(const char* key, QWidget* from) {
        if (!xdotool({QStringLiteral("key"), QString::fromLatin1(key)})) return nullptr;
        pumpUntil([&] { return focused() != from; }, milliseconds(3000));
        return focused();
    }

    // The screen's picture of the window.
    QImage screenPicture() const { return w->screen()->grabWindow(w->winId()).toImage(); }

    // The ring around target, all of it in the mark's colour, and no such pixel elsewhere.
    bool markShownAround(const QWidget* target) const { return markShownAround(target, screenPicture()); }
    bool markShownAround(const QWidget* target, const QImage& shot) const {
        const QRect inner(target->mapTo(w.get(), QPoint(0, 0)), target->size());
        const QRect outer =
            inner.adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth);
        const QRgb ring = focusMarkColour().rgb();
        int inBand = 0, bandSize = 0, elsewhere = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const bool band = outer.contains(x, y) && !inner.contains(x, y);
                const bool isRing = (shot.pixel(x, y) & 0xFFFFFF) == (ring & 0xFFFFFF);
                bandSize += band;
                inBand += band && isRing;
                elsewhere += !band && isRing;
            }
        return bandSize > 0 && inBand == bandSize && elsewhere == 0;
    }
    bool noRingShown(const QImage& shot) const {
        const QRgb ring = focusMarkColour().rgb() & 0xFFFFFF;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == ring) return false;
        return true;
    }

    // What a copy of the value grid would put on the clipboard: any of its cells.
    std::set<QString> gridCells() const {
        std::set<QString> cells;
        for (int r = 0; r < w->DataGrid->rowCount(); ++r)
            for (int c = 0; c < w->DataGrid->columnCount(); ++c)
                if (const auto* item = w->DataGrid->item(r, c); item && !item->text().isEmpty())
                    cells.insert(item->text());
        return cells;
    }
};

TEST_F(KeyboardReachOnDesktop, tabAndShiftTabGoRoundTheVisibleControlsWithAMarkAndNeverIntoTheGrid) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    instrument->sendRecord(fixture("record_v600_rf_curves.txt")); // curves long enough to zoom into
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && engine().idle() && newestShown(); }));
    // Stopped again, so the port list can be chosen from too.
    ASSERT_TRUE(clickAt(w->boxStartStop));
    ASSERT_TRUE(pumpUntil([this] { return w->session().linkStopped && w->comboboxPorts->isEnabled(); }));
    const std::set<QString> cells = gridCells();
    ASSERT_GE(cells.size(), 6u);
    ASSERT_TRUE(w->PictureGrid->isVisible()) << "the tiles lie over the grid";

    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    ASSERT_TRUE(pumpUntil([this] { return markShownAround(w->txtComment); }));

    const QString none = QStringLiteral("nothing copied");
    const auto walk = [&](const char* key) {
        std::vector<QWidget*> seen;
        QWidget* at = focused();
        QGuiApplication::clipboard()->setText(none);
        for (int i = 0; i < 25; ++i) {
            QWidget* next = press(key, at);
            // The Ctrl+C typed on the control before: nothing of the grid was copied.
            const QString copied = QGuiApplication::clipboard()->text();
            EXPECT_EQ(cells.count(copied), 0u) << "copied the grid's \"" << copied.toStdString() << "\" on "
                                               << (at ? at->objectName().toStdString() : "nothing");
            EXPECT_NE(next, w->DataGrid) << key << " " << i + 1;
            EXPECT_NE(next, at) << "the focus did not move on with " << key << " " << i + 1;
            if (next == nullptr || next == at) return seen;
            seen.push_back(next);
            EXPECT_TRUE(pumpUntil([&] { return markShownAround(next); }))
                << "no focus mark around " << next->objectName().toStdString();
            QGuiApplication::clipboard()->setText(none);
            EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
            at = next;
        }
        press(key, at); // the last Ctrl+C's turn to be checked comes with one more key
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_EQ(cells.count(copied), 0u) << copied.toStdString();
        return seen;
    };

    // Forwards: from the comment box round every visible control once and back to it.
    std::vector<QWidget*> order = readingOrder();
    const auto comment = std::find(order.begin(), order.end(), w->txtComment);
    std::rotate(order.begin(), comment + 1, order.end()); // the chart first, the comment box last
    const std::vector<QWidget*> forward = walk("Tab");
    ASSERT_GE(forward.size(), order.size());
    const auto name = [](const std::vector<QWidget*>& ws) {
        std::string s;
        for (const QWidget* x : ws)
            s += (x ? x->objectName().toStdString() : "-") + " ";
        return s;
    };
    EXPECT_EQ(name({forward.begin(), forward.begin() + static_cast<long>(order.size())}), name(order));
    for (size_t i = order.size(); i < forward.size(); ++i)
        EXPECT_EQ(forward[i], forward[i - order.size()]) << "the cycle repeats itself";

    // Backwards: the same controls in the opposite order.
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus(); }));
    const std::vector<QWidget*> backward = walk("shift+Tab");
    std::vector<QWidget*> reversed(order.rbegin() + 1, order.rend());
    reversed.push_back(w->txtComment);
    ASSERT_GE(backward.size(), reversed.size());
    EXPECT_EQ(name({backward.begin(), backward.begin() + static_cast<long>(reversed.size())}),
              name(reversed));

    // The keys the program already gave still work: "+" and "-" from the comment box, the arrows
    // on the chart.
    EXPECT_EQ(focused(), w->txtComment);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("minus")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("ok")}));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->text() == QStringLiteral("ok"); }));
    EXPECT_EQ(log().Exposure(1)->ExpComment, "ok") << "the minus typed nothing";
    ASSERT_EQ(press("Tab", w->txtComment), w->VectorDataChart);
    EXPECT_FALSE(w->VectorDataChart->IsZoomed());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
    EXPECT_TRUE(pumpUntil([this] { return w->VectorDataChart->IsZoomed(); }));
    EXPECT_EQ(focused(), w->VectorDataChart);
}

// After a menu opened with Alt and a letter is left with Escape, the screen shows where the
// keyboard is: on the menu bar's title, highlighted as an open menu's title is, which Tab moves on;
// a second Escape gives the keyboard back to the control that had it, ring and all.
TEST_F(KeyboardReachOnDesktop, aMenuLeftWithEscapeLeavesTheKeyboardWhereTheScreenShowsIt) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    ASSERT_TRUE(pumpUntil([this] { return markShownAround(w->txtComment); }));
    QMenuBar* bar = w->menuBar();
    // The menu bar as it draws itself now (the screen may lag behind by a repaint).
    const auto barPicture = [bar] { return bar->grab().toImage(); };
    const QImage plain = barPicture();
    // The titles that look other than without the keyboard: most of their pixels changed.
    const auto litTitles = [&] {
        const QImage now = barPicture();
        std::vector<QAction*> lit;
        for (QAction* title : bar->actions()) {
            const QRect r = bar->actionGeometry(title);
            int changed = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    changed += now.pixel(x, y) != plain.pixel(x, y);
            if (changed * 2 > r.width() * r.height()) lit.push_back(title);
        }
        return lit;
    };
    // Where the keyboard is, as the window shows it: the lit title while the menu bar has it, the
    // ring around the control that has it otherwise; nothing else marked.
    const auto keyboardShown = [&] {
        const QImage shot = screenPicture();
        if (focused() == bar)
            return litTitles() == std::vector<QAction*>{bar->activeAction()} && noRingShown(shot);
        return focused() != nullptr && litTitles().empty() && markShownAround(focused(), shot);
    };

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+v")}));
    ASSERT_TRUE(pumpUntil([this] { return w->mnuView->isVisible(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(pumpUntil([this] { return !w->mnuView->isVisible(); }));
    EXPECT_TRUE(pumpUntil(keyboardShown)) << "after Escape";
    const QAction* before = bar->activeAction();
    const QWidget* from = focused();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(pumpUntil([&] { return focused() != from || bar->activeAction() != before; }));
    EXPECT_TRUE(pumpUntil(keyboardShown)) << "after Tab";
    // Back in the window, where it was.
    if (focused() == bar) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(pumpUntil([&] { return focused() != bar; }));
    }
    EXPECT_TRUE(pumpUntil([this] { return markShownAround(w->txtComment); }));
    EXPECT_TRUE(litTitles().empty());
}

} // namespace
} // namespace e2e
