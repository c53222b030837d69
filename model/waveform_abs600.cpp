/*
 * Computes the absolute curves for firmware 5.94 and later. Mammography goes to
 * CalculateVectorsAbs520MaMo and sensor 3 to the current curve. Sensors 0 and 1 take kV from the
 * S2/S1 ratio through two calibration rows, and the run counter decides st.kvInRange.
 */
#include "model/waveform_abs.h"
#include "model/waveform_abs_frame.h"

namespace waveform {

void CalculateVectorsAbs600(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                            int32_t Align, int32_t Filter) {
    st.S1Index = st.S2Index = st.S3Index = 0;
    if (in.ExpSensor == 2) return CalculateVectorsAbs520MaMo(in, st, vecs, offset, Align, Filter);
    st.kvInRange = true;
    if (in.ExpSensor == 3 && in.vectorCount() >= 1) return currentCurve(in, st, vecs, offset, Align, Filter);
    // Sensor 2 has already left, so only sensors 0 and 1 with at least two vectors get past here.
    if ((in.ExpSensor != 0 && in.ExpSensor != 1) || in.vectorCount() < 2) return absFailure(vecs, st);

    AbsFrame f;
    const int32_t cur = channelSearch(in, st);
    f.current = cur ? &in.vector(cur) : nullptr;
    f.w = filteredWindow(in.ExpSensor == 0 ? (in.ExpGenerator == 0 ? 1 : 8) : 36, Filter);
    if (!st.S2Index || !st.S1Index) return absFailure(vecs, st);
    f.A = &in.vector(st.S2Index), f.B = &in.vector(st.S1Index), f.cA = in.C[2], f.cB = in.C[1];
    if (!openFrame(f, vecs, offset, Align)) return absFailure(vecs, st);

    const auto& KR = in.KRows;
    double xr[2];
    for (int r = 0; r < 2; ++r) {
        const float sq = KR[1][r] * KR[1][r]; // formed in single precision, as the instrument does
        xr[r] = inverseAt(KR[0][r], KR[1][r], KR[2][r], sq, in.kV);
    }
    const double s = safeDivide(in.S[2], in.S[1]);
    GoodRuns runs;
    fillRows(f, vecs, offset, 10, [&](int32_t i, double mA, double mB, double& kv) {
        if (!(mA >= 16 && mB >= 16)) return false;
        // Each row shifts q by xr[r] - s, so a ratio equal to s gives the instrument's kV. Then
        // kr[0] = 100 takes kr[1], 60 stays 60, and 35 gives 0.
        const double q = safeDivide(mA * f.cA, mB * f.cB);
        double kr[2];
        for (int r = 0; r < 2; ++r)
            kr[r] = xr[r] == 0 ? 0.0 : rightBranch(KR[0][r], KR[1][r], KR[2][r], q + xr[r] - s);
        // Row 1 of the coefficients covers the high kV range.
        if (kr[0] > 95)
            kv = kr[1];
        else
            kv = kr[0] < 40 ? 0.0 : kr[0];
        // The gain check sees the instrument's kV, not this row's kV.
        runs.add(goodGains(f.A->GainIndex(i), f.B->GainIndex(i), in.kVValue));
        return true;
    });
    currentColumn(in, f, vecs, offset);
    st.kvInRange = runs.inRange();
}

} // namespace waveform
