// The large-values view: the values of the exposure on display as big tiles over the value grid.
// A click on a tile shows it alone; a click on that one tile brings all tiles back.
#pragma once

#include "app/exposure_content.h"
#include "app/tile_layout.h"

#include <QWidget>

#include <vector>

class LargeValuesView : public QWidget {
    Q_OBJECT
  public:
    explicit LargeValuesView(QWidget* parent = nullptr);

    // Replaces the tile list (the first kMaxTiles tiles are kept) and redraws; the one-tile
    // view survives it.
    void setTiles(std::vector<LargeValueTile> tiles);
    const std::vector<LargeValueTile>& Tiles() const { return tiles_; }
    int32_t TileCount() const { return static_cast<int32_t>(tiles_.size()); }
    int32_t SelectedTile() const { return selection_.SelectedTile; }
    void RedrawLargeValues();
    // Hit test and toggle between all tiles and one tile, then redraw.
    void LargeValues_Click(int32_t x, int32_t y);

    // The layout and tile size the view draws now.
    TileGrid currentLayout() const;
    TileSize currentTileSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::vector<LargeValueTile> tiles_;
    TileSelection selection_;
};
