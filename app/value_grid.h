// The value grid: one row per shown value with its display name, value and unit. Column 0 is
// the fixed column; there is no header row.
#pragma once

#include "app/exposure_content.h"

#include <QTableWidget>

#include <vector>

class ValueGridView : public QTableWidget {
    Q_OBJECT
  public:
    explicit ValueGridView(QWidget* parent = nullptr);

    // Rebuilds the grid from rows (3 columns), with drawing suspended meanwhile.
    void setRows(const std::vector<GridRow>& rows);
    // The empty display: no rows and no columns.
    void clearAll();
    // Column widths from the texts: the name column fits its widest name (at least
    // "illuminance 123123" in windowFont, the window's own font) and the value and unit columns
    // share the rest, leaving room for the scroll bar when the rows do not fit. Nothing to do
    // without rows or columns.
    void SizeGridCols(const QFont& windowFont);

    // The text of cell (row, column), as the program's bytes; empty for a missing cell.
    std::string cellText(int row, int column) const;
    bool cellBold(int row, int column) const;
    bool cellCorrected(int row, int column) const;
    Qt::Alignment cellAlignment(int row, int column) const;
};
