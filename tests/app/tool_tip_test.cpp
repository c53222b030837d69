// Explanatory tips: their properties, tools, timing, and the two tips of the main window.
#include "main_window_fixture.h"

#include "app/tool_tip.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// The pointer entering widget w at pos, as the window system reports it.
void enter(QWidget* w, QPoint pos) {
    // The event carries pos three ways (in w, in w's top-level window and on the screen), so the
    // tip sees the same positions a real crossing into w would give.
    QEnterEvent e(pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
}
void moveTo(QWidget* w, QPoint pos) {
    // A move with no button held, sent straight to w, so hovering is simulated even when the
    // window is not under the real pointer.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// When a window was shown and hidden, on the test's clock.
class ShowTimes : public QObject {
  public:
    // The clock is held by reference and must outlive this filter; the times it records are
    // comparable with the test's delays because both use that same clock.
    ShowTimes(QWidget* w, const QElapsedTimer& clock) : clock_(clock) { w->installEventFilter(this); }
    // Each stays -1 until its event is seen.
    qint64 shown = -1, hidden = -1;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) shown = clock_.elapsed();
        // A Hide before any Show is ignored, so hidden only marks the end of a showing; a later
        // Show overwrites shown, so the last showing counts.
        if (e->type() == QEvent::Hide && shown >= 0) hidden = clock_.elapsed();
        // Returning false lets the window still handle every event.
        return false;
    }

  private:
    const QElapsedTimer& clock_;
};

TEST(ToolTip, aNewTipIsAStandardYellowTip) {
    clsToolTip tip;
    EXPECT_EQ(tip.Style(), 1);
    EXPECT_FALSE(tip.balloon());
    EXPECT_EQ(tip.TipWidth(), 450);
    EXPECT_EQ(tip.BkColor(), 0xEEFFFF);
    EXPECT_EQ(tip.TxtColor(), 0);
    EXPECT_EQ(tip.DelayTime(), 500);
    EXPECT_EQ(tip.VisibleTime(), 2000);
}

TEST(ToolTip, styleSwitchesBetweenBalloonAndStandard) {
    clsToolTip tip;
    tip.Style(1);
    EXPECT_FALSE(tip.balloon());
    tip.Style(2);
    EXPECT_TRUE(tip.balloon());
    // Only 1 and 2 change the look; any other number is stored and read back, but the balloon
    // setting from the last valid style stays.
    tip.Style(7); // no style: the look stays
    EXPECT_TRUE(tip.balloon());
    EXPECT_EQ(tip.Style(), 7) << "reads back what was written";
    tip.Style(1);
    EXPECT_FALSE(tip.balloon());
}

TEST(ToolTip, toolsByWidgetAndByRectangle) {
    QWidget owner;
    owner.resize(200, 100);
    clsToolTip tip;
    tip.SetToolTipObj(&owner, "whole");
    // The rectangle is given as left, top, right, bottom: (10, 10, 50, 40) becomes QRect(10, 10,
    // 40, 30), width 50 - 10 and height 40 - 10.
    tip.SetToolTipItem(&owner, 4, 10, 10, 50, 40, "part", true);
    ASSERT_EQ(tip.tools().size(), 2u);
    EXPECT_EQ(tip.tools().back().rect, QRect(10, 10, 40, 30));
    EXPECT_TRUE(tip.tools().back().centre);
    tip.AjustItemRect(&owner, 4, 0, 0, 20, 20);
    EXPECT_EQ(tip.tools().back().rect, QRect(0, 0, 20, 20));
    // Without an id only the whole-widget tool goes; the tool with id 4 stays.
    tip.DelToolTip(&owner); // -1: the whole-widget tool
    ASSERT_EQ(tip.tools().size(), 1u);
    EXPECT_EQ(tip.tools().front().text, QStringLiteral("part"));
    tip.DelToolTip(&owner, 4);
    EXPECT_TRUE(tip.tools().empty());
}

TEST(ToolTip, showsAfterItsDelayForItsVisibleTime) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    clsToolTip tip;
    tip.DelayTime(150);
    tip.VisibleTime(300);
    tip.TipWidth(120);
    tip.BkColor(0x00FF00); // green, as an RGB number
    tip.AddTitle("Title", 1);
    tip.SetToolTipObj(&owner, "A text long enough to wrap at the width of the tip");

    QElapsedTimer clock;
    clock.start();
    // The filter is installed before the pointer enters, so the Show event is caught.
    ShowTimes times(tip.window(), clock);
    enter(&owner, {20, 20});
    // Right after entering, the 150 ms delay has not yet run out.
    EXPECT_FALSE(tip.window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.window()->isVisible(); }, 3000));
    EXPECT_GE(times.shown, 150);
    // The long text wraps within TipWidth, so the window is at most 120 wide.
    EXPECT_LE(tip.window()->width(), 120);
    EXPECT_EQ(tip.window()->content().title, QStringLiteral("Title"));
    EXPECT_EQ(tip.window()->content().background, QColor(0, 255, 0));
    EXPECT_FALSE(tip.window()->content().balloon);
    // The pointer moving inside the same tool keeps the tip.
    moveTo(&owner, {30, 30});
    EXPECT_TRUE(tip.window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.window()->isVisible(); }, 3000));
    // It hides after VisibleTime (300 ms), well before the default 2000 ms, so the setting took
    // effect.
    EXPECT_GE(times.hidden - times.shown, 300);
    EXPECT_LT(times.hidden - times.shown, 2000);
}

