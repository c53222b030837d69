// The frame that the calibration-block kV calculations (firmware 4.31 and later) share: the pair
// of detector channels with their factors, the radiation column, the mA column of the current
// channel and the run of good rows that decides kvInRange. Internal to the model.
#pragma once

#include "model/waveform_common.h"

#include <cstdint>

namespace waveform {

struct AbsFrame {
    const WaveChannel* A = nullptr;
    const WaveChannel* B = nullptr;
    double cA = 0;
    double cB = 0;
    const WaveChannel* current = nullptr; // the last vector of channel 3, if any
    int32_t w = 1;
    int32_t n = 0;
    double P = 1; // peak of A + B over 100
};

// Runs of good R/F rows: kvInRange holds when one run reaches 100 rows.
struct GoodRuns {
    int32_t current = 0;
    int32_t longest = 0;
    void add(bool good) {
        if (good) {
            ++current;
            return;
        }
        if (current > longest) longest = current;
        current = 0;
    }
    bool inRange() const { return longest >= 100 || current >= 100; }
};

// A row is good when neither channel runs at gain index 4 or above, and neither at 3 while the
// instrument's kV is above 75.
inline bool goodGains(double gA, double gB, double kVValue) {
    return gA < 4 && gB < 4 && !((gA == 3 || gB == 3) && kVValue > 75);
}

// Window w from the sensor's default unless Filter is above 0.
inline int32_t filteredWindow(int32_t w, int32_t Filter) {
    return Filter > 0 ? Filter : w;
}

// The failure output of these calculations also clears kvInRange.
inline void absFailure(WaveMatrix& vecs, WaveformState& st) {
    failureOutput(vecs, st, 2);
    st.kvInRange = false;
}

// The mAs sensor's current curve (one column); kvInRange ends False.
void currentCurve(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset, int32_t Align,
                  int32_t Filter);

// n, the peak and the matrix (2 columns, 3 with a current vector). False when a pair vector has
// one sample or none (or the matrix would be absurdly large): the caller gives the failure output,
// so a previous exposure's curves never stay in the caller's matrix.
bool openFrame(AbsFrame& f, WaveMatrix& vecs, int32_t offset, int32_t Align);

// Rows 1..n-w: the radiation column, then kvStep(i, mA, mB, kv) which returns true when it gives
// the row a kV; that kV is clamped to 0..200 and written when the radiation is above the gate.
template <class KvStep>
void fillRows(const AbsFrame& f, WaveMatrix& vecs, int32_t offset, double radiationGate, KvStep kvStep) {
    for (int32_t i = 1; i <= f.n - f.w; ++i) {
        const double mA = windowSum(*f.A, i, f.w) / f.w;
        const double mB = windowSum(*f.B, i, f.w) / f.w;
        const int64_t row = int64_t{i} + offset;
        const double radiation = finiteOr0((mB + mA) / f.P * 0.8);
        put(vecs, row, 1, radiation);
        double kv = 0;
        if (!kvStep(i, mA, mB, kv)) continue;
        kv = finiteOr0(kv);
        if (kv > 200) kv = 200;
        if (kv < 0) kv = 0;
        if (radiation > radiationGate) put(vecs, row, 2, kv);
    }
}

// Column 3 from the current vector over its own length, at most n.
void currentColumn(const WaveformInput& in, const AbsFrame& f, WaveMatrix& vecs, int32_t offset);

// Root of the quadratic c0 + c1 x + c2 x^2 = kV right of the vertex, 0 when none or kV <= 0.
// c1sq is c1 squared as the caller forms it.
double inverseAt(double c0, double c1, double c2, double c1sq, double kV);

// c0 + c1 x + c2 x^2, or 0 when x lies left of the vertex.
double rightBranch(double c0, double c1, double c2, double x);

} // namespace waveform
