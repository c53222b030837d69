// The exposure display on real widgets: grid cells and their formats, tiles, settings line,
// comment, chart notices, the focus area, the wheel and the empty display.
#include "app/comment_box.h"
#include "app/exposure_content.h"
#include "app/exposure_display.h"
#include "app/large_values.h"
#include "app/navigator.h"
#include "app/value_grid.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "platform/qt/qt_prompt.h"
#include "recording_chart.h"
#include "support/record_builder.h"
#include "support/scripted_prompt.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using recordbuilder::readFixture;

// Members are built in declaration order, so log and panes exist before display is built from
// them. The display reaches the log only through the lambda, and it shares focusArea by reference:
// focus events write it, and the wheel test sets it directly. RecordingChart::into puts a
// recording chart into the panes in place of the real one, so chart() can inspect what was drawn,
// zoomed and panned.
struct DisplayFixture : ::testing::Test {
    ProgramContext ctx;
    clsData log{ctx};
    int32_t focusArea = 0;
    QWidget window;
    DisplayPanes panes = RecordingChart::into(DisplayPanes::create(&window), &window);
    ExposureDisplay display{ctx, [this]() -> clsData& { return log; }, panes, focusArea};
    std::vector<std::string> steps;

    DisplayFixture() {
        // Each display callback appends a step, so the tests can check which callbacks an update
        // ran and in what order.
        display.UpdateExposureStatus = [this] { steps.push_back("status"); };
        display.ArrangeControls = [this] { steps.push_back("arrange"); };
        display.DisplayCaption = [this] { steps.push_back("caption"); };
        display.SetMousePointer = [this](int32_t p) { steps.push_back("pointer " + std::to_string(p)); };
    }
    RecordingChart& chart() { return *static_cast<RecordingChart*>(panes.VectorDataChart); }
    ValueGridView& grid() { return *panes.DataGrid; }
    std::string text(QLineEdit* box) { return platform::fromQt(box->text()); }
    // Which notice box shows (0 for none).
    int shownNotice() {
        int shown = 0;
        for (int i = 0; i < 3; ++i)
            if (!panes.txtChartInfo[i]->isHidden()) shown = shown ? -1 : i;
        return shown;
    }
    void focus(QWidget* w, QEvent::Type type) {
        // Sending the event directly runs the widget's focus handlers without the window having to
        // be shown or active.
        QFocusEvent e(type);
        QCoreApplication::sendEvent(w, &e);
    }
    // Adds a bare exposure with no values to the log. The shared_ptr in log.data keeps the
    // returned reference valid until the log is cleared.
    clsExposure& addMade(int32_t sensorCode) {
        auto e = std::make_shared<clsExposure>();
        e->context = &ctx;
        e->ExpSensor = sensorCode;
        log.data.push_back(e);
        return *e;
    }
};

// With two records parsed, Update_Data selects the newest (2). It runs status first, then the busy
// pointer (11), the caption, pointer 0 and arrange. The grid is compared cell by cell with
// exposureContent built without a name table. Name cells are plain while value and unit cells are
// bold, right and left aligned, and the current cell is row 0 in the value column.
TEST_F(DisplayFixture, updateData_selectsTheNewestAndFillsEveryPane) {
    log.ParseData(readFixture("record_v600_mammography.txt"));
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();

    EXPECT_EQ(log.ExpSelected(), 2);
    EXPECT_EQ(steps, (std::vector<std::string>{"status", "pointer 11", "caption", "pointer 0", "arrange"}));
    const auto e = log.Exposure(2);
    const ExposureContent c = exposureContent(*e, ctx, nullptr);
    ASSERT_EQ(grid().rowCount(), 3);
    ASSERT_EQ(grid().columnCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid().cellText(r, 0), c.rows[r].name);
        EXPECT_EQ(grid().cellText(r, 1), c.rows[r].value);
        EXPECT_EQ(grid().cellText(r, 2), c.rows[r].unit);
        EXPECT_FALSE(grid().cellBold(r, 0));
        EXPECT_TRUE(grid().cellBold(r, 1));
        EXPECT_TRUE(grid().cellBold(r, 2));
        EXPECT_EQ(grid().cellAlignment(r, 1), Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_EQ(grid().cellAlignment(r, 2), Qt::AlignLeft | Qt::AlignVCenter);
    }
    EXPECT_EQ(grid().cellText(0, 0), "kV");
    EXPECT_EQ(grid().cellText(2, 0), "ExposureTime");
    EXPECT_EQ(grid().currentRow(), 0);
    EXPECT_EQ(grid().currentColumn(), 1);
    EXPECT_EQ(panes.PictureGrid->Tiles(), c.tiles);
    EXPECT_EQ(text(panes.txtTavoSettings), c.settings);
    EXPECT_EQ(text(panes.txtComment), "Comment");
    EXPECT_EQ(chart().drawn, e.get());
    EXPECT_FALSE(chart().drawnGainS);
}

