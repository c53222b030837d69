// The waveform operations of an exposure: the chart and the spreadsheet export hand an exposure
// a matrix to fill. Each gathers what it reads of the exposure into a WaveformInput, runs the
// calculation and writes kvInRange and S1Index..S3Index back.
#pragma once

#include "model/waveform_input.h"
#include "model/waveform_matrix.h"

#include <cstdint>

class clsExposure;

// The exposure's vectors, calibration data and measured kV and half-value layer.
WaveformInput waveformInputOf(const clsExposure& e);

void CalculateVectors(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1);
void CalculateVectorsAbs(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1,
                         int32_t Filter = 0);
void CalculateVectorsAbs450(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1,
                            int32_t Filter = 0);
void CalculateVectorsAbs600(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1,
                            int32_t Filter = 0);
void CalculateVectorsAbs520MaMo(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1,
                                int32_t Filter = 0);
void CalculateVectorsGainS(clsExposure& e, WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1);
