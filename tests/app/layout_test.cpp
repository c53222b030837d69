#include "app/layout.h"
#include "app/link_glue.h"
#include "app/port_list_box.h"
#include "app/settings_dialog.h"
#include "link/core/sensors.h"
#include "link/status_logic.h"
#include "link/status_window.h"
#include "main_window_fixture.h"
#include "platform/qt/box_button.h"
#include "platform/qt/program_fonts.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStyleOptionComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window at its start size: outer 12510 x 9090, client 12390 x 8280 (frame and menu bar off).
LayoutInput startInput() {
    LayoutInput in;
    in.outerWidth = 12510;
    in.outerHeight = 9090;
    in.innerWidth = 12390;
    in.innerHeight = 8280;
    in.statusBarHeight = 285;
    in.panel1Left = 0;
    in.panel1Width = 3000;
    return in;
}

TEST(Layout, splitterStartsAt55PercentOfTheFreeHeight) {
    EXPECT_EQ(initialSplitterTop(8280, 285), 3880); // (8280 - 285 - 940) x 0.55 = 3880.25
    EXPECT_EQ(initialSplitterTop(8281, 285), 3881); // 3880.8
    EXPECT_EQ(initialSplitterTop(9000, 0), 4433);   // 4433.0
}

TEST(Layout, startSizeWithEveryPaneShown) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    // Horizontal: margins of 120, the comment takes 64 % of the inner width.
    EXPECT_EQ(c.DataGrid, (TwipRect{120, 760, 12150, 3890 - 760 - 60 - 285}));
    EXPECT_EQ(c.txtComment, (TwipRect{120, 3890 - 285, 7776, 285}));
    EXPECT_EQ(c.boxStartStop, (TwipRect{12390 - 1215 - 120, 8280 - 285 - 315 - 60, 1215, 315}));
    EXPECT_EQ(c.imgConnectionOff.left, c.boxStartStop.left - 240 - 60);
    EXPECT_EQ(c.imgConnectionOff.top, c.boxStartStop.top + 60 - 8);
    EXPECT_EQ(c.comboboxPorts.left, 120 + 7776);
    EXPECT_EQ(c.comboboxPorts.width, c.imgConnectionOff.left - 120 - 7776 - 60);
    EXPECT_EQ(c.comboboxPorts.top, c.boxStartStop.top);
    EXPECT_EQ(c.txtTavoSettings.left, 120);
    EXPECT_EQ(c.txtTavoSettings.width, c.comboboxPorts.left - 120 - 60);
    EXPECT_EQ(c.txtTavoSettings.top, c.imgConnectionOn.top);
    EXPECT_EQ(c.txtChartInfo.left, 120 + 7776 + 120);
    EXPECT_EQ(c.txtChartInfo.width, c.boxStartStop.left + 1215 - c.txtChartInfo.left);
    EXPECT_EQ(c.txtChartInfo.top, c.txtComment.top);
    EXPECT_EQ(c.VectorDataChart, (TwipRect{120, 3890 + 60, 12150, c.boxStartStop.top - 3950 - 60}));
    EXPECT_TRUE(c.chartVisible);
    EXPECT_EQ(c.PictureGrid, c.DataGrid);
    EXPECT_EQ(c.pbStatusBarProgress, (TwipRect{15, 45, 3000 - 30, 285 - 60}));
}

struct SizeCase {
    const char* what;
    int32_t outerW, outerH, innerW, innerH, splitterBefore;
    bool chart, comment, settings;
    int32_t splitterAfter, gridTop, gridHeight, chartTop, chartHeight;
};