TEST_F(DisplayFixture, emptyLog_showsTheEmptyDisplayAndLeavesTheCaption) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    // A notice box is shown by hand first, so the test can prove that the empty display hides it
    // again.
    panes.txtChartInfo[2]->show();
    log.data.clear();
    steps.clear();

    // With no exposures the selection drops to 0. Only status and arrange run, with no caption or
    // pointer calls. The grid, tiles, settings and chart are cleared, but the comment box still
    // shows the placeholder.
    display.Update_Data();
    EXPECT_EQ(log.ExpSelected(), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"status", "arrange"}));
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_EQ(grid().columnCount(), 0);
    EXPECT_EQ(panes.PictureGrid->TileCount(), 0);
    EXPECT_EQ(text(panes.txtComment), "Comment");
    EXPECT_EQ(text(panes.txtTavoSettings), "");
    EXPECT_EQ(chart().drawn, nullptr);
    EXPECT_EQ(shownNotice(), 0);
}

TEST_F(DisplayFixture, exposureInError_hasItsErrorRowFirst) {
    // The fixture record fails its check. Without a name table the error row keeps the raw name
    // "ExposureError", and its text and comment come from the exposure.
    log.ParseData(readFixture("record_v600_wrong_checksum.txt"));
    display.Update_Data();
    const auto e = log.Exposure(1);
    ASSERT_GE(grid().rowCount(), 1);
    EXPECT_EQ(grid().cellText(0, 0), "ExposureError");
    EXPECT_EQ(grid().cellText(0, 1), e->ErrorString());
    EXPECT_EQ(grid().cellText(0, 2), e->ErrorComment());
    EXPECT_TRUE(grid().cellBold(0, 1));
    ASSERT_GE(panes.PictureGrid->TileCount(), 1);
    EXPECT_TRUE(panes.PictureGrid->Tiles()[0].IsMessage);
}

// The grid has 5 rows: three values, then the two FDD distance rows. Corrected rows grey the value
// and unit cells but never the name cell. Only the AMX-corrected kV row carries a tool tip, and it
// is on all three cells.
TEST_F(DisplayFixture, correctedRows_areGreyAndTheAmxRowExplainsItself) {
    ctx.gAMX4P = true;
    ctx.gSinglePhaseCorrection = true;
    ctx.gFDDCompensation = true;
    ctx.gFDDMeasuredDistance = 700;
    ctx.gFDDCalculatedDistance = 1000;
    clsExposure& e = addMade(sensor::RfHigh);
    e.ExpGenerator = 1;
    e.ExpTavoFirmwareMajor = 4;
    for (const char* v :
         {"<Value Type=\"kV\" Unit=\"kV\">70</Value>", "<Value Type=\"Dose\" Unit=\"Gy\">1</Value>",
          "<Value Type=\"ExposureTime\" Unit=\"s\">1</Value>"}) {
        auto value = std::make_shared<clsValue>();
        value->ParseTo(v, e);
        value->Measured = true;
        e.Values().Add(value);
    }
    display.Update_Data();
    ASSERT_EQ(grid().rowCount(), 5);
    const struct {
        int row;
        std::string name;
        bool corrected;
        std::string tip;
    } rows[] = {
        {0, "kV (AMX4+) (SPC)", true, "This value is calculated"},
        {1, "Dose (FDD)", true, ""},
        {2, "ExposureTime", false, ""},
        {3, "FDD measured distance", true, ""},
        {4, "FDD calculated distance", true, ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(grid().cellText(r.row, 0), r.name);
        EXPECT_EQ(grid().cellCorrected(r.row, 1), r.corrected) << r.row;
        EXPECT_EQ(grid().cellCorrected(r.row, 2), r.corrected) << r.row;
        EXPECT_FALSE(grid().cellCorrected(r.row, 0));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(platform::fromQt(grid().item(r.row, c)->toolTip()), r.tip) << r.row;
    }
    EXPECT_EQ(grid().cellText(3, 1), "700");
    EXPECT_EQ(grid().cellText(4, 2), "mm");
}

// ctx.DisplayReferenceKv is the reference setting that decides between notices 1 and 2. Each case
// starts again from a log holding one exposure.
TEST_F(DisplayFixture, kvNoticeFollowsSensorRangeAndSetting) {
    struct Case {
        int32_t sensorCode;
        bool inRange, reference;
        int notice;
    };
    const Case cases[] = {
        {sensor::Mammography, false, true, 1},
        {sensor::Mammography, false, false, 2},
        {sensor::RfLow, true, false, 0},
        {sensor::mAs, false, true, 0},
    };
    for (const Case& c : cases) {
        log.data.clear();
        addMade(c.sensorCode).kvInRange = c.inRange;
        ctx.DisplayReferenceKv = c.reference;
        display.Update_Data();
        EXPECT_EQ(shownNotice(), c.notice) << c.sensorCode << " " << c.reference;
    }
}

// Grid focus sets the Grid area. Update_Data rebuilds the grid and hands the area back to None.
// Chart focus in and out sets Chart and then None. The settings box claims its own area, and the
// comment box leaves whatever area was last set.
TEST_F(DisplayFixture, focusAreaFollowsThePanes_andTheGridGivesItUpWhenRebuilt) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    focus(&grid(), QEvent::FocusIn);
    EXPECT_EQ(focusArea, focusarea::Grid);
    display.Update_Data();
    EXPECT_EQ(focusArea, focusarea::None);
    focus(chart().widget(), QEvent::FocusIn);
    EXPECT_EQ(focusArea, focusarea::Chart);
    focus(chart().widget(), QEvent::FocusOut);
    EXPECT_EQ(focusArea, focusarea::None);
    focus(panes.txtTavoSettings, QEvent::FocusIn);
    EXPECT_EQ(focusArea, focusarea::Settings);
    focus(panes.txtComment, QEvent::FocusIn); // other controls leave the area alone
    EXPECT_EQ(focusArea, focusarea::Settings);
}

TEST_F(DisplayFixture, wheelZoomsOrPansOnlyTheFocusedChart) {
    struct Case {
        int32_t area, keys;
        int32_t zoomed, panned;
    };
    // The case fields are focus area, key bits, expected zoom and expected pan. With the chart
    // focused, no keys zooms by the wheel delta (120) and key bit 4 pans by it. Bit 8, or 4
    // together with 1 (5), does neither. No other area moves the chart. lastMouseKeys records the
    // keys every time, even when nothing moves.
    const Case cases[] = {
        {focusarea::Chart, 0, 120, 0}, {focusarea::Chart, 4, 0, 120}, {focusarea::Chart, 8, 0, 0},
        {focusarea::Chart, 5, 0, 0},   {focusarea::Grid, 0, 0, 0},    {focusarea::None, 4, 0, 0},
    };
    for (const Case& c : cases) {
        chart().zoomed = chart().panned = 0;
        focusArea = c.area;
        display.MouseWheel(c.keys, 120, 300, 400);
        EXPECT_EQ(chart().zoomed, c.zoomed) << c.area << " " << c.keys;
        EXPECT_EQ(chart().panned, c.panned) << c.area << " " << c.keys;
        EXPECT_EQ(display.lastMouseKeys(), c.keys);
    }
    focusArea = focusarea::Chart;
    // A negative delta (-240) is passed on unchanged as the zoom amount.
    display.MouseWheel(0, -240, 0, 0);
    EXPECT_EQ(chart().zoomed, -240);
    // From these two calls, the fourth flag gives bit 4, and the first, third and fifth flags give
    // bits 1, 8 and 16.
    EXPECT_EQ(mouseKeyState(false, false, false, true, false), 4);
    EXPECT_EQ(mouseKeyState(true, false, true, false, true), 1 | 8 | 16);
}

