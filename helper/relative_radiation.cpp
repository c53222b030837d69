/*
 * Turns one channel of an exposure record into relative-radiation values in out. The first present
 * channel, in order 1 to 3, is converted sample by sample with the gain table. A forward moving
 * average over the setup window is then scaled so that the largest converted sample maps to 100.
 * The number of values written is returned, or the code from prepareRecord.
 */
#include "helper/analyses.h"
#include "helper/record_analysis.h"

#include <algorithm>
#include <cmath>

namespace quillon_impl {

int32_t RelativeRadiationFromRecord(double* out, int32_t count, const char* record) {
    RecordSetup setup;
    if (const int32_t r = prepareRecord(out, count, record, &setup); r != 1) return r;
    // Each read is capped at count samples, so no channel holds more entries than out can take.
    const Channel channels[] = {readChannel(setup.root, 1, count), readChannel(setup.root, 2, count),
                                readChannel(setup.root, 3, count)};
    const Channel* used = nullptr;
    for (const Channel& c : channels)
        if (c.present) {
            used = &c;
            break;
        }
    if (!used) return kNoChannel;

    // Capped again because a channel's Size can be smaller than count.
    const int32_t n = std::min(used->size, count);
    double largest = 0;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = convertSample(used->samples[i], setup.gains);
        largest = std::max(largest, out[i]);
    }
    // With no positive sample the divisor largest / 100 becomes 1, so the averages stay in sample
    // units.
    if (largest == 0) largest = 100;
    const int32_t w = setup.window;
    // Each window reaches only samples not yet replaced, so one pass in place suffices.
    for (int32_t i = 0; i < n - w; ++i) {
        double sum = 0;
        for (int32_t j = 0; j < w; ++j)
            sum += out[i + j];
        // Window 4 over 10, 20, 30, 40 with largest 200: 100 / 4 = 25, divided by 2 gives 12.5.
        const double v = sum / w / (largest / 100);
        out[i] = (v < 0 || !std::isfinite(v)) ? 0 : v;
    }
    return n;
}

} // namespace quillon_impl
