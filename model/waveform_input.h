// What the waveform calculations read of an exposure, gathered in one plain structure so the
// calculations are pure functions: the exposure glue (waveform_exposure.h) fills it from a
// clsExposure, tests and benchmarks fill it by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One decoded waveform: channel code (0 S1, 1 S2, 2 S3, 3 mA/mAs, 4 S data, 5 other), upper
// sample index and the samples 0..Size with their gain indexes.
struct WaveChannel {
    int32_t DataType = 5;
    int32_t Size = 0;
    std::vector<double> values;
    std::vector<double> gains;

    WaveChannel() = default;
    WaveChannel(int32_t type, std::vector<double> samples, std::vector<double> gainIndexes = {});

    // A sample or gain index that the arrays do not hold reads as 0, so a vector whose arrays
    // are shorter than its Size says can never be read out of bounds.
    double value(int32_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)]
                                                                     : 0.0;
    }
    double GainIndex(int32_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < gains.size() ? gains[static_cast<std::size_t>(i)]
                                                                    : 0.0;
    }
    // Upper index as the calculations use it: never negative.
    int32_t size() const { return Size > 0 ? Size : 0; }
};

struct WaveformInput {
    std::vector<WaveChannel> vectors; // the exposure's vector list, in list order

    int32_t ExpSensor = 11;
    int32_t ExpGenerator = 1;
    int32_t ExpAnodeFilter = 26;
    int32_t ExpTavoFirmwareMajor = -1;
    int32_t ExpTavoFirmwareMinor = -1;

    // Calibration factors (rfFactors/mmFactors/masFactors); may be shorter than a branch reads.
    std::vector<double> Factors;
    std::array<double, 4> S{};
    std::array<double, 4> C{};
    std::array<double, 4> K{};
    std::array<double, 4> mmCoef{};              // entries 1..3 are used, 0 is unused
    std::array<std::array<float, 3>, 4> KRows{}; // KRows[coefficient][row]
    std::array<double, 4> kVLimits{};
    double KRow = 0;
    double kV = 0;
    double pK_mas = 0;

    // From the measured values: the half-value layer and the instrument's kV (0 when absent).
    bool HVLMeasured = false;
    double HVL = 0;
    double kVValue = 0;

    // F(i); a factor the record did not carry reads as 0 and is reported by hasFactor.
    bool hasFactor(int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < Factors.size(); }
    double F(int32_t i) const { return hasFactor(i) ? Factors[static_cast<std::size_t>(i)] : 0.0; }
    double mmS(int32_t i) const { return i >= 0 && i <= 3 ? S[static_cast<std::size_t>(i)] : 0.0; }
    int32_t vectorCount() const { return static_cast<int32_t>(vectors.size()); }
    // Position p counted from 1.
    const WaveChannel& vector(int32_t p) const { return vectors.at(static_cast<std::size_t>(p - 1)); }
};

// What the calculations write back onto the exposure besides the matrix.
struct WaveformState {
    bool kvInRange = true;
    int32_t S1Index = 0;
    int32_t S2Index = 0;
    int32_t S3Index = 0;
};
