// The colours of the main window's text panes as the program draws them: the settings line and
// the kV notices in white on the window's background, the comment box dark on light grey.
#include "main_window_fixture.h"

#include "app/exposure_display.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <map>

namespace {

// The colours of a grabbed box: how many pixels each colour covers.
std::map<QRgb, int> coloursOf(const QImage& image) {
    std::map<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y) | 0xFF000000u];
    return count;
}

// Pixels within 40 of the colour in every component: a glyph's core, whatever the smoothing.
int near(const std::map<QRgb, int>& colours, QColor c) {
    int n = 0;
    for (const auto& [rgb, count] : colours)
        if (std::abs(qRed(rgb) - c.red()) <= 40 && std::abs(qGreen(rgb) - c.green()) <= 40 &&
            std::abs(qBlue(rgb) - c.blue()) <= 40)
            n += count;
    return n;
}

class PaneColours : public MainWindowFixture {};

TEST_F(PaneColours, settingsLineAndNoticesAreWhiteOnTheWindowsBackgroundAndTheCommentDarkOnLight) {
    // A mammography exposure whose kV lies out of range: the display shows its settings line and
    // a kV notice.
    TempDir::write(programDir.file("TestExposure.txt"), record("record_v600_mammography.txt"));
    frmMain& f = start();
    f.resize(1000, 700);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.mnuTestExposure->trigger();
    ASSERT_FALSE(f.txtTavoSettings->text().trimmed().isEmpty());

    const QColor window(60, 60, 60), white(255, 255, 255), light(240, 240, 240), black(0, 0, 0);
    struct Case {
        const char* name;
        QLineEdit* box;
        int notice; // the notice the display shows for this case, 0 for none
        QColor background, text;
    };
    const Case cases[] = {
        {"txtTavoSettings", f.txtTavoSettings, 0, window, white},
        {"txtChartInfo(1)", f.txtChartInfo[1], 1, window, white},
        {"txtChartInfo(2)", f.txtChartInfo[2], 2, window, white},
        {"txtComment", f.txtComment, 0, light, black},
    };
    for (const Case& c : cases) {
        if (c.notice != 0) f.display().ShowChartInfo(c.notice);
        ASSERT_TRUE(c.box->isVisible()) << c.name;
        EXPECT_EQ(c.box->palette().color(QPalette::Base).name(), c.background.name()) << c.name;
        EXPECT_EQ(c.box->palette().color(QPalette::Text).name(), c.text.name()) << c.name;

        const QImage drawn = c.box->grab().toImage();
        const auto colours = coloursOf(drawn);
        const int area = drawn.width() * drawn.height();
        const auto ground = colours.find(c.background.rgb());
        ASSERT_NE(ground, colours.end()) << c.name << ": no pixel of the background colour";
        EXPECT_GT(ground->second, area / 2) << c.name << ": the background is the box's main colour";
        EXPECT_GT(near(colours, c.text), 20) << c.name << ": its text is drawn in its text colour";
    }
    // The window's background colour is the one the boxes stand on.
    EXPECT_EQ(f.client->palette().color(QPalette::Window).name(), window.name());
    // The empty notice box, never shown, has the same colours.
    EXPECT_EQ(f.txtChartInfo[0]->palette().color(QPalette::Base).name(), window.name());
    EXPECT_EQ(f.txtChartInfo[0]->palette().color(QPalette::Text).name(), white.name());
}

} // namespace
