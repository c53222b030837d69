#include "model/waveform_input.h"

#include <utility>

WaveChannel::WaveChannel(int32_t type, std::vector<double> samples, std::vector<double> gainIndexes)
    : DataType(type), values(std::move(samples)), gains(std::move(gainIndexes)) {
    // Samples 0..Size, as a decoded vector holds them.
    Size = values.empty() ? 0 : static_cast<int32_t>(values.size()) - 1;
    gains.resize(values.size(), 0.0);
}
