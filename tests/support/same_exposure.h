// Compares two exposures field by field, as a round trip through a log file or the recovery store
// must give them back: error state, header, settings, calibration data, every value and every
// waveform with its samples and gain indexes, and (on request) the comment and the time stamps.
// Not what showing an exposure changes: kvInRange and the channel positions S1Index to S3Index,
// which each waveform calculation sets anew.
// Header-only, so that the fuzz targets use it too.
#pragma once

#include "model/exposure.h"
#include "model/value.h"
#include "model/values.h"
#include "model/vector.h"
#include "platform/numbers.h"

#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace sameexposure {

// Doubles compared bit for bit: a decoded NaN or -0 must come back as it was.
inline bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename List> bool sameList(const List& a, const List& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(static_cast<double>(a[i]), static_cast<double>(b[i]))) return false;
    return true;
}

// A stamp as the log file writes it: a received one formatted, one read from a file as its text.
inline std::string stampText(const ExpStamp& s, const char* pattern) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return vb::FormatDate(*d, pattern);
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    return "";
}

// The first thing that differs between the two exposures, or "" when none does.
inline std::string difference(const clsExposure& a, const clsExposure& b, bool stamps = true) {
    auto differs = [](const char* what) { return std::string(what); };
    if (a.error() != b.error() || a.ErrorType() != b.ErrorType()) return differs("error state");
    if (a.ErrorString() != b.ErrorString() || a.ErrorComment() != b.ErrorComment())
        return differs("error text");
    if (stamps && a.ExpComment != b.ExpComment) return differs("comment");
    if (stamps && (stampText(a.ExpDate, "yyyy-mm-dd") != stampText(b.ExpDate, "yyyy-mm-dd") ||
                   stampText(a.ExpTime, "hh:mm:ss") != stampText(b.ExpTime, "hh:mm:ss")))
        return differs("time");
    if (a.ExpSensor != b.ExpSensor || a.ExpTavoSerial != b.ExpTavoSerial || a.ExpEdSerial != b.ExpEdSerial ||
        a.ExpNumber != b.ExpNumber || a.ExpTavoFirmwareMajor != b.ExpTavoFirmwareMajor ||
        a.ExpTavoFirmwareMinor != b.ExpTavoFirmwareMinor || a.ExpTavoFormatMajor != b.ExpTavoFormatMajor ||
        a.ExpTavoFormatMinor != b.ExpTavoFormatMinor || a.ExpEdVariant != b.ExpEdVariant)
        return differs("header");
    if (a.ExpAnodeFilter != b.ExpAnodeFilter || a.ExpGenerator != b.ExpGenerator ||
        a.ExpTrigLevel != b.ExpTrigLevel || !same(a.ExpTrigDelay, b.ExpTrigDelay) ||
        !same(a.ExpkVpDelay, b.ExpkVpDelay) || !same(a.ExpCalcDelay, b.ExpCalcDelay))
        return differs("settings");
    if (a.crcExp != b.crcExp || a.crcCalc != b.crcCalc || a.crcCalcSkipCR != b.crcCalcSkipCR)
        return differs("checksum");
    if (a.ValueIndexSelect != b.ValueIndexSelect) return differs("reading");
    if (!sameList(a.GainRatios, b.GainRatios) || !sameList(a.GainRatios_mAs, b.GainRatios_mAs) ||
        !sameList(a.Factors, b.Factors) || !sameList(a.S, b.S) || !sameList(a.C, b.C) ||
        !sameList(a.K, b.K) || !sameList(a.mmCoef, b.mmCoef) || !sameList(a.kVLimits, b.kVLimits) ||
        !same(a.KRow, b.KRow) || !same(a.kV, b.kV) || !same(a.wfKV, b.wfKV) || !same(a.pK_mas, b.pK_mas))
        return differs("calibration data");
    for (size_t i = 0; i < a.KRows.size(); ++i)
        if (!sameList(a.KRows[i], b.KRows[i])) return differs("calibration data");

    if (a.Values().Count() != b.Values().Count()) return differs("value count");
    for (int32_t i = 1; i <= a.Values().Count(); ++i) {
        const clsValue& x = *a.Values().Item(i);
        const clsValue& y = *b.Values().Item(i);
        if (x.ValueType != y.ValueType || x.Name != y.Name || x.Unit != y.Unit ||
            x.DataFormat != y.DataFormat || !same(x.value, y.value) || x.ValueIndex != y.ValueIndex ||
            x.Measured != y.Measured || x.ValueStr() != y.ValueStr())
            return differs("value");
    }

    if (a.VectorCount() != b.VectorCount()) return differs("waveform count");
    for (int32_t n = 1; n <= a.VectorCount(); ++n) {
        const clsVector& x = a.Vector(n);
        const clsVector& y = b.Vector(n);
        if (x.Name != y.Name || x.DataType != y.DataType || x.DataFormat != y.DataFormat ||
            x.Size() != y.Size())
            return differs("waveform length or kind");
        if (!sameList(x.Values(), y.Values())) return differs("waveform samples");
        for (int32_t i = 0; i <= x.Size(); ++i)
            if (!same(x.GainIndex(i), y.GainIndex(i))) return differs("waveform gain indexes");
    }
    return "";
}

} // namespace sameexposure
