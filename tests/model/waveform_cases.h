// Builders of synthetic waveform inputs for the waveform tests.
#pragma once

#include "model/waveform_input.h"
#include "model/waveform_matrix.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wfcase {

// A vector of channel `type` with samples 0..size all `v` and gain index `gain`.
inline WaveChannel flat(int32_t type, int32_t size, double v, double gain = 0) {
    return WaveChannel(type, std::vector<double>(static_cast<std::size_t>(size) + 1, v),
                       std::vector<double>(static_cast<std::size_t>(size) + 1, gain));
}

// Rows from..to of column c all equal v.
inline bool columnIs(const WaveMatrix& m, int32_t c, int32_t from, int32_t to, double v) {
    for (int32_t r = from; r <= to; ++r)
        if (m.at(r, c) != v) return false;
    return true;
}

// Number of non-zero cells of column c.
inline int32_t nonZero(const WaveMatrix& m, int32_t c) {
    int32_t k = 0;
    for (int32_t r = 1; r <= m.rows(); ++r)
        k += m.at(r, c) != 0;
    return k;
}

inline bool allFinite(const WaveMatrix& m) {
    for (int32_t r = 1; r <= m.rows(); ++r)
        for (int32_t c = 1; c <= m.cols(); ++c)
            if (!std::isfinite(m.at(r, c))) return false;
    return true;
}

// A matrix that holds a previous exposure's curves.
inline WaveMatrix stale() {
    WaveMatrix m(50, 3);
    for (int32_t r = 1; r <= 50; ++r)
        m.at(r, 1) = m.at(r, 2) = m.at(r, 3) = 7;
    return m;
}

inline bool isFailure(const WaveMatrix& m, int32_t cols) {
    return m.rows() == 1 && m.cols() == cols && columnIs(m, 1, 1, 1, 0) && nonZero(m, cols) == 0 &&
           (cols < 2 || m.at(1, 2) == 0);
}

} // namespace wfcase