TEST(ToolTip, leavingOrMovingOffARectangleHidesTheTip) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    clsToolTip tip;
    // A delay of 0 still shows the tip later, through the event loop, which is why each show below
    // is waited for.
    tip.DelayTime(0);
    tip.SetToolTipItem(&owner, 1, 0, 0, 50, 50, "corner");
    moveTo(&owner, {10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.window()->isVisible(); }, 2000));
    // The point (150, 80) is outside the 0..50 rectangle, so the tip hides at once, without
    // waiting.
    moveTo(&owner, {150, 80});
    EXPECT_FALSE(tip.window()->isVisible());
    moveTo(&owner, {10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.window()->isVisible(); }, 2000));
    leave(&owner);
    EXPECT_FALSE(tip.window()->isVisible());
}

TEST(ToolTip, aShownTipLeavesThePointerToItsTool) {
    // A tip that took the pointer would hide itself at once (the tool is left) and come back
    // after its delay, over and over.
    for (const int32_t style : {1, 2}) {
        QWidget owner;
        owner.setGeometry(100, 100, 200, 100);
        owner.show();
        clsToolTip tip;
        tip.Style(style);
        tip.DelayTime(0);
        tip.SetToolTipObj(&owner, "text");
        enter(&owner, {20, 20});
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip.window()->isVisible(); }, 2000)) << style;
        // The owner sits at 100, 100 so that its local and screen positions differ; the tip must
        // not cover the screen point under the pointer.
        EXPECT_FALSE(tip.window()->geometry().contains(owner.mapToGlobal(QPoint(20, 20)))) << style;
        EXPECT_TRUE(tip.window()->windowFlags() & Qt::WindowTransparentForInput) << style;
        // Only the balloon's rounded corners are cut away, so none shows black on a plain desktop.
        const QRegion shape = tip.window()->mask();
        // The bottom-left pixel is in the mask only for the standard tip; the balloon's rounded
        // corner cuts it away.
        EXPECT_EQ(shape.contains(QPoint(0, tip.window()->height() - 1)), style == 1) << style;
        EXPECT_TRUE(shape.contains(tip.window()->rect().center())) << style;
    }
}

using MainWindowTips = MainWindowFixture;

TEST_F(MainWindowTips, theKvNoticesExplainThemselvesInBalloons) {
    frmMain& f = start();
    for (int i = 0; i < 2; ++i) {
        // Tip i belongs to notice i + 1, so txtChartInfo[0] has no tip here.
        clsToolTip* tip = f.tipChartInfo[static_cast<size_t>(i)].get();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->balloon());
        EXPECT_EQ(tip->DelayTime(), 100);
        EXPECT_EQ(tip->VisibleTime(), 7000);
        ASSERT_EQ(tip->tools().size(), 1u);
        EXPECT_EQ(tip->tools().front().owner, f.txtChartInfo[static_cast<size_t>(i) + 1]);
        EXPECT_FALSE(tip->tools().front().centre);
    }
    EXPECT_TRUE(f.tipChartInfo[0]->tools().front().text.startsWith(
        QStringLiteral("To view a reliable kV waveform please increase")));
    EXPECT_TRUE(f.tipChartInfo[1]->tools().front().text.endsWith(
        QStringLiteral("Or, activate the display of a reference kV waveform in the Settings menu.")));

    // Resting on the notice shows the balloon with its title.
    f.show();
    f.txtChartInfo[2]->show();
    enter(f.txtChartInfo[2], {5, 5});
    // Notice 2 pairs with tip 1 by the i + 1 rule above, so that tip's window is the one expected
    // to appear.
    TipWindow* shown = f.tipChartInfo[1]->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isVisible(); }, 3000));
    EXPECT_EQ(shown->content().title, QStringLiteral("kV vector out of range"));
    EXPECT_EQ(shown->content().icon, 1);
    EXPECT_TRUE(shown->content().balloon);
    f.close();
    // Closing the window must release the tips, leaving the pointers empty.
    EXPECT_EQ(f.tipChartInfo[0], nullptr) << "released at shutdown";
}

} // namespace
