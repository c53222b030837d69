/*
 * Fills a row matrix with a radiation curve in column 1 and a kV curve in column 2 from an
 * exposure's waveform channels. Firmware from 5.94 and from 4.31 is handed to separate routines.
 * For older firmware, an mAs sensor gets a ten-sample mA curve, and sensors 0 to 2 slide a window
 * over a channel pair: the ratio of the pair's means and the HVL feed calibration polynomials
 * built from the factors F(n). Every rejected input goes through failureOutput with code 2.
 */
#include "model/waveform_abs.h"

#include "model/waveform_common.h"

#include <cmath>

namespace waveform {

namespace {

bool wolframAluminium(int32_t filter) {
    // Anode/filter codes 9, 11 and 12 switch mammoKv to the inverted or squared ratio rules and
    // skip the cross-channel correction.
    return filter == 9 || filter == 11 || filter == 12;
}

int32_t absWindow(const WaveformInput& in, int32_t Filter) {
    int32_t w;
    const bool late = firmwareAtLeast(in, 3, 18);
    switch (in.ExpSensor) {
    case 0:
        w = in.ExpGenerator == 0 ? 1 : (late ? 8 : 4);
        break;
    case 1:
        w = late ? 36 : 10;
        break;
    default:
        w = late ? 36 : 8;
        break;
    }
    // A Filter above 0 overrides the table: sensor 1 on firmware 3.18 otherwise gets 36, and
    // sensor 0 with generator 0 gets 1.
    return Filter > 0 ? Filter : w;
}

// kV of an R/F row from the ratio of the pair's means and the half-value layer.
double rfKv(const WaveformInput& in, bool s1s2, double rho) {
    double x;
    if (s1s2)
        x = in.F(8) * std::pow(rho, 2) + in.F(9) * rho + in.F(10);
    else
        x = in.F(7) * std::pow(rho, 3) + in.F(11) * std::pow(rho, 2) + in.F(12) * rho + in.F(13);
    const double h = in.F(17) * std::pow(x, 2) + in.F(18) * x + in.F(19);
    const double d = in.HVL - h;
    // The S1/S2 pair corrects quadratically in the HVL deviation d; the other pair uses a linear
    // term relative to F(20).
    if (s1s2) return x * (in.F(14) * std::pow(d, 2) + in.F(15) * d + in.F(16));
    return x * (1 - (x - in.F(20)) * in.F(21) * d);
}

// kV of a mammography row; false when the ratio is undefined (a zero C3 factor).
bool mammoKv(const WaveformInput& in, double mA, double mB, double& kv) {
    const double C2 = in.F(2), C3 = in.F(3);
    const double S0 = in.mmS(0), S1 = in.mmS(1), S2 = in.mmS(2), S3 = in.mmS(3);
    const int32_t filter = in.ExpAnodeFilter;
    double rho;
    if (C2 * mA == 0 || S1 == 0 || S0 == 0) {
        // With a zero mean or sensor factor, rho is 0 and x reduces to the constant term F(10).
        rho = 0;
    } else if (firmwareAtLeast(in, 3, 20) && wolframAluminium(filter)) {
        if (firmwareAtLeast(in, 3, 22)) {
            rho = std::pow(C3 * mB, 2) * S1 / (std::pow(C2 * mA, 2) * S0);
        } else {
            if (C3 * mB == 0) return false;
            rho = (S0 / S1) / ((C3 * mB) / (C2 * mA));
        }
    } else {
        if (C3 * mB == 0) return false;
        rho = (S1 / S0) / ((C3 * mB) / (C2 * mA));
    }
    // From firmware 3 on, a cross-channel term is subtracted except for filters 9, 11 and 12, and
    // zero S3 or S0*S1 forces rho to 0.
    if (rho > 0 && in.ExpTavoFirmwareMajor >= 3) {
        if (S3 == 0 || S0 * S1 == 0)
            rho = 0;
        else if (!wolframAluminium(filter))
            rho = rho - 5.40657 * (S2 * S2 / (S0 * S1)) * (S2 / S3);
    }
    const double x = in.F(7) * std::pow(rho, 3) + in.F(8) * std::pow(rho, 2) + in.F(9) * rho + in.F(10);
    const double h = in.F(11) * std::pow(x, 2) + in.F(12) * x + in.F(13);
    const double d = in.HVL - h;
    // Below an HVL of 0.4 the deviation rule applies; from 0.4 on, kV is linear in the HVL.
    if (in.HVL < 0.4)
        kv = x * (1 - (x - in.F(14)) * in.F(15) * d);
    else
        kv = x * (in.HVL * in.F(16) + in.F(17));
    return true;
}

double clampKv(double kv) {
    // NaN and infinity become 0, and the result is held to 0..200, so 250 becomes 200.
    kv = finiteOr0(kv);
    if (kv > 200) return 200;
    if (kv < 0) return 0;
    return kv;
}

// The mA curve of the mAs sensor: ten-sample means scaled by the mA factor.
void currentBranch(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                   int32_t Align) {
    st.S1Index = searchChannel0(in);
    if (st.S1Index == 0) // an mAs record without a channel-0 vector has no curve
        return failureOutput(vecs, st, 2);
    const WaveChannel& V = in.vector(st.S1Index);
    const int32_t n = V.size();
    if (!redimRows(vecs, alignedRows(n, offset, Align), 1)) return failureOutput(vecs, st, 2);
    const double f0 = in.F(0);
    // Row i averages samples i..i+9, so the last row written is n-10; with n below 11 no row is
    // written.
    for (int32_t i = 1; i <= n - 10; ++i) {
        double acc = 0;
        for (int32_t k = 0; k <= 9; ++k)
            acc += f0 * V.value(i + k);
        put(vecs, int64_t{i} + offset, 1, acc / 10);
    }
}

} // namespace

void CalculateVectorsAbs(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset,
                         int32_t Align, int32_t Filter) {
    // These are reset before any branch, so every path, the delegated ones included, starts from
    // zero indexes.
    st.S1Index = st.S2Index = st.S3Index = 0;
    if (firmwareAtLeast(in, 5, 94)) return CalculateVectorsAbs600(in, st, vecs, offset, Align, Filter);
    if (firmwareAtLeast(in, 4, 31)) return CalculateVectorsAbs450(in, st, vecs, offset, Align, Filter);

    // This starts true on every path below, and only the gain checks in the R/F rows clear it.
    st.kvInRange = true;
    if (in.ExpSensor == 3 && in.vectorCount() >= 1) return currentBranch(in, st, vecs, offset, Align);
    if (in.ExpSensor < 0 || in.ExpSensor > 2 || in.vectorCount() < 2) return failureOutput(vecs, st, 2);

    channelSearch(in, st);
    const int32_t w = absWindow(in, Filter);
    const WaveChannel* A = nullptr;
    const WaveChannel* B = nullptr;
    bool s1s2 = false;
    if (!channelPair(in, st, A, B, &s1s2) || A->size() <= 1 || B->size() <= 1)
        return failureOutput(vecs, st, 2);
    // Rows follow the shorter channel of the pair.
    const int32_t n = B->size() < A->size() ? B->size() : A->size();
    double peak = peakOf(*A, n);
    if (peak == 0) peak = 100;
    // With a peak of 250 the scale is 2.5, and a window mean of 125 gives radiation 125 / 2.5 *
    // 0.8 = 40; a zero peak gives scale 1.
    const double scale = peak / 100;
    if (!redimRows(vecs, alignedRows(n, offset, Align), 2)) return failureOutput(vecs, st, 2);

    const bool rf = in.ExpSensor == 0 || in.ExpSensor == 1;
    // A record without the factors a rule reads gets no kV (the radiation curve still stands).
    const bool haveFactors = in.hasFactor(rf ? (s1s2 ? 19 : 21) : 17);
    for (int32_t i = 1; i <= n - w; ++i) {
        const PairWindow pw = pairWindow(*A, *B, i, w, 25);
        const int64_t row = int64_t{i} + offset;
        const double radiation = finiteOr0(pw.mA / scale * 0.8);
        put(vecs, row, 1, radiation);
        // Without a measured HVL or a valid window, column 2 of the row is left unwritten.
        if (!in.HVLMeasured || !pw.valid) continue;
        double kv = 0;
        bool computed = haveFactors;
        if (rf) {
            if (computed) kv = rfKv(in, s1s2, pw.mB / pw.mA);
            const double gA = A->GainIndex(i), gB = B->GainIndex(i);
            // On either channel, a gain index of 4 or more, or of 3 while the kV setting exceeds
            // 75, marks kV out of range.
            if (gA >= 4 || gB >= 4)
                st.kvInRange = false;
            else if ((gA == 3 || gB == 3) && in.kVValue > 75)
                st.kvInRange = false;
        } else if (computed) {
            computed = mammoKv(in, pw.mA, pw.mB, kv);
        }
        // kV is written only above a radiation of 10 for R/F and 20 for mammography.
        if (computed && radiation > (rf ? 10 : 20)) put(vecs, row, 2, clampKv(kv));
    }
}

} // namespace waveform
