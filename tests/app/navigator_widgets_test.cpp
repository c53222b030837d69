// The navigator on real widgets: arrows, the number box, "+" and "-" anywhere in the window.
#include "app/exposure_display.h"
#include "app/navigator.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/qt/qt_prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, and that order matters. display needs ctx, source, panes
// and focusArea already built, and nav needs source, display and widgets. source hands out the
// fixture's log by reference, so both objects always see the current log.
struct NavigatorFixture : ::testing::Test {
    ProgramContext ctx;
    clsData log{ctx};
    int32_t focusArea = 0;
    QWidget window;
    DisplayPanes panes = DisplayPanes::create(&window);
    NavigatorWidgets widgets = NavigatorWidgets::create(&window);
    LogSource source = [this]() -> clsData& { return log; };
    ExposureDisplay display{ctx, source, panes, focusArea};
    ExposureNavigator nav{source, display, widgets};
    int shows = 0;

    // Replacing DisplayCaption lets shows count each time an exposure is shown. installKeyPreview
    // on the window is what makes "+" and "-" work from any child control.
    NavigatorFixture() {
        display.DisplayCaption = [this] { ++shows; };
        nav.installKeyPreview(&window);
    }
    // fill resets shows after Update_Data, so each test counts only the showings its own actions
    // caused.
    void fill(int n) {
        for (int i = 1; i <= n; ++i) {
            auto e = std::make_shared<clsExposure>();
            e->context = &ctx;
            e->ExpNumber = 100 + i;
            log.data.push_back(e);
        }
        display.Update_Data();
        shows = 0;
    }
    std::string box() { return platform::fromQt(widgets.txtExposure->text()); }
    std::string panel(int i) { return platform::fromQt(widgets.panels[i]->text()); }
    // Which element of an arrow shows: 0 active, 1 grey.
    int shown(const std::array<QLabel*, 2>& arrow) {
        // Exactly one element of each arrow pair may be visible. The check fails if both are shown
        // or both are hidden.
        EXPECT_NE(arrow[0]->isHidden(), arrow[1]->isHidden());
        return arrow[0]->isHidden() ? 1 : 0;
    }
    // Pressing Return in the box commits the typed text, just as the user would.
    void enter(const QString& typed) {
        widgets.txtExposure->setText(typed);
        QTest::keyClick(widgets.txtExposure, Qt::Key_Return);
    }
};

TEST_F(NavigatorFixture, oneExposure_greyArrowsAndKeysDoNothing) {
    fill(1);
    EXPECT_EQ(box(), "1 of 1");
    EXPECT_EQ(shown(widgets.imgBack), 1);
    EXPECT_EQ(shown(widgets.imgForward), 1);
    // With one exposure, "+" and "-" are taken but neither moves the selection nor shows anything
    // again.
    QTest::keyClick(panes.txtComment, Qt::Key_Plus);
    QTest::keyClick(panes.txtComment, Qt::Key_Minus);
    EXPECT_EQ(log.ExpSelected(), 1);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(panel(0), "Exposure number: 101");
}

TEST_F(NavigatorFixture, typedNumberSelectsThatExposure_lettersRestoreTheBox) {
    fill(12);
    enter(QStringLiteral(" 7 of 12"));
    EXPECT_EQ(log.ExpSelected(), 7);
    EXPECT_EQ(box(), "7 of 12");
    // After a commit, the box is rewritten as "N of count" with all its text selected. A rejected
    // entry like "abc" only restores that text and causes no new showing.
    EXPECT_EQ(widgets.txtExposure->selectedText(), widgets.txtExposure->text());
    EXPECT_EQ(panel(0), "Exposure number: 107");
    EXPECT_EQ(shown(widgets.imgBack), 0);
    EXPECT_EQ(shown(widgets.imgForward), 0);
    EXPECT_EQ(shows, 1);

    enter(QStringLiteral("abc"));
    EXPECT_EQ(log.ExpSelected(), 7);
    EXPECT_EQ(box(), "7 of 12");
    EXPECT_EQ(shows, 1);
}

// With an empty log, Return writes "0 of 0", and leaving the box clears it again.
TEST_F(NavigatorFixture, emptyLog_enterShowsZeroOfZeroAndLeavingEmptiesTheBox) {
    display.Update_Data();
    EXPECT_EQ(box(), "");
    enter(QStringLiteral("3"));
    EXPECT_EQ(box(), "0 of 0");
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(widgets.txtExposure, &out);
    EXPECT_EQ(box(), "");
}

TEST_F(NavigatorFixture, leavingTheBoxGoesToTheTypedExposure) {
    fill(5);
    widgets.txtExposure->setText(QStringLiteral("2"));
    // Losing focus commits the typed text exactly as Return does.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(widgets.txtExposure, &out);
    EXPECT_EQ(log.ExpSelected(), 2);
    EXPECT_EQ(box(), "2 of 5");
}

TEST_F(NavigatorFixture, arrowHalvesJumpOrStep) {
    fill(9);
    log.ExpSelected(5);
    nav.UpdateExposureStatus();
    struct Case {
        bool forward;
        int x;
        int32_t selected;
    };
    // The cases run in order and each starts where the last ended: from 5, back steps to 4, then
    // jumps to 1, then forward steps to 2, then jumps to 9. The final click shows that forward at
    // the last exposure stays put.
    const Case cases[] = {{false, 40, 4}, {false, 10, 1}, {true, 10, 2}, {true, 40, 9}, {true, 40, 9}};
    for (const Case& c : cases) {
        QLabel* active = c.forward ? widgets.imgForward[0] : widgets.imgBack[0];
        QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(c.x, 12));
        EXPECT_EQ(log.ExpSelected(), c.selected) << c.forward << " " << c.x;
    }
    EXPECT_EQ(shown(widgets.imgForward), 1);
    // Clicking element 1 of the back pair, while the back arrow is active, changes nothing.
    QTest::mouseClick(widgets.imgBack[1], Qt::LeftButton, {}, QPoint(10, 12)); // the grey picture
    EXPECT_EQ(log.ExpSelected(), 9);
}

TEST_F(NavigatorFixture, plusAndMinusMoveFromAnyControlAndAreNotTyped) {
    fill(3);
    panes.txtComment->clear();
    // The starting selection is the one Update_Data chose, and "-" moves it to 2. The keys reach
    // the navigator even while the comment field has focus.
    QTest::keyClick(panes.txtComment, Qt::Key_Minus);
    EXPECT_EQ(log.ExpSelected(), 2);
    QTest::keyClicks(panes.txtComment, QStringLiteral("a+b"));
    EXPECT_EQ(log.ExpSelected(), 3);
    // The move showed exposure 3 with its placeholder; the "+" itself was never typed.
    EXPECT_EQ(platform::fromQt(panes.txtComment->text()), "Commentb");
    // "-" in the number box also moves the selection instead of being typed, and the box then
    // shows the new position.
    QTest::keyClick(widgets.txtExposure, Qt::Key_Minus);
    EXPECT_EQ(log.ExpSelected(), 2);
    EXPECT_EQ(box(), "2 of 3");
}

} // namespace