TEST_F(DisplayFixture, debugGainCheckBoxRedrawsTheSelectedExposure) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    log.ParseData(readFixture("record_v600_mammography.txt"));
    display.Update_Data();
    // The selection is moved to exposure 1 after the update, so the redraw must follow the current
    // selection and not the exposure that was drawn last.
    log.ExpSelected(1);
    display.chkDbgGainS_Click(true);
    EXPECT_EQ(chart().drawn, log.Exposure(1).get());
    EXPECT_TRUE(chart().drawnGainS);
}

// The name column fits the widest name (at least "illuminance 123123" in the window's font); the
// value and unit columns share the rest, less the scroll bar's room when the rows do not fit.
TEST_F(DisplayFixture, gridColumnsFitTheNamesAndShareTheRest) {
    QFont windowFont(QStringLiteral("Arial"));
    windowFont.setPointSizeF(8.25);
    // Sizing an empty grid must do nothing and not fail. It runs before the grid gets its
    // 405-pixel width.
    grid().SizeGridCols(windowFont); // an empty grid: nothing to size
    grid().setGeometry(0, 0, 405, 200);
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    ASSERT_EQ(grid().rowCount(), 3);
    grid().SizeGridCols(windowFont);
    const QFontMetrics names(grid().font());
    // Each name column needs the name's width in the grid's font plus the width of "WW" as margin.
    const int ww = names.horizontalAdvance(QStringLiteral("WW"));
    for (int r = 0; r < 3; ++r)
        EXPECT_GE(grid().columnWidth(0), names.horizontalAdvance(grid().item(r, 0)->text()) + ww) << r;
    EXPECT_GE(grid().columnWidth(0),
              QFontMetrics(windowFont).horizontalAdvance(QStringLiteral("illuminance 123123")) + ww);
    EXPECT_EQ(grid().columnWidth(1), grid().columnWidth(2));
    const int used = grid().columnWidth(0) + grid().columnWidth(1) + grid().columnWidth(2);
    // At 15 twips to a pixel, 75 twips is 5 pixels. The three columns fill the width less 5
    // pixels, with up to 2 more lost to rounding the shared part.
    EXPECT_LE(used, grid().width() - 5);
    EXPECT_GE(used, grid().width() - 7) << "75 twips are left over, and rounding";

    const int fitting = grid().columnWidth(1);
    // 40 rows do not fit in a height of 200, so room is kept for the scroll bar. 300 twips is 20
    // pixels, split between the value and unit columns, so each shrinks by about 10.
    grid().setRowCount(40);
    grid().SizeGridCols(windowFont);
    EXPECT_NEAR(grid().columnWidth(1), fitting - 10, 1) << "300 twips for the scroll bar, shared";
}

// The comment box works on the same log and the same edit box as the display. ScriptedPrompt
// records each message it is asked to show. type() sets the text and then sends key-up, because
// key-up is when a typed comment is stored.
struct CommentFixture : DisplayFixture {
    ScriptedPrompt prompt;
    CommentBox box{[this]() -> clsData& { return log; }, panes.txtComment, &prompt};
    void type(const QString& t) {
        panes.txtComment->setText(t);
        box.txtComment_KeyUp();
    }
};

TEST_F(CommentFixture, placeholderGoesOnFocusAndComesBackWhenLeftEmpty) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    // Focus-in clears the placeholder. Leaving the box empty brings "Comment" back and stores
    // nothing.
    focus(panes.txtComment, QEvent::FocusIn);
    EXPECT_EQ(text(panes.txtComment), "");
    focus(panes.txtComment, QEvent::FocusOut);
    EXPECT_EQ(text(panes.txtComment), "Comment");
    EXPECT_EQ(log.Exposure(1)->ExpComment, "");
}