TEST(Layout, paneTopsAndHeightsForWindowSizes) {
    // boxStartStop top = inner height - 285 - 315 - 60; the chart keeps at least 1000 twips.
    const SizeCase cases[] = {
        {"start size", 12510, 9090, 12390, 8280, 3890, true, true, true, 3890, 760, 2785, 3950, 3610},
        {"taller", 12510, 12090, 12390, 11280, 3890, true, true, true, 3890, 760, 2785, 3950, 6610},
        // Moved up to 9090 - 2000, then by the chart's shortfall of 965.
        {"splitter below the lower limit", 12510, 9090, 12390, 8280, 8000, true, true, true, 6125, 760, 5020,
         6185, 1375},
        {"chart squeezed pushes the splitter up", 12510, 8451, 12390, 7641, 6000, true, true, true, 5486, 760,
         4381, 5546, 1375},
        {"no comment", 12510, 9090, 12390, 8280, 3890, true, false, true, 3890, 760, 3130, 3950, 3610},
        {"no settings line", 12510, 9090, 12390, 8280, 3890, true, true, false, 3890, 760, 2785, 3950, 3610},
        {"chart hidden", 12510, 9090, 12390, 8280, 3890, false, true, true, 3890, 760,
         7620 - 285 - 60 - 760 - 60, 0, 0},
        {"chart and comment hidden", 12510, 9090, 12390, 8280, 3890, false, false, true, 3890, 760,
         7620 - 60 - 760, 0, 0},
    };
    for (const auto& k : cases) {
        LayoutInput in = startInput();
        in.outerWidth = k.outerW;
        in.outerHeight = k.outerH;
        in.innerWidth = k.innerW;
        in.innerHeight = k.innerH;
        in.chartShown = k.chart;
        in.commentShown = k.comment;
        in.settingsShown = k.settings;
        MainLayout c;
        c.HSplitter.top = k.splitterBefore;
        ArrangeControls(in, c);
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c.HSplitter.top, k.splitterAfter);
        EXPECT_EQ(c.DataGrid.top, k.gridTop);
        EXPECT_EQ(c.DataGrid.height, k.gridHeight);
        EXPECT_EQ(c.chartVisible, k.chart);
        EXPECT_EQ(c.chartInfoHidden, !k.chart);
        if (k.chart) {
            EXPECT_EQ(c.VectorDataChart.top, k.chartTop);
            EXPECT_EQ(c.VectorDataChart.height, k.chartHeight);
        }
        EXPECT_EQ(c.PictureGrid, c.DataGrid);
    }
}

TEST(Layout, hiddenCommentStillPlacesThePortListAtItsRightEdge) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    const int32_t edge = c.txtComment.left + c.txtComment.width;
    in.commentShown = false;
    in.innerWidth = 15000; // the hidden comment box keeps its old width
    in.outerWidth = 15120;
    ArrangeControls(in, c);
    EXPECT_EQ(c.comboboxPorts.left, edge);
    EXPECT_EQ(c.DataGrid.width, 15000 - 240);
}

TEST(Layout, tooSmallWindowKeepsPreviousPlaces) {
    LayoutInput in = startInput();
    MainLayout c;
    c.HSplitter.top = 3890;
    ArrangeControls(in, c);
    const MainLayout before = c;
    in.outerWidth = 4409;
    in.outerHeight = 8350;
    in.innerWidth = 4000;
    in.innerHeight = 600;
    ArrangeControls(in, c);
    EXPECT_EQ(c.DataGrid, before.DataGrid);
    EXPECT_EQ(c.boxStartStop, before.boxStartStop);
    EXPECT_EQ(c.pbStatusBarProgress, before.pbStatusBarProgress);
    EXPECT_EQ(c.HSplitter.top, before.HSplitter.top);
}

