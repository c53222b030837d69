// Tab and Shift+Tab in the main window on a desktop (tests/tools/on_desktop.sh), typed through the
// X server: after an exposure the keyboard goes round the controls the user sees, in reading
// order, never into the value grid under the tiles, and the screen shows where it is.
#include "desktop/desktop_input.h"
#include "desktop/program_on_desktop.h"

#include "link/core/commands.h"
#include "link/tab_strip.h"
#include "link/tavo_settings_dialog.h"
#include "platform/qt/box_button.h"
#include "platform/qt/focus_mark.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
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
    // handled by then, as the X server delivers them in order. A loaded machine makes the wait
    // longer, never red: the bound is for a key that never arrives.
    QWidget* press(const char* key, QWidget* from) {
        if (!xdotool({QStringLiteral("key"), QString::fromLatin1(key)})) return nullptr;
        pumpUntil([&] { return focused() != from; }, std::chrono::seconds(30));
        return focused();
    }

    // The screen's picture of a window of the program (the main window unless given).
    QImage screenPicture(const QWidget* window = nullptr) const {
        if (window == nullptr) window = w.get();
        return window->screen()->grabWindow(window->winId()).toImage();
    }

    // The ring around target, all of it in the mark's colour, and no such pixel elsewhere in its
    // window.
    bool markShownAround(const QWidget* target) const {
        return markShownAround(target, screenPicture(target->window()));
    }
    bool markShownAround(const QWidget* target, const QImage& shot) const {
        const QRect inner(target->mapTo(target->window(), QPoint(0, 0)), target->size());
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

// Instrument Settings from the keyboard, as the instrument has them ("20 min", "Minute"): Tab
// lands in each option group on the chosen option, ring and all, so Space there changes nothing
// and OK writes back what the instrument had; the next showing starts on the tab strip again, not
// on the OK that put the last one away.
TEST_F(KeyboardReachOnDesktop, instrumentSettingsByKeysLandOnTheChosenOptionsAndStartAtTheTopEachTime) {
    using namespace tavoconfig;
    TavoTRX::ConfigBytes record{};
    record[TimeUnit] = 1;     // Minute
    record[AutoPowerOff] = 1; // 20 min
    instrument->setConfig(record);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    ASSERT_TRUE(pumpUntil([this] { return w->mnuTavoSettings->isEnabled(); }));
    frmTavoSettings& d = w->link().tavoSettings();
    const auto key = [](const char* k) { return xdotool({QStringLiteral("key"), QString::fromLatin1(k)}); };
    // File > Instrument Settings by the keyboard; the user's part runs once the dialog has the keys.
    const auto open = [&](const std::function<void()>& part) {
        bool done = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &d || !d.isActiveWindow()) return;
            watch.stop();
            part();
            done = true;
        });
        watch.start(10);
        ASSERT_TRUE(key("alt+f"));
        ASSERT_TRUE(pumpUntil([this] { return w->mnuFile->isVisible(); }));
        for (int i = 0; i < 6 && w->mnuFile->activeAction() != w->mnuTavoSettings; ++i) {
            QAction* from = w->mnuFile->activeAction();
            ASSERT_TRUE(key("Up"));
            ASSERT_TRUE(pumpUntil([&] { return w->mnuFile->activeAction() != from; }));
        }
        ASSERT_EQ(w->mnuFile->activeAction(), w->mnuTavoSettings);
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(pumpUntil([&] { return done && w->commands().idle(); }, std::chrono::seconds(15)));
    };
    // Tab (or another key) until the focus is on target, at most ten times.
    const auto tabTo = [&](const char* k, QWidget* target) {
        for (int i = 0; i < 10 && focused() != target; ++i)
            press(k, focused());
        return focused() == target;
    };
    const auto checkedIn = [&](int byte) { return d.group(byte)->checkedId(); };

    open([&] {
        EXPECT_EQ(focused(), d.tabBox);
        // General: the third Tab after the delay lists.
        for (int i = 0; i < 4; ++i)
            press("Tab", focused());
        EXPECT_EQ(focused(), d.enmAutoPowerOff->button(1)) << "20 min, not 5 min";
        EXPECT_TRUE(pumpUntil([&] { return markShownAround(focused()); }));
        ASSERT_TRUE(key("space"));
        ASSERT_TRUE(tabTo("shift+Tab", d.tabBox));
        press("Right", nullptr);
        ASSERT_TRUE(pumpUntil([&] { return d.fraUnits->isVisible(); }));
        // Units: down the left column, "Minute" second.
        press("Tab", focused());
        press("Tab", focused());
        EXPECT_EQ(focused(), d.enmTimeUnit->button(1)) << "Minute, not Second";
        EXPECT_TRUE(pumpUntil([&] { return markShownAround(focused()); }));
        ASSERT_TRUE(key("space"));
        ASSERT_TRUE(tabTo("Tab", d.OKBox));
        EXPECT_EQ(checkedIn(AutoPowerOff), 1);
        EXPECT_EQ(checkedIn(TimeUnit), 1);
        ASSERT_TRUE(key("space"));
    });
    EXPECT_TRUE(d.Ok);
    const std::vector<FrameBytes> sent = instrument->commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), TavoTRX::FrameSetConfig(record)), 1)
        << "OK wrote back what the instrument had";

    // Shown again, on the page it was closed on, with the keyboard at the top.
    open([&] {
        EXPECT_TRUE(d.fraUnits->isVisible());
        EXPECT_EQ(focused(), d.tabBox);
        EXPECT_TRUE(pumpUntil([&] { return markShownAround(d.tabBox); }));
        ASSERT_TRUE(key("Escape"));
    });
    EXPECT_FALSE(d.Ok);
}

} // namespace
} // namespace e2e