TEST_F(CommentFixture, typingStoresTheCommentAndMarksTheLogChanged) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    // The changed flag is cleared first, so the test sees only the change that typing makes.
    log.DataChanged(false);
    type(QStringLiteral("tube 2 \u00b5A"));
    // The literal is split so that the hex escape \xb5 cannot swallow the following "A". The
    // comment goes to the selected exposure, the newest one, and never to exposure 1.
    EXPECT_EQ(log.Exposure(2)->ExpComment, "tube 2 \xb5"
                                           "A"); // the program's bytes
    EXPECT_EQ(log.Exposure(1)->ExpComment, "");
    EXPECT_TRUE(log.DataChanged());

    log.DataChanged(false);
    box.txtComment_KeyUp(); // a key that changed nothing (an arrow key)
    EXPECT_FALSE(log.DataChanged());

    // Text equal to the placeholder is not taken as a comment: the stored comment stays and the
    // log is not marked changed.
    type(QStringLiteral("Comment")); // taken for the placeholder
    EXPECT_EQ(log.Exposure(2)->ExpComment, "tube 2 \xb5"
                                           "A");
    EXPECT_FALSE(log.DataChanged());

    log.ExpSelected(1);
    display.ShowExposure(1);
    EXPECT_EQ(text(panes.txtComment), "Comment");
    display.ShowExposure(2);
    EXPECT_EQ(platform::fromQt(panes.txtComment->text()), "tube 2 \xb5"
                                                          "A");
}

// The log file is written in Windows-1252: a character it cannot hold is left out as it is typed
// or pasted, and the user is told which, before anything could be saved with "?" in its place.
TEST_F(CommentFixture, charactersTheLogFileCannotHoldAreLeftOutAndNamed) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    focus(panes.txtComment, QEvent::FocusIn);
    QTest::keyClicks(panes.txtComment, QStringLiteral("tube "));
    // Ω comes as a key event with text, the same path as real typing. The box drops it as it
    // arrives, so both the box and the stored comment read "tube 2", and a single warning is
    // shown.
    QTest::sendKeyEvent(QTest::Click, panes.txtComment, Qt::Key_unknown, QStringLiteral("\u03a9"),
                        Qt::NoModifier);
    QTest::keyClicks(panes.txtComment, QStringLiteral("2"));
    EXPECT_EQ(text(panes.txtComment), "tube 2");
    EXPECT_EQ(log.Exposure(1)->ExpComment, "tube 2");
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_NE(prompt.calls[0].text.find("\xce\xa9"), std::string::npos) << "names the character";
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);

    // Pasted over the text: the characters of the code page stay, each one refused is named once.
    panes.txtComment->selectAll();
    // Characters that Windows-1252 can hold are kept as that code page's bytes: µ, the euro sign
    // and é. The two smileys, the Han character and the emoji are removed, which leaves two spaces
    // before "!". The repeated smiley is named only once, and the cursor goes to the end of the
    // new text.
    panes.txtComment->insert(QStringLiteral("5 \u00b5Gy \u20ac \u00e9 \u263a\u6f22\u263a \U0001F600!"));
    EXPECT_EQ(log.Exposure(1)->ExpComment, "5 \xb5Gy \x80 \xe9  !");
    EXPECT_EQ(panes.txtComment->cursorPosition(), panes.txtComment->text().size());
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_NE(prompt.calls[1].text.find("\xe2\x98\xba \xe6\xbc\xa2 \xf0\x9f\x98\x80 "), std::string::npos)
        << prompt.calls[1].text;
    EXPECT_EQ(prompt.calls[1].text.find("\xc2\xb5"), std::string::npos) << "the micro sign is kept";
}

