/*
 * Computes the absolute curves for firmware 4.31 to 5.93: column 1 holds radiation, column 2 kV,
 * and column 3 mA when a current vector exists. R/F sensors take kV from the S2/S1 ratio through
 * the quadratic calibration. Mammography before 5.18 uses a cubic in the pair ratio scaled by an
 * anode-filter reference. Every path picks channels with channelSearch, sizes the matrix with
 * openFrame, then fills rows and the current column. Only the R/F path feeds the run counter that
 * decides st.kvInRange.
 */
#include "model/waveform_abs.h"
#include "model/waveform_abs_frame.h"

#include <cmath>

namespace waveform {

namespace {

// Reference position of the mammography ratio by anode filter.
double mammoReference(const WaveformInput& in) {
    // Anode codes not listed give 0, so the cubic is evaluated at y = 0 and every kV row equals
    // K[0].
    const auto& S = in.S;
    const double m1 = in.mmCoef[1];
    switch (in.ExpAnodeFilter) {
    case 2:
    case 3:
        return safeDivide(std::pow(S[2], 4), std::pow(S[0], 3) * S[1]) +
               safeDivide(m1 * std::pow(S[2], 2) * std::pow(S[3], 2), std::pow(S[0], 2) * std::pow(S[1], 2));
    case 8:
        return safeDivide(S[0], S[1]) + safeDivide(m1 * S[2] * S[0], S[3] * S[1]);
    case 9:
        return 1;
    case 13:
    case 14:
        return safeDivide(S[1], S[0]) + safeDivide(m1 * std::pow(S[2], 2), S[0] * S[1]);
    default:
        return 0;
    }
}

// The mammography pair by anode filter; returns whether the pair has a kV step. False in
// `found` when the exposure has no detector vector at all.
bool mammoPair(const WaveformInput& in, const WaveformState& st, AbsFrame& f, bool& found) {
    const auto vec = [&](int32_t p) { return &in.vector(p); };
    const int32_t a = in.ExpAnodeFilter;
    found = true;
    // The checks run in order, and an incomplete pair falls through: code 8 with only S2 present
    // ends in the single-channel fallback.
    if ((a == 8 || a == 13 || a == 14) && st.S2Index && st.S3Index) {
        f.A = vec(st.S2Index), f.B = vec(st.S3Index), f.cA = in.C[2], f.cB = in.C[3];
        return true;
    }
    if ((a == 2 || a == 3) && st.S3Index && st.S2Index) {
        f.A = vec(st.S3Index), f.B = vec(st.S2Index), f.cA = in.C[3], f.cB = in.C[2];
        return true;
    }
    if (a == 9 && st.S3Index && st.S1Index) {
        f.A = vec(st.S3Index), f.B = vec(st.S1Index), f.cA = in.C[3], f.cB = in.C[1];
        return true;
    }
    // Code 10 takes S1/S2 for the radiation column but no kV, and its factors stay 0.
    if (a == 10 && st.S1Index && st.S2Index) {
        f.A = vec(st.S1Index), f.B = vec(st.S2Index);
        return false;
    }
    // The first present channel stands for both A and B, which gives a radiation curve only.
    for (int32_t p : {st.S1Index, st.S2Index, st.S3Index})
        if (p) {
            f.A = f.B = vec(p);
            return false;
        }
    found = false;
    return false;
}

} // namespace

void CalculateVectorsAbs450(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                            int32_t Align, int32_t Filter) {
    // Cleared first because channelSearch only sets the positions it finds, so a missing channel
    // cannot keep another exposure's position.
    st.S1Index = st.S2Index = st.S3Index = 0;
    if (firmwareAtLeast(in, 5, 18) && in.ExpSensor == 2)
        return CalculateVectorsAbs520MaMo(in, st, vecs, offset, Align, Filter);
    st.kvInRange = true;
    if (in.ExpSensor == 3 && in.vectorCount() >= 1) return currentCurve(in, st, vecs, offset, Align, Filter);
    if (in.ExpSensor < 0 || in.ExpSensor > 2 || in.vectorCount() < 2) return absFailure(vecs, st);

    AbsFrame f;
    const int32_t cur = channelSearch(in, st);
    f.current = cur ? &in.vector(cur) : nullptr;
    // Sensor 0 averages 1 sample on generator 0 and 8 on other generators; sensors 1 and 2 average
    // 36.
    f.w = filteredWindow(in.ExpSensor == 0 ? (in.ExpGenerator == 0 ? 1 : 8) : 36, Filter);
    const bool rf = in.ExpSensor != 2;
    bool kvStep = true;
    if (rf) {
        if (!st.S2Index || !st.S1Index) return absFailure(vecs, st);
        f.A = &in.vector(st.S2Index), f.B = &in.vector(st.S1Index), f.cA = in.C[2], f.cB = in.C[1];
    } else {
        bool found = false;
        kvStep = mammoPair(in, st, f, found);
        if (!found) return absFailure(vecs, st);
    }
    if (!openFrame(f, vecs, offset, Align)) return absFailure(vecs, st);

    GoodRuns runs;
    if (rf) {
        const auto& K = in.K;
        const auto& KR = in.KRows;
        // Adding x0 - s to each ratio q maps the reference ratio s back to the instrument's kV.
        // With K = {0, 0, 1} and kV 4, x0 is 2, and a row with q equal to s gets rightBranch(2) =
        // 4.
        const double x0 = inverseAt(K[0], K[1], K[2], std::pow(K[1], 2), in.kV);
        double xr[3];
        for (int r = 0; r < 3; ++r) {
            const float sq = KR[1][r] * KR[1][r]; // formed in single precision, as the instrument does
            xr[r] = inverseAt(KR[0][r], KR[1][r], KR[2][r], sq, in.kV);
        }
        const double s = safeDivide(in.S[2], in.S[1]);
        const auto& L = in.kVLimits;
        fillRows(f, vecs, offset, 10, [&](int32_t i, double mA, double mB, double& kv) {
            // Rows under 16 are never passed to runs, so they neither extend nor break a run of
            // good rows.
            if (!(mA >= 16 && mB >= 16)) return false;
            const double q = safeDivide(mA * f.cA, mB * f.cB);
            kv = x0 == 0 ? 0.0 : rightBranch(K[0], K[1], K[2], q + x0 - s);
            if (in.KRow >= 0) {
                double kr[3];
                for (int r = 0; r < 3; ++r)
                    kr[r] = xr[r] == 0 ? 0.0 : rightBranch(KR[0][r], KR[1][r], KR[2][r], q + xr[r] - s);
                // Row 0 must exceed L[0], then the first row under its upper limit wins. With L =
                // {40, 80, 110, 150} and kr = {90, 95, 120}, row 1 gives 95; a kr[2] above 150
                // holds kV at 150.
                kv = 0;
                if (kr[0] > L[0]) {
                    for (int r = 0; r < 3; ++r)
                        if (kr[r] < L[static_cast<std::size_t>(r) + 1]) {
                            kv = kr[r];
                            break;
                        }
                }
                if (kr[2] > L[3] && L[3] > 0) kv = L[3];
            }
            runs.add(goodGains(f.A->GainIndex(i), f.B->GainIndex(i), in.kVValue));
            return true;
        });
    } else if (kvStep) {
        const double x0 = mammoReference(in);
        const auto& K = in.K;
        fillRows(f, vecs, offset, 20, [&](int32_t, double mA, double mB, double& kv) {
            if (!(mA >= 16 && mB >= 16)) return false;
            const double y = safeDivide(mA * f.cA, mB * f.cB) * x0;
            kv = K[3] * std::pow(y, 3) + K[2] * std::pow(y, 2) + K[1] * y + K[0];
            return true;
        });
    } else {
        // With no kV step, column 2 stays 0.
        fillRows(f, vecs, offset, 20, [](int32_t, double, double, double&) { return false; });
    }
    currentColumn(in, f, vecs, offset);
    // The mammography branches never feed runs, so for them kvInRange ends false.
    st.kvInRange = runs.inRange();
}

} // namespace waveform
