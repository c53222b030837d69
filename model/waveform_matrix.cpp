/*
 * Keeps the matrix as one flat row-major vector addressed from (1, 1). redim sizes and zeroes it,
 * at checks bounds before using the unchecked cell, column copies one curve out, and FormVector
 * re-cuts rows from a copy taken before re-dimensioning.
 */
#include "model/waveform_matrix.h"

#include <algorithm>
#include <stdexcept>

void WaveMatrix::redim(int32_t rows, int32_t cols) {
    if (rows < 0 || cols < 0) throw std::out_of_range("WaveMatrix: negative dimension");
    rows_ = rows;
    cols_ = cols;
    // Widened to size_t before multiplying so rows * cols is not taken in int32_t; assign zeroes
    // every cell, old ones included.
    cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
}

double WaveMatrix::at(int32_t row, int32_t col) const {
    if (row < 1 || row > rows_ || col < 1 || col > cols_)
        throw std::out_of_range("WaveMatrix: cell out of range");
    return cell(row, col);
}

double& WaveMatrix::at(int32_t row, int32_t col) {
    if (row < 1 || row > rows_ || col < 1 || col > cols_)
        throw std::out_of_range("WaveMatrix: cell out of range");
    return cell(row, col);
}

std::vector<double> WaveMatrix::column(int32_t col) const {
    if (col < 1 || col > cols_) throw std::out_of_range("WaveMatrix: column out of range");
    std::vector<double> out(static_cast<std::size_t>(rows_));
    for (int32_t r = 1; r <= rows_; ++r)
        out[static_cast<std::size_t>(r - 1)] = cell(r, col);
    return out;
}

void FormVector(WaveMatrix& vec, int32_t offset, int32_t sp, int32_t ep) {
    const int32_t rows = vec.rows();
    const int32_t cols = vec.cols();
    // The copy is needed because redim below wipes every cell: reads come from the copy, writes go
    // to vec.
    const WaveMatrix copy = vec;
    if (sp > rows || sp <= 0) sp = 1;
    if (ep > rows || ep <= 0) ep = rows;
    // Example: rows 10, sp 3, ep 7, offset 2 gives 7 rows, old row 3 landing at row 3 and row 7 at
    // row 7; ep < sp would give 0 or fewer, so one row is kept.
    const int64_t newRows = std::max<int64_t>(int64_t{ep} - sp + offset + 1, 1);
    vec.redim(static_cast<int32_t>(newRows), cols);
    for (int32_t c = 1; c <= cols; ++c)
        for (int32_t r = sp; r <= ep; ++r) {
            const int64_t to = int64_t{r} - sp + offset + 1;
            if (to >= 1 && to <= newRows) vec.cell(static_cast<int32_t>(to), c) = copy.cell(r, c);
        }
}
