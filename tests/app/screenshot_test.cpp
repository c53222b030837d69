// A received fixture exposure on the display widgets, grabbed offscreen. With MIRELON_SCREENSHOT
// set to a file path the picture is written there (docs/exposure-display.png is made this way).
#include "app/chart_view.h"
#include "app/exposure_display.h"
#include "app/large_values.h"
#include "app/name_table.h"
#include "app/navigator.h"
#include "app/value_grid.h"
#include "model/context.h"
#include "model/data.h"
#include "support/record_builder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using recordbuilder::readFixture;

TEST(Screenshot, receivedExposureOnGridAndTiles) {
    ProgramContext ctx;
    clsData log{ctx};
    int32_t focusArea = 0;
    NameReplacements names;
    names.LoadNameReplacements(std::string(MIRELON_TEST_DATA) + "/../../resources/program");

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(60, 60, 60));
    dark.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(dark);
    window.resize(834, 330);
    QFont font(QStringLiteral("Arial")); // the main window's own font, which the grid is measured against
    font.setPointSizeF(8.25);
    window.setFont(font);

    DisplayPanes panes = DisplayPanes::create(&window);
    NavigatorWidgets nav = NavigatorWidgets::create(&window);
    LogSource source = [&log]() -> clsData& { return log; };
    ExposureDisplay display{ctx, source, panes, focusArea};
    display.setNames(&names);
    ExposureNavigator navigator{source, display, nav};
    // As in the program, laying the window out after a display sizes the grid's columns.
    display.ArrangeControls = [&] { panes.DataGrid->SizeGridCols(window.font()); };

    // The grid and the tile view share one place in the window; here they stand side by side.
    panes.DataGrid->setGeometry(8, 42, 405, 200);
    panes.PictureGrid->setGeometry(421, 42, 405, 200);
    panes.txtComment->setGeometry(8, 248, 405, 19);
    panes.txtTavoSettings->setGeometry(8, 274, 818, 17);
    panes.VectorDataChart->widget()->hide();
    nav.imgBack[0]->move(664, 8);
    nav.imgBack[1]->move(664, 8);
    nav.txtExposure->setGeometry(714, 10, 65, 19);
    nav.imgForward[0]->move(776, 8);
    nav.imgForward[1]->move(776, 8);
    for (int i = 0; i < 3; ++i) {
        nav.panels[i]->setGeometry(8 + i * 275, 304, 270, 18);
        nav.panels[i]->setPalette(dark);
    }

    log.ParseData(readFixture("record_v600_mammography.txt"));
    log.ParseData(readFixture("record_v600_rf.txt"));
    window.show();
    display.Update_Data();

    ASSERT_EQ(panes.DataGrid->rowCount(), 3);
    EXPECT_EQ(panes.DataGrid->cellText(2, 0), "Exposure time");
    // The columns as the display sized them: they fill the grid, with no room to scroll.
    const ValueGridView& grid = *panes.DataGrid;
    const int used = grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2);
    EXPECT_LE(used, grid.width());
    EXPECT_GE(used, grid.width() - 8);
    EXPECT_EQ(panes.PictureGrid->TileCount(), 3);
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    if (const QByteArray path = qgetenv("MIRELON_SCREENSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace
