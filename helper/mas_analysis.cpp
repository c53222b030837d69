/*
 * Computes an mA waveform from an mAs/mA record. Channel 1 samples are converted with the record's
 * gain table, averaged over ten samples and scaled by calibration factor a.
 */
#include "helper/analyses.h"
#include "helper/record_analysis.h"

#include <algorithm>
#include <cmath>

namespace quillon_impl {

int32_t MAsFromRecord(double* out, int32_t count, const char* record) {
    if (const int32_t go = checkArguments(out, count, record); go != 1) return go;
    const StdString root = rootOf(record);
    if (GetAttribute("Sensor", root).Compare("mAs/mA") != 0) return kSensorRejected;
    float gains[16];
    if (const int32_t r = readGainTable(root, gains); r != 0) return r;
    const double a = GetAttribute("a", FindElement(root, "mAsCalibrationFactors")).ToDouble(0);
    const Channel channel = readChannel(root, 1, count);
    if (!channel.present) return kFewGainRatios;

    const int32_t n = std::min(channel.size, count);
    for (int32_t i = 0; i < n; ++i)
        out[i] = convertSample(channel.samples[i], gains);
    // Each average is written over the first sample of its window, which no later window reads.
    // The last ten samples keep their converted, unscaled values.
    for (int32_t i = 0; i < n - 10; ++i) {
        double sum = 0;
        for (int32_t j = 0; j < 10; ++j)
            sum += out[i + j];
        const double v = sum / 10 * a;
        out[i] = (v < 0 || !std::isfinite(v)) ? 0 : v; // a huge factor must not yield infinity
    }
    return n;
}

} // namespace quillon_impl
