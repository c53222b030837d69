/*
 * Prepares an exposure record for an analysis in a fixed order: argument check, the Tavo root
 * element, format and firmware gates, sensor kind with averaging window, and gain table.
 * prepareRecord runs these steps into one RecordSetup and stops at the first code that is not the
 * go-on value. readSensor must come after checkVersions, because its window choice reads the
 * firmware version that checkVersions fills. readChannel then pulls the waveform channels that the
 * analyses convert with the gain table.
 */
#include "helper/record_analysis.h"

#include "helper/number_text.h"

namespace quillon_impl {

int32_t checkArguments(const double* out, int32_t count, const char* record) {
    if (!out) return kBadInput;
    // A count of 0 or less returns 0 before record is looked at, so a null record with count 0
    // gives 0, not kBadInput.
    if (count <= 0) return 0;
    if (!record) return kBadInput;
    // 1 is the go-on value; prepareRecord passes 0 and kBadInput straight back to its caller.
    return 1;
}

StdString rootOf(const char* record) {
    StdString text;
    text.Assign(record);
    // Takes the first "<Tavo " element; when there is none, every later attribute lookup finds
    // nothing and the version gates report kBadInput.
    return FindElement(text, "Tavo");
}

bool readVersion(const StdString& text, Version* version) {
    StdString v(text);
    // "3.22" becomes "3 22", which the two scanInt calls read as 3 and 22, with pos carried from
    // the first call to the second.
    v.ReplaceChar('.', ' ');
    int32_t pos = 0, major = 0, minor = 0;
    if (!scanInt(v.c_str(), v.GetLength(), &pos, &major) || !scanInt(v.c_str(), v.GetLength(), &pos, &minor))
        return false;
    // The version is written only when both numbers were read; otherwise it keeps its earlier
    // values (-1, -1 for a fresh Version).
    version->major = major;
    version->minor = minor;
    return true;
}

int32_t checkVersions(const StdString& root, Version* firmware) {
    Version format;
    // Both versions are read before any test, so firmware is filled even when the format cannot be
    // read.
    const bool formatRead = readVersion(GetAttribute("TavoFormat", root), &format);
    const bool firmwareRead = readVersion(GetAttribute("TavoFirmwareVersion", root), firmware);
    int32_t result = 0;
    // Later tests override this: firmware 1.30 with an unreadable format gives kBadInput, format
    // 2.0 gives kFormatTooNew, and firmware 1.10 gives kOldFirmware whatever the format says.
    if (!formatRead || !firmwareRead) result = kBadInput;
    // A version that was not read takes no part in its test.
    if (formatRead && format.major > 1) result = kFormatTooNew;
    if (firmwareRead && !firmware->AtLeast(1, 24)) return kOldFirmware;
    return result;
}

namespace {

bool acceptedAnodeFilter(const StdString& filter) {
    static const char* const accepted[] = {"Mo/Mo",       "Mo/Rh",        "Mo/Al",       "Rh/Rh",
                                           "Rh/Al",       "W/Rh",         "W/Al",        "W/Al Fischer",
                                           "W/Al Sectra", "Mo/Mo Paddle", "Mo/Mo No Pad"};
    for (const char* f : accepted)
        if (filter.Compare(f) == 0) return true;
    return false;
}

} // namespace

int32_t readSensor(RecordSetup* setup) {
    const StdString sensor = GetAttribute("Sensor", setup->root);
    // Firmware 3.17 gives R/F high a window of 4, firmware 3.18 gives 8; an unread firmware (-1)
    // counts as older.
    const bool late = setup->firmware.AtLeast(3, 18);
    if (sensor.Compare("R/F high") == 0) {
        setup->kind = SensorKind::RF;
        // An AMX4P generator forces window 1 whatever the firmware.
        if (GetAttribute("GeneratorType", setup->root).Compare("AMX4P") == 0)
            setup->window = 1;
        else
            setup->window = late ? 8 : 4;
    } else if (sensor.Compare("R/F low") == 0) {
        setup->kind = SensorKind::RF;
        setup->window = late ? 36 : 10;
    } else if (sensor.Compare("Mammography") == 0) {
        setup->kind = SensorKind::Mammography;
        setup->window = late ? 36 : 8;
        const StdString filter = GetAttribute("AnodeFilter", setup->root);
        // kind and window are already set when the filter is rejected, so the setup is left partly
        // filled.
        if (!acceptedAnodeFilter(filter)) return kSensorRejected;
        // Stays false for R/F sensors, which never reach this line.
        setup->wAlFamily = filter.Compare("W/Al") == 0 || filter.Compare("W/Al Fischer") == 0 ||
                           filter.Compare("W/Al Sectra") == 0;
    } else {
        return kSensorRejected;
    }
    return 0;
}

int readNumberList(StdString text, float* values, int wanted) {
    // text is taken by value, so the caller's string keeps its ';' separators.
    text.ReplaceChar(';', ' ');
    return scanFloats(text.c_str(), text.GetLength(), values, wanted);
}

int32_t readGainTable(const StdString& root, float gains[16]) {
    // GainRatio is looked up only inside Settings; a missing Settings element yields no numbers
    // and so kFewGainRatios.
    const StdString settings = FindElement(root, "Settings");
    float ratios[4] = {};
    // Numbers after the fourth are not read.
    if (readNumberList(GetAttribute("GainRatio", settings), ratios, 4) < 4) return kFewGainRatios;
    for (int i = 0; i < 16; ++i)
        gains[i] = i < 4 ? ratios[i] : i == 4 ? 1.0f : 0.0f;
    return 0;
}

int32_t prepareRecord(const double* out, int32_t count, const char* record, RecordSetup* setup) {
    const int32_t go = checkArguments(out, count, record);
    if (go != 1) return go;
    setup->root = rootOf(record);
    if (const int32_t r = checkVersions(setup->root, &setup->firmware); r != 0) return r;
    if (const int32_t r = readSensor(setup); r != 0) return r;
    if (const int32_t r = readGainTable(setup->root, setup->gains); r != 0) return r;
    return 1;
}

Channel readChannel(const StdString& root, int number, int32_t limit) {
    static const char* const types[] = {"Tavo_WaveformData_Channel1", "Tavo_WaveformData_Channel2",
                                        "Tavo_WaveformData_Channel3"};
    Channel c;
    // number must be 1..3 because it indexes types from 0; present is true only when
    // ReadWaveformArray returns 1, otherwise size stays 0.
    c.present = ReadWaveformArray(&c.samples, &c.size, root, types[number - 1], limit) == 1;
    return c;
}

} // namespace quillon_impl
