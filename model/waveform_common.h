// Pieces shared by the waveform calculations: the channel search, window means, the row counts
// and the guarded writes into the matrix. Internal to the model.
#pragma once

#include "model/waveform_input.h"
#include "model/waveform_matrix.h"

#include <cmath>
#include <cstdint>

namespace waveform {

// a / b, 0 when b is 0. Unlike the model's SafeDivide, which raises on a non-finite quotient,
// a curve cell must never stop a redraw: a non-finite quotient is 0 too.
inline double safeDivide(double a, double b) {
    if (b == 0) return 0;
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

inline double finiteOr0(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// Align below 1 has no meaning (it divides); it counts as 1.
inline int32_t saneAlign(int32_t Align) {
    return Align < 1 ? 1 : Align;
}

// (n + offset) + Align - (n Mod Align) + 1: the rows of the absolute and mA curves.
int64_t alignedRows(int32_t n, int32_t offset, int32_t Align);

// Re-dimensions the matrix to rows x cols (at least one row). Returns false, leaving the matrix
// alone, when the size is beyond any sensible curve (the caller then gives the failure output).
bool redimRows(WaveMatrix& vecs, int64_t rows, int32_t cols);

// One row of zeros of cols columns, channel indexes 0.
void failureOutput(WaveMatrix& vecs, WaveformState& st, int32_t cols);

// Writes a cell when the row lies inside the matrix; NaN or infinity is written as 0.
inline void put(WaveMatrix& vecs, int64_t row, int32_t col, double v) {
    if (row >= 1 && row <= vecs.rows()) vecs.cell(static_cast<int32_t>(row), col) = finiteOr0(v);
}

// Positions (from 1) of the last vector of channel 0, 1, 2 into st; returns the position of the
// last vector of channel 3 (the current channel), 0 when none.
int32_t channelSearch(const WaveformInput& in, WaveformState& st);

// Position of the last channel-0 vector, 0 when none (the mA/mAs branches).
int32_t searchChannel0(const WaveformInput& in);

// The channel pair: S1/S2, else S2/S3; false when neither pair is complete.
bool channelPair(const WaveformInput& in, const WaveformState& st, const WaveChannel*& A,
                 const WaveChannel*& B, bool* isS1S2 = nullptr);

// Sum of w samples from i, added in order.
inline double windowSum(const WaveChannel& v, int32_t i, int32_t w) {
    double s = 0;
    for (int32_t k = 0; k < w; ++k)
        s += v.value(i + k);
    return s;
}

// Window means of A and B from sample i; valid when no sample lies below the threshold.
struct PairWindow {
    double mA = 0;
    double mB = 0;
    bool valid = true;
};
PairWindow pairWindow(const WaveChannel& A, const WaveChannel& B, int32_t i, int32_t w, double threshold);

// Largest positive sample of v over 1..n, 0 when none.
double peakOf(const WaveChannel& v, int32_t n);

// Firmware at or after major.minor, each part compared by itself.
inline bool firmwareAtLeast(const WaveformInput& in, int32_t major, int32_t minor) {
    return in.ExpTavoFirmwareMajor > major ||
           (in.ExpTavoFirmwareMajor == major && in.ExpTavoFirmwareMinor >= minor);
}

} // namespace waveform
