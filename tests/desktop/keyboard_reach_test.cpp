// Tab and Shift+Tab in the main window on a desktop (tests/tools/on_desktop.sh), typed through the
// X server: after an exposure the keyboard goes round the controls the user sees, in reading
// order, never into the value grid under the tiles, and the screen shows where it is.
#include "desktop/desktop_input.h"
#include "desktop/program_on_desktop.h"

#include "platform/qt/box_button.h"
#include "platform/qt/focus_mark.h"

#include <QApplication>
#include <QClipboard>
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
    bool markShownAround(const QWidget* target) const {
        const QImage shot = screenPicture();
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

} // namespace
} // namespace e2e
