// Relative curves (radiation percentage and channel ratio) and the sample/gain-index view.
// Both re-dimension the caller's matrix and fill it; a case without usable channels gives one
// row of zeros (2 columns, 4 for the gain view). kvInRange is not touched.
#pragma once

#include "model/waveform_input.h"
#include "model/waveform_matrix.h"

#include <cstdint>

namespace waveform {

// Columns: 1 radiation percentage of the first channel, 2 ratio of the second channel to it.
void CalculateVectors(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset = 0,
                      int32_t Align = 1);

// mAs sensor: 1 sample value, 2 gain index of the channel-0 vector. R/F and mammography:
// 1, 2 sample values of the pair's first and second channel, 3, 4 their gain indexes.
void CalculateVectorsGainS(const WaveformInput& in, WaveformState& st, WaveMatrix& vecs, int32_t offset = 0,
                           int32_t Align = 1);

} // namespace waveform
