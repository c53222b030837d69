/*
 * Connects clsExposure to the waveform calculations. waveformInputOf copies the exposure's
 * vectors, gain indexes, calibration arrays and two measured values into a WaveformInput. run
 * hands that input, with a copy of the exposure's kvInRange and S-indexes, to one calculation and
 * then writes the state back. The free functions wrap each waveform:: calculation in run, and the
 * clsExposure members forward to them, so no calculation touches the exposure itself.
 */
#include "model/waveform_exposure.h"

#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"
#include "model/waveform_abs.h"
#include "model/waveform_relative.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The calculation starts from the exposure's stored state; the absolute variants reset the indexes
// themselves.
WaveformState stateOf(const clsExposure& e) {
    WaveformState st;
    st.kvInRange = e.kvInRange;
    st.S1Index = e.S1Index;
    st.S2Index = e.S2Index;
    st.S3Index = e.S3Index;
    return st;
}

void storeState(clsExposure& e, const WaveformState& st) {
    e.kvInRange = st.kvInRange;
    e.S1Index = st.S1Index;
    e.S2Index = st.S2Index;
    e.S3Index = st.S3Index;
}

// The state is written back only when op returns normally. If op throws, storeState is skipped and
// the exposure keeps its earlier state.
template <class Op> void run(clsExposure& e, Op op) {
    const WaveformInput in = waveformInputOf(e);
    WaveformState st = stateOf(e);
    op(in, st);
    storeState(e, st);
}

} // namespace

WaveformInput waveformInputOf(const clsExposure& e) {
    WaveformInput in;
    const int32_t count = e.VectorCount();
    in.vectors.reserve(static_cast<std::size_t>(count));
    for (int32_t p = 1; p <= count; ++p) {
        const clsVector& v = e.Vector(p);
        WaveChannel ch;
        ch.DataType = v.DataType;
        ch.Size = v.Size();
        ch.values = v.Values();
        // resize value-initialises, so every gain not read below is 0.
        ch.gains.resize(ch.values.size());
        // Samples replaced through Values() may outnumber the gain indexes: those read as 0.
        const int32_t top = std::min<int32_t>(ch.Size, static_cast<int32_t>(ch.values.size()) - 1);
        // An out_of_range from GainIndex ends the copy for this vector. The gains already read are
        // kept and the rest stay 0.
        try {
            for (int32_t i = 0; i <= top; ++i)
                ch.gains[static_cast<std::size_t>(i)] = v.GainIndex(i);
        } catch (const std::out_of_range&) {
        }
        in.vectors.push_back(std::move(ch));
    }
    in.ExpSensor = e.ExpSensor;
    in.ExpGenerator = e.ExpGenerator;
    in.ExpAnodeFilter = e.ExpAnodeFilter;
    in.ExpTavoFirmwareMajor = e.ExpTavoFirmwareMajor;
    in.ExpTavoFirmwareMinor = e.ExpTavoFirmwareMinor;
    in.Factors = e.Factors;
    in.S = e.S;
    in.C = e.C;
    in.K = e.K;
    in.mmCoef = e.mmCoef;
    in.KRows = e.KRows;
    in.kVLimits = e.kVLimits;
    in.KRow = e.KRow;
    in.kV = e.kV;
    in.pK_mas = e.pK_mas;
    const clsValues& values = e.Values();
    // These are value types 5 and 0. kVValue is the kV that goodGains compares with 75.
    in.HVLMeasured = values.ValueMeasured(5);
    in.HVL = values.OfType(5)->value;
    in.kVValue = values.OfType(0)->value;
    return in;
}

// Each wrapper captures vecs, offset and Align by reference, so the calculation fills the caller's
// matrix while run handles the state.
void CalculateVectors(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectors(in, st, vecs, offset, Align);
    });
}

void CalculateVectorsAbs(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectorsAbs(in, st, vecs, offset, Align, Filter);
    });
}

void CalculateVectorsAbs450(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectorsAbs450(in, st, vecs, offset, Align, Filter);
    });
}

void CalculateVectorsAbs600(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectorsAbs600(in, st, vecs, offset, Align, Filter);
    });
}

void CalculateVectorsAbs520MaMo(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align,
                                int32_t Filter) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectorsAbs520MaMo(in, st, vecs, offset, Align, Filter);
    });
}

void CalculateVectorsGainS(clsExposure& e, WaveMatrix& vecs, int32_t offset, int32_t Align) {
    run(e, [&](const WaveformInput& in, WaveformState& st) {
        waveform::CalculateVectorsGainS(in, st, vecs, offset, Align);
    });
}

// The leading :: picks the namespace-scope function, because an unqualified name inside the member
// would find the member itself.
void clsExposure::CalculateVectors(WaveMatrix& vecs, int32_t offset, int32_t Align) {
    ::CalculateVectors(*this, vecs, offset, Align);
}
void clsExposure::CalculateVectorsAbs(WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    ::CalculateVectorsAbs(*this, vecs, offset, Align, Filter);
}
void clsExposure::CalculateVectorsAbs450(WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    ::CalculateVectorsAbs450(*this, vecs, offset, Align, Filter);
}
void clsExposure::CalculateVectorsAbs600(WaveMatrix& vecs, int32_t offset, int32_t Align, int32_t Filter) {
    ::CalculateVectorsAbs600(*this, vecs, offset, Align, Filter);
}
void clsExposure::CalculateVectorsAbs520MaMo(WaveMatrix& vecs, int32_t offset, int32_t Align,
                                             int32_t Filter) {
    ::CalculateVectorsAbs520MaMo(*this, vecs, offset, Align, Filter);
}
void clsExposure::CalculateVectorsGainS(WaveMatrix& vecs, int32_t offset, int32_t Align) {
    ::CalculateVectorsGainS(*this, vecs, offset, Align);
}
