// The waveform matrix that the chart and the spreadsheet export hand to a waveform operation:
// doubles addressed (row, column), both counted from 1. The caller owns it; an operation
// re-dimensions it (all cells 0) and fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WaveMatrix {
  public:
    WaveMatrix() = default;
    WaveMatrix(int32_t rows, int32_t cols) { redim(rows, cols); }

    // Drops every cell and gives rows 1..rows, columns 1..cols, all 0.
    void redim(int32_t rows, int32_t cols);

    int32_t rows() const { return rows_; }
    int32_t cols() const { return cols_; }
    bool empty() const { return rows_ == 0 || cols_ == 0; }

    // Checked access; a row or column outside 1..rows / 1..cols throws std::out_of_range.
    double at(int32_t row, int32_t col) const;
    double& at(int32_t row, int32_t col);

    // Unchecked access for the calculations, which keep to the bounds themselves.
    double cell(int32_t row, int32_t col) const { return cells_[index(row, col)]; }
    double& cell(int32_t row, int32_t col) { return cells_[index(row, col)]; }

    // One curve as a copy (rows 1..rows), for consumers that plot column by column.
    std::vector<double> column(int32_t col) const;
    // The cells of row 1 on, row after row, for consumers that walk a column without copying it
    // (column c of row r is at (r - 1) * cols() + c - 1). Null when the matrix is empty.
    const double* rowData() const { return cells_.empty() ? nullptr : cells_.data(); }

    bool operator==(const WaveMatrix&) const = default;

  private:
    std::size_t index(int32_t row, int32_t col) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col - 1);
    }

    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::vector<double> cells_;
};

// Re-cuts the rows of a matrix: rows sp..ep of the old contents move to rows offset+1 onward of a
// matrix of ep - sp + offset + 1 rows with the same columns. sp outside 1..rows becomes 1, ep
// outside 1..rows becomes rows. A cut with ep < sp (or a negative offset) keeps at least one row
// and copies only the rows that fit.
void FormVector(WaveMatrix& vec, int32_t offset = 0, int32_t sp = -1, int32_t ep = -1);
