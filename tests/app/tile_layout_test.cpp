// Geometry of the large-values view: layout by count, tile size, fonts, hits and the selection.
#include "app/tile_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(TileLayout, columnsAndRowsByCount) {
    const std::pair<int32_t, TileGrid> cases[] = {
        {0, {5, 4}},  {1, {1, 1}},  {2, {2, 1}},  {3, {3, 1}},  {4, {2, 2}},  {5, {3, 2}},
        {6, {3, 2}},  {7, {3, 3}},  {9, {3, 3}},  {10, {4, 3}}, {12, {4, 3}}, {13, {5, 3}},
        {15, {5, 3}}, {16, {5, 4}}, {20, {5, 4}}, {21, {5, 4}}, {22, {5, 4}},
    };
    for (const auto& [count, grid] : cases)
        EXPECT_EQ(TileLayout(count), grid) << count;
    EXPECT_EQ(TileLayout(9, 4), (TileGrid{1, 1})); // one tile shown alone
}

TEST(TileLayout, sizeShareTheViewAfterTheGaps) {
    // 3 x 1 in 790 x 100: (790 - 40) / 3 = 250 wide, 100 - 20 = 80 high.
    EXPECT_EQ(TileRect(790, 100, {3, 1}), (TileSize{250, 80}));
    // Halves round to even: (41 - 30) / 2 = 5.5 -> 6; (43 - 30) / 2 = 6.5 -> 6.
    EXPECT_EQ(TileRect(41, 43, {2, 2}), (TileSize{6, 6}));
    EXPECT_EQ(TileRect(45, 47, {2, 2}), (TileSize{8, 8})); // 7.5 -> 8, 8.5 -> 8
}

TEST(TileLayout, fontsScaleWithTheTile) {
    const std::pair<TileSize, TileFonts> cases[] = {
        {{250, 80}, {24, 14}},  {{500, 160}, {48, 28}},
        {{125, 40}, {12, 7}},   {{500, 80}, {24, 14}}, // the smaller ratio counts
        {{1, 1}, {1, 1}},                              // never below 1
        {{375, 120}, {36, 21}},                        // 1.5: 36 and 21
    };
    for (const auto& [size, fonts] : cases)
        EXPECT_EQ(tileFonts(size.width, size.height), fonts) << size.width << "x" << size.height;
    // 0.5625 x 14 = 7.875 -> 8; 0.1875 x 24 = 4.5 -> 4 (halves to even).
    EXPECT_EQ(tileFonts(250, 15).value, 4);
}

TEST(TileLayout, clicksHitTilesNotGaps) {
    const TileGrid grid{3, 3};
    const TileSize size{100, 50};
    struct Case {
        int32_t x, y, index;
    };
    const Case cases[] = {
        {10, 10, 0},    {110, 60, 0},  // both edges of tile 0 count as inside
        {115, 10, -1},                 // the gap between tiles 0 and 1
        {5, 30, -1},    {30, 5, -1},   // the margin
        {125, 75, 4},                  // tile 5 of 9 (index 4)
        {120, 70, 4},   {230, 130, 8}, // the top left corners of tiles 4 and 8
        {340, 190, -1},                // right of the last column
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileAt(c.x, c.y, grid, size), c.index) << c.x << "," << c.y;
    EXPECT_EQ(tileAt(10, 10, grid, {-10, -10}), -1); // a view too small for tiles
}

TEST(TileSelection, clickTogglesOneTileAndAllTiles) {
    TileSelection s;
    EXPECT_TRUE(s.click(4, 9));
    EXPECT_EQ(s.SelectedTile, 4);
    EXPECT_EQ(s.firstIndex(9), 4);
    EXPECT_TRUE(s.click(0, 9)); // the single tile has index 0 in the one-tile layout
    EXPECT_EQ(s.SelectedTile, -1);
    EXPECT_FALSE(s.click(9, 9)); // beyond the list: nothing changes
    EXPECT_FALSE(s.click(-1, 9));
    EXPECT_EQ(s.SelectedTile, -1);
}

TEST(TileSelection, aSelectionBeyondANewShorterListFallsBackToTheFirstTile) {
    TileSelection s;
    s.click(7, 9);
    EXPECT_EQ(s.firstIndex(3), 0);
    EXPECT_EQ(s.SelectedTile, 0);
}

TEST(MessageFont, stopsTwoSizesBeforeTheFirstThatReachesALimit) {
    // The text grows 10 pixels wide and 2 high per point.
    auto measure = [](int32_t size) { return TextExtent{10.0 * size, 2.0 * size}; };
    // Width limit 0.95 x 200 = 190 is reached at 19; height 0.55 x 100 = 55 at 28.
    EXPECT_EQ(messageFontSize(200, 100, measure), 17);
    // Height limit 0.55 x 20 = 11 reached at 6.
    EXPECT_EQ(messageFontSize(1000, 20, measure), 4);
    EXPECT_EQ(messageFontSize(10, 10, measure), 1); // never below 1
    EXPECT_EQ(messageFontSize(0, 0, measure), 1);
}

} // namespace
