/*
 * Provides the frame steps that the calibration-block kV calculations share: opening the channel
 * pair, the current curves in mA, and the quadratic inverse and forward evaluation that turn
 * channel ratios into kV.
 */
#include "model/waveform_abs_frame.h"

#include <cmath>

namespace waveform {

namespace {

// Window mean of the current channel in mA; below 0.2 mA counts as no current.
double currentAt(const WaveformInput& in, const WaveChannel& v, int32_t i, int32_t w) {
    const double mA = windowSum(v, i, w) / w * in.pK_mas * 9000;
    return mA < 0.2 ? 0.0 : mA;
}

} // namespace

void currentCurve(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset, int32_t Align,
                  int32_t Filter) {
    st.S1Index = searchChannel0(in);
    if (st.S1Index == 0) return absFailure(vecs, st);
    const WaveChannel& V = in.vector(st.S1Index);
    const int32_t w = filteredWindow(10, Filter);
    const int32_t n = V.size();
    if (!redimRows(vecs, alignedRows(n, offset, Align), 1)) return absFailure(vecs, st);
    // Stopping at n - w keeps each window's samples at positions up to n - 1.
    for (int32_t i = 1; i <= n - w; ++i)
        put(vecs, int64_t{i} + offset, 1, currentAt(in, V, i, w));
    st.kvInRange = false; // no run of good kV rows on this branch
}

bool openFrame(AbsFrame& f, WaveMatrix& vecs, int32_t offset, int32_t Align) {
    if (f.A->size() <= 1 || f.B->size() <= 1) return false;
    // n is the shorter pair length, so both channels have a sample at every row.
    f.n = f.B->size() < f.A->size() ? f.B->size() : f.A->size();
    double peak = 0;
    for (int32_t i = 1; i <= f.n; ++i) {
        const double sum = f.A->value(i) + f.B->value(i);
        if (sum > peak) peak = sum;
    }
    // An all-zero pair gives P = 1 rather than a division by zero. A peak of 250 gives P = 2.5, so
    // the peak row reads 80 after fillRows' 0.8 factor.
    if (peak == 0) peak = 100;
    f.P = peak / 100;
    return redimRows(vecs, alignedRows(f.n, offset, Align), f.current ? 3 : 2);
}

void currentColumn(const WaveformInput& in, const AbsFrame& f, WaveMatrix& vecs, int32_t offset) {
    if (!f.current) return;
    const int32_t m = f.current->size() < f.n ? f.current->size() : f.n;
    for (int32_t i = 1; i <= m - f.w; ++i)
        put(vecs, int64_t{i} + offset, 3, currentAt(in, *f.current, i, f.w));
}

double inverseAt(double c0, double c1, double c2, double c1sq, double kV) {
    if (kV <= 0) return 0;
    // Takes the larger root of c2 x^2 + c1 x + (c0 - kV) = 0 for positive c2. For c0 = 0, c1 = 0,
    // c2 = 1 and kV = 4, d is 16 and x is 2. With no real root the result is 0.
    const double d = c1sq - 4 * c2 * (c0 - kV);
    return d > 0 ? safeDivide(std::sqrt(d) - c1, 2 * c2) : 0.0;
}

double rightBranch(double c0, double c1, double c2, double x) {
    // -c1 / (2 c2) is the vertex, so the result stays on the branch that inverseAt solves.
    if (-safeDivide(c1, 2 * c2) > x) return 0;
    return c0 + c1 * x + c2 * std::pow(x, 2);
}

} // namespace waveform
