/*
 * Tests for the drawn button face. drawButtonImage paints one horizontal line per pixel row, each
 * line's colour given by buttonLineColor, with a tint when the button is the default one. It then
 * sets the four corner points to the window background and draws the caption in the middle.
 * DrawBoxButton draws such an image for a BoxButton, which keeps it as its picture and shows it
 * when grabbed.
 */
#include "platform/qt/box_button.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Shorthand so the expected colours below read as (image, x, y).
QColor at(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

TEST(DrawnButton, ordinaryGradientRunsFromGrey140TowardsGrey118) {
    QImage img;
    drawButtonImage(img, 80, 24, QString(), 8, false);
    ASSERT_EQ(img.size(), QSize(80, 24));
    // One line per pixel row: 140 - y x 22 / 24, halves to even.
    for (int y = 0; y < 24; ++y) {
        // std::nearbyint uses the current rounding mode, which is to-nearest-even by default, so
        // the expected values halve to even like the drawing does; for y = 23, 140 - 23 x 22 / 24
        // = 118.92 gives 119.
        const int v = static_cast<int>(std::nearbyint(140 - y * 22.0 / 24));
        EXPECT_EQ(at(img, 10, y), QColor(v, v, v)) << "line " << y;
    }
    EXPECT_EQ(at(img, 10, 0), QColor(140, 140, 140));
    EXPECT_EQ(at(img, 10, 23), QColor(119, 119, 119)); // 118.92
    EXPECT_EQ(at(img, 40, 12), QColor(129, 129, 129)); // 129.0
    // The lines run the full width.
    EXPECT_EQ(at(img, 1, 5), at(img, 78, 5));
}

TEST(DrawnButton, defaultButtonIsTinted) {
    QImage img;
    drawButtonImage(img, 60, 21, QString(), 8, true);
    // The default button's top line starts from (140, 180, 187) instead of grey 140, and its
    // bottom line is whatever buttonLineColor gives for the last row.
    EXPECT_EQ(at(img, 5, 0), QColor(140, 180, 187));
    const Rgb last = buttonLineColor(20, 21, true);
    EXPECT_EQ(last, (Rgb{119, 149, 155})); // 119.05, 148.57, 154.62
    EXPECT_EQ(at(img, 5, 20), QColor(last.r, last.g, last.b));
}

TEST(DrawnButton, halvesRoundToEven) {
    // 140 - 11 x 22 / 44 = 134.5 -> 134; 140 - 33 x 22 / 44 = 123.5 -> 124.
    EXPECT_EQ(buttonLineColor(11, 44, false), (Rgb{134, 134, 134}));
    EXPECT_EQ(buttonLineColor(33, 44, false), (Rgb{124, 124, 124}));
}

// The corners of a 57 x 21 image are (0,0), (56,0), (0,20) and (56,20); (1,0) must not take the
// background, so only the single corner points are rounded off.
TEST(DrawnButton, cornerPointsTakeTheWindowBackground) {
    QImage img;
    drawButtonImage(img, 57, 21, QStringLiteral("Send"), 8, false);
    const QColor bg(60, 60, 60);
    EXPECT_EQ(at(img, 0, 0), bg);
    EXPECT_EQ(at(img, 56, 0), bg);
    EXPECT_EQ(at(img, 0, 20), bg);
    EXPECT_EQ(at(img, 56, 20), bg);
    EXPECT_NE(at(img, 1, 0), bg);
}

TEST(DrawnButton, captionIsCentred) {
    // At 15 twips per pixel, 1215 x 315 twips is 81 x 21 pixels.
    const int w = 81, h = 21; // "Get active cell": 1215 x 315 twips
    QImage img;
    drawButtonImage(img, w, h, QStringLiteral("Get active cell"), 8, false);
    // The caption's light pixels: their bounding box sits in the middle of the box.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img.pixelColor(x, y).red() > 180) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "caption drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, w / 2.0, 2.5);
    EXPECT_NEAR((minY + maxY) / 2.0, h / 2.0, 3.0);
}

TEST(DrawnButton, boxKeepsItsDrawingAndClicks) {
    BoxButton box;
    box.resize(57, 21);
    DrawBoxButton(&box, QStringLiteral("Send"), 8, false);
    EXPECT_EQ(box.picture().size(), QSize(57, 21));
    const QImage shown = box.grab().toImage();
    // The grabbed widget shows the picture itself, so its top line has the gradient's first grey.
    EXPECT_EQ(shown.pixelColor(10, 0), QColor(140, 140, 140));
}

} // namespace
