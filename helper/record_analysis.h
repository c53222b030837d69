// Steps that the record analyses share: argument checks, root element, version gates, sensor
// and averaging window, gain table, sample conversion and channel reading.
#pragma once

#include "helper/record_reader.h"
#include "helper/std_string.h"

#include <cstdint>

namespace quillon_impl {

// Result codes of the analyses.
enum AnalysisCode : int32_t {
    kFewGainRatios = -1, // also: mAs channel 1 absent, bad binary-sample arguments
    kOldFirmware = -2,
    kSensorRejected = -4,
    kFormatTooNew = -5,
    kBadInput = -100,
    kNoChannel = -101,
};

struct Version {
    int32_t major = -1;
    int32_t minor = -1;
    bool AtLeast(int32_t ma, int32_t mi) const { return major > ma || (major == ma && minor >= mi); }
};

enum class SensorKind { RF, Mammography };

struct RecordSetup {
    StdString root;
    Version firmware;
    SensorKind kind = SensorKind::RF;
    bool wAlFamily = false; // mammography anode filters of the W/Al family
    int32_t window = 1;     // averaging window w
    float gains[16] = {};
};

// Null out or record give kBadInput, a count of 0 or less gives 0; anything else -> 1.
int32_t checkArguments(const double* out, int32_t count, const char* record);
StdString rootOf(const char* record);
// Reads "3.22" as 3 and 22; false when the text does not give two numbers.
bool readVersion(const StdString& text, Version* version);
// Format and firmware gates; 0 when the analysis may go on.
int32_t checkVersions(const StdString& root, Version* firmware);
// Sensor kind and averaging window; 0, or kSensorRejected.
int32_t readSensor(RecordSetup* setup);
// Gain table from the Settings element's GainRatio; 0, or kFewGainRatios.
int32_t readGainTable(const StdString& root, float gains[16]);
// Shared steps 1 to 5 of the relative-radiation and kV analyses; 1 to go on, else the result.
int32_t prepareRecord(const double* out, int32_t count, const char* record, RecordSetup* setup);

// Magnitude (bits 0-10) times the gain of bits 12-15, negated when bit 11 is set.
inline double convertSample(uint32_t entry, const float gains[16]) {
    const uint32_t word = entry & 0xFFFF;
    const double v = static_cast<double>(word & 0x7FF) * static_cast<double>(gains[(word >> 12) & 0xF]);
    return (word & 0x800) ? -v : v;
}

struct Channel {
    WaveformArray samples;
    int32_t size = 0;
    bool present = false;
};
// Channel 1 .. 3 of the record, at most `limit` samples of it.
Channel readChannel(const StdString& root, int number, int32_t limit);

// Replaces every ';' by a blank and reads up to `wanted` numbers; returns how many were read.
int readNumberList(StdString text, float* values, int wanted);

} // namespace quillon_impl
