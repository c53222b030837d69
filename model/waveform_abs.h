// Absolute curves: radiation percentage, kV in kilovolts and mA. CalculateVectorsAbs computes
// records of firmware up to 4.30 itself (from the record's calibration factors and its half-value
// layer) and hands later firmware to the calibration-block variants. Every variant decides
// st.kvInRange afresh.
#pragma once

#include "model/waveform_input.h"
#include "model/waveform_matrix.h"

#include <cstdint>

namespace waveform {

// Filter above 0 replaces the averaging window (callers pass 1 to switch averaging off).
void CalculateVectorsAbs(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset = 0,
                         int32_t Align = 1, int32_t Filter = 0);

// Firmware 4.31 to 5.93 (mammography from 5.18 goes on to CalculateVectorsAbs520MaMo).
void CalculateVectorsAbs450(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset = 0,
                            int32_t Align = 1, int32_t Filter = 0);
// Firmware 5.94 and later (every mammography record goes on to CalculateVectorsAbs520MaMo).
void CalculateVectorsAbs600(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset = 0,
                            int32_t Align = 1, int32_t Filter = 0);
// Mammography from firmware 5.18: kV proportional to the channel ratio against the reference.
void CalculateVectorsAbs520MaMo(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs,
                                int32_t offset = 0, int32_t Align = 1, int32_t Filter = 0);

} // namespace waveform
