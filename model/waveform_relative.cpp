/*
 * Builds the relative-curve and gain-index matrices from an exposure's channels. Each entry point
 * zeroes the S indexes, finds its channel or pair through the shared search helpers, and sizes the
 * caller's matrix from the shorter channel, the offset and Align. It then writes rows offset+1
 * onward. Too few vectors, no pair, a channel of at most one sample or a refused row count sends
 * the matrix to failureOutput with 2 or 4 columns.
 */
#include "model/waveform_relative.h"

#include "model/waveform_common.h"

namespace waveform {

namespace {

// Window length handed to pairWindow: sensor 0 takes 1 with generator 0 and 4 otherwise, sensor 2
// takes 8, any other sensor 10; the loop below stops w samples before n.
int32_t relativeWindow(const WaveformInput& in) {
    switch (in.ExpSensor) {
    case 0:
        return in.ExpGenerator == 0 ? 1 : 4;
    case 2:
        return 8;
    default:
        return 10;
    }
}

} // namespace

void CalculateVectors(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                      int32_t Align) {
    // Zeroed first so every early return starts from cleared indexes rather than those of an
    // earlier call.
    st.S1Index = st.S2Index = st.S3Index = 0;
    if (in.vectorCount() < 2) return failureOutput(vecs, st, 2);
    channelSearch(in, st);
    const int32_t w = relativeWindow(in);
    const WaveChannel* A = nullptr;
    const WaveChannel* B = nullptr;
    if (!channelPair(in, st, A, B) || A->size() <= 1 || B->size() <= 1) return failureOutput(vecs, st, 2);

    Align = saneAlign(Align);
    int32_t n;
    int64_t rows;
    if (A->size() > B->size()) {
        n = B->size();
        const int64_t lead = int64_t{n} + offset;
        // Example: n 500, offset 10, Align 8: lead 510, 510 % 8 = 6, so 516 rows.
        rows = lead + lead % Align;
    } else {
        // The constant 90 is the chart's alignment, whatever Align says.
        n = A->size();
        // Example: n 500, offset 10, Align 8: 500 % 8 = 4, so 510 + 90 - 4 + 1 = 597 rows.
        rows = (int64_t{n} + offset) + 90 - (n % Align) + 1;
    }
    if (!redimRows(vecs, rows, 2)) return failureOutput(vecs, st, 2);

    const double peak = peakOf(*A, n);
    // Column 1 is a percentage of peakOf's value scaled by 0.8: a window value equal to that peak
    // gives 80; a zero peak keeps the scale at 1, so nothing is divided by zero.
    const double scale = peak == 0 ? 1.0 : peak / 100;
    for (int32_t i = 1; i <= n - w; ++i) {
        const PairWindow pw = pairWindow(*A, *B, i, w, 50);
        const int64_t row = int64_t{i} + offset;
        put(vecs, row, 1, pw.mA / scale * 0.8);
        // The ratio is written only when both window values exceed 100 and pairWindow marks the
        // window valid; otherwise the cell gets 0.
        put(vecs, row, 2, pw.mA > 100 && pw.mB > 100 && pw.valid ? pw.mB / pw.mA : 0.0);
    }
}

void CalculateVectorsGainS(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                           int32_t Align) {
    st.S1Index = st.S2Index = st.S3Index = 0;
    Align = saneAlign(Align);
    // The mAs sensor reads a single vector; a position of 0 means none was found, since vector
    // positions count from 1.
    if (in.ExpSensor == 3 && in.vectorCount() >= 1) {
        st.S1Index = searchChannel0(in);
        if (st.S1Index == 0) // no channel-0 vector: nothing to show
            return failureOutput(vecs, st, 4);
        const WaveChannel& V = in.vector(st.S1Index);
        const int32_t n = V.size();
        if (!redimRows(vecs, alignedRows(n, offset, Align), 2)) return failureOutput(vecs, st, 4);
        for (int32_t i = 1; i <= n; ++i) {
            put(vecs, int64_t{i} + offset, 1, V.value(i));
            put(vecs, int64_t{i} + offset, 2, V.GainIndex(i));
        }
        return;
    }
    if (in.ExpSensor < 0 || in.ExpSensor > 2 || in.vectorCount() < 2) return failureOutput(vecs, st, 4);
    channelSearch(in, st);
    const WaveChannel* A = nullptr;
    const WaveChannel* B = nullptr;
    if (!channelPair(in, st, A, B) || A->size() <= 1 || B->size() <= 1) return failureOutput(vecs, st, 4);

    int32_t n;
    int64_t rows;
    if (A->size() > B->size()) {
        n = B->size();
        const int64_t lead = int64_t{n} + offset;
        // Example: n 500, offset 10, Align 8 gives 510 + 6 + 1 = 517 rows here, and 510 + 4 + 1 =
        // 515 in the other branch.
        rows = lead + lead % Align + 1;
    } else {
        n = A->size();
        rows = (int64_t{n} + offset) + (n % Align) + 1;
    }
    if (!redimRows(vecs, rows, 4)) return failureOutput(vecs, st, 4);
    // i runs only to n, the shorter channel's upper index, so both channels are read within their
    // Size.
    for (int32_t i = 1; i <= n; ++i) {
        const int64_t row = int64_t{i} + offset;
        put(vecs, row, 1, A->value(i));
        put(vecs, row, 2, B->value(i));
        put(vecs, row, 3, A->GainIndex(i));
        put(vecs, row, 4, B->GainIndex(i));
    }
}

} // namespace waveform
