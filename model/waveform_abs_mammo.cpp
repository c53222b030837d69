#include "model/waveform_abs.h"
#include "model/waveform_abs_frame.h"

namespace waveform {

void CalculateVectorsAbs520MaMo(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                                int32_t Align, int32_t Filter) {
    // Its callers have reset the channel indexes already; doing it again keeps a direct call from
    // reading positions left by another exposure's calculation.
    st.S1Index = st.S2Index = st.S3Index = 0;
    st.kvInRange = true;
    if (in.ExpSensor != 2 || in.vectorCount() < 2) return absFailure(vecs, st);
    AbsFrame f;
    const int32_t cur = channelSearch(in, st);
    f.current = cur ? &in.vector(cur) : nullptr;
    f.w = filteredWindow(36, Filter);
    if (!st.S2Index || !st.S3Index) return absFailure(vecs, st);
    f.A = &in.vector(st.S2Index), f.B = &in.vector(st.S3Index), f.cA = in.C[2], f.cB = in.C[3];
    if (!openFrame(f, vecs, offset, Align)) return absFailure(vecs, st);

    const double x0 = safeDivide(in.S[3], in.S[2]);
    const double refKv = in.kV;
    fillRows(f, vecs, offset, 20, [&](int32_t, double mA, double mB, double& kv) {
        if (!(refKv >= 19 && refKv <= 49 && mA > 16 && mB > 16)) return false;
        // Without a channel factor or a reference ratio the proportion is undefined: no kV.
        if (mA * f.cA == 0 || x0 == 0) return false;
        kv = (mB * f.cB) / (mA * f.cA) * refKv / x0;
        return true;
    });
    currentColumn(in, f, vecs, offset);
    st.kvInRange = false; // no run counting for mammography
}

} // namespace waveform