TEST(Layout, splitterDragLimits) {
    struct Case {
        int32_t p, outerH, top;
    };
    const Case cases[] = {{100, 9090, 2000},  {1999, 9090, 2000}, {2000, 9090, 2000}, {4000, 9090, 4000},
                          {7090, 9090, 7090}, {7091, 9090, 7090}, {9000, 9090, 7090}, {-50, 9090, 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(splitterDragTop(c.p, c.outerH), c.top) << c.p;
}

TEST(Layout, gridColumns) {
    // Rows fit: rest split in two; rows overflow: 300 more off for the scroll bar.
    GridColumns fit = SizeGridCols(1500, 300, 12150, 2785, 285, 5);
    EXPECT_EQ(fit.name, 1800);
    EXPECT_EQ(fit.value, 5138); // 10275 / 2 = 5137.5, halves to even
    EXPECT_EQ(fit.unit, fit.value);
    GridColumns over = SizeGridCols(1500, 300, 12150, 2785, 285, 20);
    EXPECT_EQ(over.value, 4988); // 9975 / 2 = 4987.5
}

TEST(Layout, twipsAndPixels) {
    EXPECT_EQ(twipsToPixels(kMinWidth), 834);
    EXPECT_EQ(twipsToPixels(kMinHeight), 563);
    EXPECT_EQ(twipsToPixels(kStartHeight), 606);
    EXPECT_EQ(pixelsToTwips(834), 12510);
}

} // namespace

TEST(StatusWindowPlace, besideTheMainWindowInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize status(310, 110);
    struct Case {
        const char* what;
        QRect main;
        QPoint expected;
    };
    const Case cases[] = {
        {"room on the right", QRect(100, 50, 850, 620), QPoint(954, 50)},
        {"no room on the right: on the left", QRect(1200, 80, 850, 620), QPoint(886, 80)},
        {"room on neither side: over its right edge", QRect(0, 0, 1920, 1050), QPoint(1610, 0)},
        {"main window partly off the screen", QRect(-200, -30, 850, 620), QPoint(654, 0)},
        {"main window near the bottom", QRect(100, 1000, 850, 620), QPoint(954, 970)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(besideMainWindow(c.main, status, screen), c.expected) << c.what;
}

// Every fixed caption, drawn in the program's fonts, fits the control it is laid out in (the
// twip sizes assume the Windows fonts; their metric twins must be what the program uses).
class CaptionsFit : public MainWindowFixture {
  protected:
    static int editWidth(const QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
    }
    static int textWidth(const QWidget* w, const QString& text) {
        return w->fontMetrics().horizontalAdvance(text);
    }
    // Shows text in box and tells whether all of it is in view: with the cursor at either end the
    // other end has not scrolled away, and both ends lie inside the box.
    static ::testing::AssertionResult shownWhole(QLineEdit* box, const QString& text) {
        box->setText(text);
        const auto cursorAt = [box](int position) {
            box->setCursorPosition(position);
            box->grab(); // the box scrolls to its cursor when it paints
            return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int start = cursorAt(0), end = cursorAt(static_cast<int>(text.size()));
        const int advance = textWidth(box, text);
        if (start >= 0 && end < box->width() && end - start >= advance - 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << text.toStdString() << ": ends at " << start << " and " << end << ", needs " << advance
               << " in a box " << box->width() << " wide, font " << box->font().pointSizeF() << " pt";
    }
};

TEST_F(CaptionsFit, inTheMainWindowAndTheStatusWindow) {
    devices.push_back({"/dev/ttyUSB0", "usb:0403:6001:A50285BI:00", "FT232R USB UART", true, 0});
    frmMain& f = start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(QFontInfo(f.font()).family(), QStringLiteral("Liberation Sans")) << "fonts-liberation2 missing";

    // Group captions in their laid-out widths.
    for (auto [label, twips] : {std::pair{f.lblExcelConnection, 1455}, std::pair{f.lblExcelExport, 975},
                                std::pair{f.lblExposure, 1095}})
        EXPECT_LE(textWidth(label, label->text()), twipsToPixels(twips)) << label->text().toStdString();

    // Drawn buttons: the caption inside the box.
    const QFont buttonFont = platform::sansFont(8);
    const QFontMetrics bm(buttonFont);
    EXPECT_EQ(QFontInfo(buttonFont).family(), QStringLiteral("Liberation Sans"));
    for (auto [box, caption] :
         {std::pair{f.boxInitExcel, "New Book"}, std::pair{f.boxSelectedExcel, "Get active cell"},
          std::pair{f.boxSendExcel, "Send"}, std::pair{f.boxStartStop, "Start"},
          std::pair{f.boxStartStop, "Stop"}}) {
        EXPECT_LT(bm.horizontalAdvance(QString::fromLatin1(caption)), box->width() - 2) << caption;
        EXPECT_LE(bm.height(), box->height()) << caption;
    }

    // Lists with texts of their own.
    for (QComboBox* c : {f.combBooks, f.combSheets, f.combExport})
        for (int i = 0; i < c->count(); ++i)
            EXPECT_LE(textWidth(c, c->itemText(i)), editWidth(c)) << c->itemText(i).toStdString();
    for (int i : {1, 2})
        EXPECT_LE(textWidth(f.txtChartInfo[i], f.txtChartInfo[i]->text()),
                  f.txtChartInfo[i]->contentsRect().width() - 4)
            << f.txtChartInfo[i]->text().toStdString();
    EXPECT_LE(textWidth(f.sbPanels[0], QStringLiteral("Started waiting for data")), f.sbPanels[0]->width());

    // Texts set at run time, up to the longest each box can get: the log holds at most 32767
    // exposures; a start cell is typed with at most eight characters or taken from the
    // spreadsheet, whose last cell is XFD1048576. A short text gets the full size back.
    const double full = f.txtExposure->font().pointSizeF();
    for (const char* text : {"1 of 1", "6360 of 6360", "32767 of 32767"})
        EXPECT_TRUE(shownWhole(f.txtExposure, QString::fromLatin1(text)));
    for (const char* text : {"A1", "AAB1500", "WWW99999", "XFD1048576"})
        EXPECT_TRUE(shownWhole(f.StartCell, QString::fromLatin1(text)));
    EXPECT_TRUE(shownWhole(f.txtExposure, QStringLiteral("3 of 12")));
    EXPECT_EQ(f.txtExposure->font().pointSizeF(), full);
    // The settings dialog shows the default start cell in a box of its own.
    MainSession& s = f.session();
    frmSettings settings({&s.ctx, &s.settings, &prompt, s.deviceSource, s.dataFolder}, &f);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    for (const char* text : {"AAB1500", "WWW99999", "XFD1048576"})
        EXPECT_TRUE(shownWhole(settings.StartCell, QString::fromLatin1(text)));

    // Port names: whole when they fit; else shortened in the middle, the COM number kept in view
    // and the whole name in the tool tip.
    auto* ports = static_cast<PortListBox*>(f.comboboxPorts);
    ASSERT_EQ(ports->count(), 3);
    for (int i = 0; i < ports->count(); ++i) {
        ports->setCurrentIndex(i);
        const QString name = ports->itemText(i);
        if (textWidth(ports, name) <= editWidth(ports)) {
            EXPECT_EQ(ports->shownText(), name);
        } else {
            const QString com = name.mid(name.lastIndexOf(QLatin1Char('(')));
            EXPECT_TRUE(ports->shownText().endsWith(com)) << ports->shownText().toStdString();
            EXPECT_TRUE(ports->shownText().contains(QChar(0x2026))) << ports->shownText().toStdString();
        }
        EXPECT_EQ(ports->toolTip(), name);
        EXPECT_LE(textWidth(ports, ports->shownText()), editWidth(ports));
    }
    EXPECT_LT(editWidth(ports), textWidth(ports, ports->itemText(2))) << "the long name is shortened";

    // The status window: every sensor name and waveform length in its selector.
    f.mnuViewStatus->trigger();
    frmStatus* status = f.link().status().loaded();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(QFontInfo(status->cbxWaveFormLenght->font()).family(), QStringLiteral("Liberation Sans"));
    for (const char* text : statuswindow::WaveformTexts)
        EXPECT_LE(textWidth(status->cbxWaveFormLenght, QString::fromLatin1(text)),
                  editWidth(status->cbxWaveFormLenght))
            << text;
    std::vector<int32_t> ids = {0x0001FF00, 0x0002FF00, TavoTRX::NoSensor, 0x0103FF00, 0x0204FF00,
                                0x0205FF00, 0x0206FF00, 0x020CFF00,        0x0207FF00, 0x0308FF00,
                                0x0409FF00, 0x040AFF00, 0x040BFF00,        0x050DFF00, 0x060EFF00};
    for (int32_t m = 0; m <= 0x13; ++m)
        ids.push_back(m << 8);
    for (int32_t id : ids)
        for (int32_t variant : {0, 2, 3}) {
            const QString name = QString::fromStdString(TavoTRX::SensorName(id, variant));
            EXPECT_LE(textWidth(status->cbxSelectSensor, name), editWidth(status->cbxSelectSensor))
                << name.toStdString();
        }
}
