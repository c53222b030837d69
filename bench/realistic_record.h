// Records as the instrument sends them in a day's work, for the benchmarks: R/F records of the
// current layout with calibration data and three waveform streams of a 167 ms waveform (1,500
// samples each, with gain switches); n numbers the exposure and varies its values and waveforms.
#pragma once

#include "support/record_builder.h"

#include <string>
#include <vector>

namespace benchrecords {

using namespace recordbuilder;

inline constexpr int kSamples = 1500;

inline std::string wfsInfoElement() {
    // The calibration block of the R/F fixture, as the instrument sends it.
    const std::string rf = readFixture("record_v600_rf.txt");
    const size_t p = rf.find("<DataStruct ");
    return rf.substr(p, rf.find("</DataStruct>", p) + 13 - p);
}

inline std::vector<StreamItem> waveform(int seed, int shape) {
    std::vector<StreamItem> out;
    int g = 0;
    for (int i = 0; i < kSamples; ++i) {
        if (i % 300 == 150) out.push_back(gain(g = (g + 1) % 4));
        int v = (i * (shape + 1) + seed * 7) % 250;
        if (i < 100 || i > kSamples - 100) v = (seed + i) % 5; // quiet lead-in and tail
        out.push_back({v});
    }
    return out;
}

inline std::string realisticRecord(int n) {
    static const std::string info = wfsInfoElement();
    Record r = modern("6.10", "R/F high");
    r.attr("ExposureNumber", std::to_string(n));
    r.add("<Settings TrigDelay=\"5\" TrigLevel=\"50% of peak\" CalcDelay=\"4 s\" kVpDelay=\"10\" "
          "GeneratorType=\"AMX4P\"/>");
    r.add(valueElement("kV", "kV", std::to_string(60 + n % 60) + ".5"));
    r.add(valueElement("Dose", "Gy", "1.234E-03"));
    r.add(valueElement("DoseRate", "Gy/s", "1.1E-02"));
    r.add(valueElement("ExposureTime", "s", "0.1"));
    r.add(valueElement("HVL", "mmAl", "3.1"));
    r.add(info);
    r.add(dataStream("WfsS1", kSamples, streamBytes(waveform(n, 0))));
    r.add(dataStream("WfsS2", kSamples, streamBytes(waveform(n, 1))));
    r.add(dataStream("WfsS3", kSamples, streamBytes(waveform(n, 2))));
    r.eol = "\r\n";
    return r.build();
}

} // namespace benchrecords