// A comment put in without a key (pasted with the mouse, cut with the box's own menu) belongs to
// the exposure at once: a record that arrives before the box is left does not take it away.
TEST_F(CommentFixture, aCommentPastedWithTheMouseIsKeptWhenTheNextExposureIsShown) {
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    log.DataChanged(false);
    panes.txtComment->selectAll();
    // insert() changes the text without a key event, yet the comment is stored and the log marked
    // changed at once. The next record is then shown and the box moves to its placeholder, while
    // exposure 1 keeps "pasted".
    panes.txtComment->insert(QStringLiteral("pasted")); // what the box's Paste does
    EXPECT_TRUE(log.DataChanged());
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    EXPECT_EQ(log.Exposure(1)->ExpComment, "pasted");
    EXPECT_EQ(text(panes.txtComment), "Comment");
}

TEST_F(CommentFixture, typingIntoAnEmptyLogIsIgnored) {
    // With no exposure to store into, typing and leaving the box change nothing, and the log stays
    // unchanged.
    display.Update_Data();
    type(QStringLiteral("lost"));
    focus(panes.txtComment, QEvent::FocusOut);
    EXPECT_EQ(log.ExpCount(), 0);
    EXPECT_FALSE(log.DataChanged());
}

// The placeholder never stays in a box that has the focus: "+" shows the next exposure (with its
// placeholder) while the box keeps the focus, and what is typed then is the whole comment.
TEST_F(CommentFixture, commentTypedAfterThePlusKeyHoldsNoPlaceholder) {
    // The navigator's key preview on the window turns "+" and "-" into moves between exposures.
    // The window must be shown and active so the comment box can really hold the focus, which the
    // test then checks.
    NavigatorWidgets nav = NavigatorWidgets::create(&window);
    ExposureNavigator navigator{[this]() -> clsData& { return log; }, display, nav};
    navigator.installKeyPreview(&window);
    log.ParseData(readFixture("record_v600_rf.txt"));
    log.ParseData(readFixture("record_v600_rf.txt"));
    log.ParseData(readFixture("record_v600_rf.txt"));
    display.Update_Data();
    log.ExpSelected(1);
    display.ShowExposure(1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panes.txtComment->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panes.txtComment->hasFocus());
    EXPECT_EQ(text(panes.txtComment), "");

    QTest::keyClick(panes.txtComment, Qt::Key_Plus);
    ASSERT_EQ(log.ExpSelected(), 2);
    EXPECT_EQ(text(panes.txtComment), "");
    QTest::keyClicks(panes.txtComment, "tube 2");
    EXPECT_EQ(log.Exposure(2)->ExpComment, "tube 2");
    EXPECT_EQ(log.Exposure(1)->ExpComment, "");

    // Moving forward to 3 and back to 2 must bring back the stored "tube 2" unchanged. The next
    // "+" goes to 3 again, and clearing the focus only then shows the placeholder.
    QTest::keyClick(panes.txtComment, Qt::Key_Plus);
    QTest::keyClick(panes.txtComment, Qt::Key_Minus);
    EXPECT_EQ(text(panes.txtComment), "tube 2") << "a stored comment is shown as it is";
    QTest::keyClick(panes.txtComment, Qt::Key_Plus);
    panes.txtComment->clearFocus();
    EXPECT_EQ(text(panes.txtComment), "Comment") << "the placeholder is back once the box is left";
    EXPECT_EQ(log.Exposure(3)->ExpComment, "") << "and never stored";
}

TEST_F(CommentFixture, aCommentOnAnyReadingOfALightRecordIsTheRecordsComment) {
    // The light fixture yields three exposures from one record. A comment typed while reading 2 is
    // shown is stored on all three, and reading 1 then shows it too.
    log.ParseData(readFixture("record_v600_light.txt"));
    ASSERT_EQ(log.ExpCount(), 3);
    display.Update_Data();
    log.ExpSelected(2);
    display.ShowExposure(2);
    type(QStringLiteral("lamp 2"));
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(log.Exposure(i)->ExpComment, "lamp 2") << i;
    EXPECT_TRUE(log.DataChanged());
    display.ShowExposure(1);
    EXPECT_EQ(text(panes.txtComment), "lamp 2");
}

} // namespace
