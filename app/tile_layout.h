// Geometry of the large-values view in pixels of its surface: how many columns and rows the
// tiles take, their size, which tile a click hits, and the font sizes a tile's texts get.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

constexpr int32_t kTileGap = 10;

struct TileGrid {
    int32_t columns = 1, rows = 1;
    bool operator==(const TileGrid&) const = default;
};
struct TileSize {
    int32_t width = 0, height = 0;
    bool operator==(const TileSize&) const = default;
};

// Columns x rows for count tiles; 1 x 1 while one tile is shown alone (selectedTile >= 0).
TileGrid TileLayout(int32_t count, int32_t selectedTile = -1);
// The tile size in a view of inner width w and height h; halves round to even.
TileSize TileRect(double w, double h, TileGrid grid, int32_t gap = kTileGap);
int32_t TileIndexFromCell(int32_t column, int32_t row, TileGrid grid);
// The tile a click at (x, y) lies in, by its position in the layout; -1 in a gap or the margin.
int32_t tileAt(int32_t x, int32_t y, TileGrid grid, TileSize size, int32_t gap = kTileGap);

// All tiles shown (-1) or one tile alone (its index).
struct TileSelection {
    int32_t SelectedTile = -1;
    // The first tile drawn; a selection at or beyond count falls back to tile 0 (and stays there).
    int32_t firstIndex(int32_t count);
    // A click that hit layout position index: toggles between all tiles and that one tile.
    // False when the index lies beyond the list (nothing changes).
    bool click(int32_t index, int32_t count);
};

// The tile's font sizes in points, each at least 1.
struct TileFonts {
    int32_t value = 1, unit = 1;
    bool operator==(const TileFonts&) const = default;
};
TileFonts tileFonts(int32_t width, int32_t height);

// The font size of a message tile: the first size at which the text reaches 55 % of the tile's
// height or 95 % of its width, less 2, at least 1. measure(size) gives the text's width and height.
struct TextExtent {
    double width = 0, height = 0;
};
int32_t messageFontSize(int32_t width, int32_t height, const std::function<TextExtent(int32_t)>& measure);

// The greys of the view's rounded corners, row j from the outer edge inwards, column i.
extern const std::array<std::array<int, 5>, 5> kViewCornerGreys;
