// A valid record of the current layout whose three waveform streams make it long: the kind that
// spends seconds on the line (115200 baud carries about 11.5 kB a second).
#pragma once

#include "support/record_builder.h"

#include <string>
#include <vector>

namespace recordbuilder {

// samples per stream (at most 32,767); the record takes about 6.1 bytes per sample. Its detector
// was calibrated on calibrated ("yyyy-mm-dd").
inline std::string longRecord(int samples, const std::string& calibrated) {
    std::vector<StreamItem> items;
    for (int i = 0; i < samples; ++i) {
        if (i % 100 == 0) items.push_back(gain((i / 100) % 5));
        items.push_back({(i * 7) % 255});
    }
    const std::string stream = streamBytes(items);
    auto r = modern("6.10", "R/F high");
    r.attr("DetectorCalibrated", calibrated)
        .add("<Settings TrigDelay=\"5\" TrigLevel=\"50%\" CalcDelay=\"4 s\" kVpDelay=\"10\"/>")
        .add(valueElement("kV", "kV", "80.5"))
        .add(valueElement("Dose", "Gy", "1.234E-03"))
        .add(wfsInfo(floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, 2, 4, 8, 10, 20, 30, 40, 81}) +
                     std::string(40, '\0')));
    for (const char* type : {"WfsS1", "WfsS2", "WfsS3"})
        r.add(dataStream(type, samples, stream));
    return r.build();
}

} // namespace recordbuilder
