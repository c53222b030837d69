// The large-values view on a real widget: clicks toggle one tile, the list is capped, and the
// frame is drawn even with no tiles.
#include "app/large_values.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tile texts are "1" to "n" in order with unit Gy, and none is a message tile, so a test can tell
// from Text which tile was kept.
std::vector<LargeValueTile> tiles(int n) {
    std::vector<LargeValueTile> out;
    for (int i = 0; i < n; ++i)
        out.push_back({std::to_string(i + 1), "Gy", false});
    return out;
}

// The centre of tile index (by layout position) of the view's current layout.
QPoint centreOf(const LargeValuesView& v, int index) {
    const TileGrid g = v.currentLayout();
    const TileSize s = v.currentTileSize();
    const int c = index % g.columns, r = index / g.columns;
    return {kTileGap + c * (s.width + kTileGap) + s.width / 2,
            kTileGap + r * (s.height + kTileGap) + s.height / 2};
}

struct ViewFixture : ::testing::Test {
    LargeValuesView view;
    // A fixed 790×280 view keeps the layouts that the tests expect, for example nine tiles in a
    // 3×3 grid.
    ViewFixture() { view.resize(790, 280); }
};

TEST_F(ViewFixture, clickingATileShowsItAloneAndAnyClickInsideReturns) {
    view.setTiles(tiles(9));
    EXPECT_EQ(view.currentLayout(), (TileGrid{3, 3}));
    // A click on tile 4 selects it and the view switches to a single 1×1 cell. A right click at
    // (20,20) is enough to return to all tiles (-1).
    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, 4));
    EXPECT_EQ(view.SelectedTile(), 4);
    EXPECT_EQ(view.currentLayout(), (TileGrid{1, 1}));
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(20, 20)); // any button, anywhere inside
    EXPECT_EQ(view.SelectedTile(), -1);
}

TEST_F(ViewFixture, clickInTheGapBetweenTilesDoesNothing) {
    view.setTiles(tiles(9));
    const TileSize s = view.currentTileSize();
    // x is halfway across the gap between the first and second tile, so the click hits no tile.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(kTileGap + s.width + kTileGap / 2, 50));
    EXPECT_EQ(view.SelectedTile(), -1);
}

TEST_F(ViewFixture, oneTileViewSurvivesANewExposureAndFallsBackToTheFirstTile) {
    view.setTiles(tiles(9));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, 7));
    ASSERT_EQ(view.SelectedTile(), 7);
    // Tile 7 no longer exists among three tiles, so the selection falls back to tile 0. An empty
    // list keeps that 0.
    view.setTiles(tiles(3));
    EXPECT_EQ(view.SelectedTile(), 0);
    view.setTiles({});
    EXPECT_EQ(view.SelectedTile(), 0); // nothing drawn, nothing changes
}

TEST_F(ViewFixture, aTwentySecondTileIsDropped) {
    // Only kMaxTiles tiles are kept. With 22 tiles given, the last one kept reads "21", so
    // kMaxTiles is 21 and the 22nd is dropped. Tile 19 can still be selected in the capped layout.
    view.setTiles(tiles(22));
    EXPECT_EQ(view.TileCount(), kMaxTiles);
    EXPECT_EQ(view.Tiles().back().Text, "21");
    EXPECT_EQ(view.currentLayout(), (TileGrid{5, 4}));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, 19));
    EXPECT_EQ(view.SelectedTile(), 19);
}

TEST_F(ViewFixture, emptyViewDrawsBackgroundFrameAndRoundedCorners) {
    // grab() paints the widget without it being shown. The pixels checked are the background in
    // the middle, frame colours on the edges and the rounded-corner shades.
    const QImage img = view.grab().toImage();
    const int w = img.width(), h = img.height();
    EXPECT_EQ(img.pixelColor(w / 2, h / 2), QColor(243, 243, 243));
    EXPECT_EQ(img.pixelColor(w / 2, 0), QColor(135, 135, 135));
    EXPECT_EQ(img.pixelColor(w / 2, 3), QColor(236, 236, 236));
    EXPECT_EQ(img.pixelColor(0, h / 2), QColor(135, 135, 135));
    EXPECT_EQ(img.pixelColor(w - 2, h / 2), QColor(184, 184, 184));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(93, 93, 93));
    EXPECT_EQ(img.pixelColor(w - 1, 0), QColor(93, 93, 93)); // the other corners mirror the table
    EXPECT_EQ(img.pixelColor(w - 5, 0), QColor(128, 128, 128));
    EXPECT_EQ(img.pixelColor(0, h - 5), QColor(128, 128, 128));
    EXPECT_EQ(img.pixelColor(w - 1, h - 1), QColor(93, 93, 93));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(235, 235, 235));
}

TEST_F(ViewFixture, tilesAreDrawnWhereTheLayoutPutsThem) {
    view.setTiles(tiles(3));
    const QImage img = view.grab().toImage();
    const TileSize s = view.currentTileSize();
    // Tile fill inside each tile, the view's background in the gaps.
    for (int i = 0; i < 3; ++i) {
        // Three tiles sit in one row, tile i starting at kTileGap + i·(width + kTileGap). Five
        // pixels in is the tile fill, the left edge is the border, and the middle of a gap shows
        // the view's background (243).
        const int left = kTileGap + i * (s.width + kTileGap);
        EXPECT_EQ(img.pixelColor(left + 5, kTileGap + 5), QColor(245, 245, 245)) << i;
        EXPECT_EQ(img.pixelColor(left, kTileGap + 20), QColor(210, 210, 210)) << i; // left border
    }
    EXPECT_EQ(img.pixelColor(kTileGap + s.width + kTileGap / 2, 100), QColor(243, 243, 243));
}

} // namespace
