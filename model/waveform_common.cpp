/*
 * Provides the matrix sizing, the failure output, the channel lookups and the window helpers that
 * the waveform calculations share. channelSearch fills the S-indexes in WaveformState that the
 * calculations then turn into channel pairs.
 */
#include "model/waveform_common.h"

namespace waveform {

namespace {
// Four columns of a 32767-sample curve with the callers' offsets are a few hundred thousand cells;
// anything near this bound comes from nonsense arguments, not from a record.
constexpr int64_t kMaxCells = int64_t{1} << 28;
} // namespace

int64_t alignedRows(int32_t n, int32_t offset, int32_t Align) {
    Align = saneAlign(Align);
    // With n = 10, offset 0 and Align 4 the count is 10 + 4 - 2 + 1 = 13 rows. With Align 1 the
    // same curve gets 12.
    return (int64_t{n} + offset) + Align - (n % Align) + 1;
}

bool redimRows(WaveMatrix& vecs, int64_t rows, int32_t cols) {
    // A negative offset can push rows to zero or below, and one row is kept. The cell bound is
    // checked before narrowing to int32_t, so a huge count cannot wrap.
    if (rows < 1) rows = 1;
    if (rows * cols > kMaxCells) return false;
    vecs.redim(static_cast<int32_t>(rows), cols);
    return true;
}

void failureOutput(WaveMatrix& vecs, WaveformState& st, int32_t cols) {
    // The caller chooses the columns; the absolute calculations pass 2.
    vecs.redim(1, cols);
    st.S1Index = st.S2Index = st.S3Index = 0;
}

int32_t channelSearch(const WaveformInput& in, WaveformState& st) {
    int32_t current = 0;
    const int32_t count = in.vectorCount();
    // Later vectors overwrite earlier ones, so each index ends at the last vector of its type;
    // types other than 0 to 3 are ignored.
    for (int32_t p = 1; p <= count; ++p) {
        switch (in.vector(p).DataType) {
        case 0:
            st.S1Index = p;
            break;
        case 1:
            st.S2Index = p;
            break;
        case 2:
            st.S3Index = p;
            break;
        case 3:
            current = p;
            break;
        default:
            break;
        }
    }
    return current;
}

int32_t searchChannel0(const WaveformInput& in) {
    int32_t found = 0;
    const int32_t count = in.vectorCount();
    for (int32_t p = 1; p <= count; ++p)
        if (in.vector(p).DataType == 0) found = p;
    return found;
}

bool channelPair(const WaveformInput& in, const WaveformState& st, const WaveChannel*& A,
                 const WaveChannel*& B, bool* isS1S2) {
    // S1/S2 wins when all three are present.
    if (st.S1Index != 0 && st.S2Index != 0) {
        A = &in.vector(st.S1Index);
        B = &in.vector(st.S2Index);
        if (isS1S2) *isS1S2 = true;
        return true;
    }
    if (st.S2Index != 0 && st.S3Index != 0) {
        A = &in.vector(st.S2Index);
        B = &in.vector(st.S3Index);
        if (isS1S2) *isS1S2 = false;
        return true;
    }
    return false;
}

PairWindow pairWindow(const WaveChannel& A, const WaveChannel& B, int32_t i, int32_t w, double threshold) {
    PairWindow pw;
    double sa = 0, sb = 0;
    for (int32_t k = 0; k < w; ++k) {
        const double a = A.value(i + k);
        const double b = B.value(i + k);
        sa += a;
        sb += b;
        // One low sample in either channel marks the window invalid, and both means are still
        // computed.
        if (a < threshold || b < threshold) pw.valid = false;
    }
    pw.mA = sa / w;
    pw.mB = sb / w;
    return pw;
}

double peakOf(const WaveChannel& v, int32_t n) {
    double peak = 0;
    // Starting from 0, a channel of only negative samples gives 0.
    for (int32_t i = 1; i <= n; ++i)
        if (v.value(i) > peak) peak = v.value(i);
    return peak;
}

} // namespace waveform
