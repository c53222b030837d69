/*
 * Computes the large-values view's tile geometry. TileLayout picks columns and rows, TileRect
 * divides the inner size into tiles with gaps on every side, tileAt maps a click back to a layout
 * index, and TileSelection keeps which tile, if any, is shown alone. The font helpers scale text
 * to a tile's size.
 */
#include "app/tile_layout.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t roundEven(double v) {
    return static_cast<int32_t>(std::nearbyint(v)); // the default rounding mode: halves to even
}
} // namespace

const std::array<std::array<int, 5>, 5> kViewCornerGreys = {{
    {93, 107, 117, 124, 128},
    {107, 132, 149, 162, 176},
    {117, 149, 174, 190, 208},
    {124, 162, 190, 210, 222},
    {128, 176, 208, 222, 235},
}};

TileGrid TileLayout(int32_t count, int32_t selectedTile) {
    if (selectedTile >= 0) return {1, 1};
    switch (count) {
    case 1:
        return {1, 1};
    case 2:
        return {2, 1};
    case 3:
        return {3, 1};
    case 4:
        return {2, 2};
    case 5:
    case 6:
        return {3, 2};
    case 7:
    case 8:
    case 9:
        return {3, 3};
    case 10:
    case 11:
    case 12:
        return {4, 3};
    case 13:
    case 14:
    case 15:
        return {5, 3};
    // Every count not listed falls here, 16 and above as well as 0 or a negative count.
    default:
        return {5, 4};
    }
}

TileSize TileRect(double w, double h, TileGrid grid, int32_t gap) {
    // Gaps lie on both outer edges and between tiles: 3 columns in a width of 640 with gap 10
    // leave 640 - 40 = 600, so tiles 200 wide.
    return {roundEven((w - (grid.columns + 1) * gap) / grid.columns),
            roundEven((h - (grid.rows + 1) * gap) / grid.rows)};
}

int32_t TileIndexFromCell(int32_t column, int32_t row, TileGrid grid) {
    return row * grid.columns + column;
}

int32_t tileAt(int32_t x, int32_t y, TileGrid grid, TileSize size, int32_t gap) {
    const int32_t stepX = size.width + gap, stepY = size.height + gap;
    if (stepX <= 0 || stepY <= 0) return -1; // a view too small to hold a tile
    const int32_t dx = x - gap, dy = y - gap;
    // A remainder above the tile size is a click in the gap after a tile: with width 200 and gap
    // 10, x = 215 gives dx 205, and 205 % 210 = 205 > 200, a miss; x = 210 gives 200 and still
    // hits column 0.
    if (dx < 0 || dy < 0 || dx % stepX > size.width || dy % stepY > size.height) return -1;
    const int32_t column = dx / stepX, row = dy / stepY;
    // Past the last column the index would wrap into the next row's first tile.
    if (column >= grid.columns || row >= grid.rows) return -1;
    return TileIndexFromCell(column, row, grid);
}

int32_t TileSelection::firstIndex(int32_t count) {
    if (SelectedTile < 0) return 0;
    if (SelectedTile < count) return SelectedTile;
    SelectedTile = 0;
    return 0;
}

bool TileSelection::click(int32_t index, int32_t count) {
    if (index < 0 || index >= count) return false;
    // A click while all tiles show picks that tile; any click while one tile is alone returns to
    // all tiles, whatever index it hit.
    SelectedTile = SelectedTile < 0 ? index : -1;
    return true;
}

TileFonts tileFonts(int32_t width, int32_t height) {
    // The smaller ratio against a 250 x 80 tile scales both sizes, so a 500 x 80 tile gets 24 and
    // 14, not 48 and 28.
    const double s = std::min(width / 250.0, height / 80.0);
    return {std::max(1, roundEven(s * 24)), std::max(1, roundEven(s * 14))};
}

int32_t messageFontSize(int32_t width, int32_t height, const std::function<TextExtent(int32_t)>& measure) {
    // The cap only guards against a measure that never grows; real text reaches a limit long before.
    constexpr int32_t kLargest = 2000;
    int32_t size = 1;
    for (; size < kLargest; ++size) {
        const TextExtent t = measure(size);
        if (!(t.height < 0.55 * height && t.width < 0.95 * width)) break;
    }
    // size is the first size that failed, or the cap; two less is one below the last size that
    // fitted, and 1 when even size 1 fails.
    return std::max(1, size - 2);
}
