/*
 * Checks that WaveMatrix indexing is one-based and throws std::out_of_range outside its rows and
 * columns. It also checks that FormVector(m, lead, from, to) puts lead zero rows before rows
 * from..to of m. A cut outside the rows keeps them all, and a reversed cut leaves one zero row.
 */
#include "model/waveform_matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each cell holds r x 10 + c, so a moved cell shows its old position: 41 is old row 4, column 1.
WaveMatrix numbered(int32_t rows, int32_t cols) {
    WaveMatrix m(rows, cols);
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c)
            m.at(r, c) = r * 10 + c;
    return m;
}

} // namespace

TEST(WaveMatrix, redimZeroesAndBoundsAreOneBased) {
    WaveMatrix m = numbered(3, 2);
    m.redim(4, 3);
    EXPECT_EQ(m.rows(), 4);
    EXPECT_EQ(m.cols(), 3);
    EXPECT_EQ(m.at(4, 3), 0);
    EXPECT_THROW(m.at(0, 1), std::out_of_range);
    EXPECT_THROW(m.at(5, 1), std::out_of_range);
    EXPECT_THROW(m.at(1, 4), std::out_of_range);
    EXPECT_EQ(numbered(3, 2).column(2), (std::vector<double>{12, 22, 32}));
}

TEST(FormVector, cutsRowsBehindALeadIn) {
    WaveMatrix m = numbered(10, 3);
    FormVector(m, 2, 4, 6);
    ASSERT_EQ(m.rows(), 5);
    ASSERT_EQ(m.cols(), 3);
    EXPECT_EQ(m.at(1, 1), 0);
    EXPECT_EQ(m.at(2, 3), 0);
    EXPECT_EQ(m.at(3, 1), 41);
    EXPECT_EQ(m.at(5, 3), 63);
}

TEST(FormVector, outOfRangeCutKeepsAllRows) {
    WaveMatrix m = numbered(10, 3);
    FormVector(m, 2, 0, 99);
    ASSERT_EQ(m.rows(), 12);
    EXPECT_EQ(m.at(3, 1), 11);
    EXPECT_EQ(m.at(12, 2), 102);
}

TEST(FormVector, reversedCutKeepsOneRowAndReadsNothingOutside) {
    WaveMatrix m = numbered(10, 2);
    FormVector(m, 0, 8, 3);
    EXPECT_EQ(m.rows(), 1);
    EXPECT_EQ(m.at(1, 1), 0);
    WaveMatrix empty;
    // Without a cut the lead-in alone sets the rows, and a matrix with no columns keeps 0 columns.
    FormVector(empty, 3);
    EXPECT_EQ(empty.rows(), 3);
    EXPECT_EQ(empty.cols(), 0);
}
