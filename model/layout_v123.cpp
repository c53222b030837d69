// Record layout v123 (firmware 1.23 to 4.30): header and sensor texts of that time, settings with
// the gain ratios as an attribute, kV or mAs calibration factors as attributes, Value elements and
// DataArray waveforms; the S data come from a waveform of channel "S".
#include "model/exposure.h"
#include "model/record_array.h"
#include "model/record_body.h"
#include "model/record_header.h"
#include "model/record_vocab.h"
#include "model/record_vocab_v123.h"
#include "model/utils.h"
#include "model/value.h"
#include "model/vector.h"
#include "model/xml_text.h"
#include "platform/numbers.h"

#include <algorithm>

namespace {

constexpr std::string_view kMammographyFactors[] = {"C0",  "C1",  "C2",  "C3",  "m1",  "m2",
                                                    "m3",  "m8",  "m9",  "m10", "m11", "m12",
                                                    "m13", "m14", "m15", "m16", "m21", "m22"};
constexpr std::string_view kRfFactors[] = {"C0", "C1", "C2", "C3", "a", "b", "c", "l", "m", "n", "o",
                                           "p",  "q",  "r",  "s",  "t", "u", "v", "w", "x", "y", "z"};

template <size_t N>
void readFactors(clsExposure& e, std::string_view tag, const std::string_view (&names)[N]) {
    e.Factors.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i)
        e.Factors[i] = GetXMLAttributeDbl(tag, names[i], 0);
}

constexpr std::string_view kDegreesFahrenheit = "\260F"; // degree sign in Windows-1252

// Firmware 4.00 to 4.05 sent the CT chamber temperature in degrees Fahrenheit 218.52 too high.
bool needsTemperatureFix(const clsExposure& e, const clsValue& v) {
    return e.ExpSensor == sensor::CTDose && e.ExpTavoFirmwareMajor >= 4 && e.ExpTavoFirmwareMinor >= 0 &&
           e.ExpTavoFirmwareMinor <= 5 && v.ValueType == valuetype::Temperature &&
           (v.Unit == kDegreesFahrenheit || v.Unit == "F");
}

} // namespace

void clsExposure::Parse_v123(const std::string& b, bool FromFile, bool CheckCRC) {
    LoadedFromFile = FromFile;
    if (checksumStep(b, CheckCRC)) return;
    const std::string_view text = b;

    const std::string root = GetXMLStartTag(text, "Tavo");
    readHeaderNumbers(*this, root);
    ExpSensor = sensorCodeV123(GetTagAttribute(root, "Sensor"));
    ExpAnodeFilter = anodeFilterCodeV123(GetTagAttribute(root, "AnodeFilter"));

    // Only the calculation delay and the gain ratios get their decimal separator adapted.
    const std::string settings = GetXMLStartTag(text, "Settings");
    readNumber(ExpTrigDelay, settings, "TrigDelay");
    ExpTrigLevel = trigLevelCodeV123(GetTagAttribute(settings, "TrigLevel"));
    const std::string calcDelay = FixDecimalSeparator(GetTagAttribute(settings, "CalcDelay"));
    if (vb::IsNumeric(calcDelay)) ExpCalcDelay = vb::CDbl(calcDelay);
    readNumber(ExpkVpDelay, settings, "kVpDelay");
    ExpGenerator = generatorCode(GetTagAttribute(settings, "GeneratorType"));
    readGainRatios(*this, GetTagAttribute(settings, "GainRatio"));

    switch (ExpSensor) {
    case sensor::Mammography:
        readFactors(*this, GetXMLStartTag(text, "kVpCalibrationFactors"), kMammographyFactors);
        break;
    case sensor::RfHigh:
    case sensor::RfLow:
        readFactors(*this, GetXMLStartTag(text, "kVpCalibrationFactors"), kRfFactors);
        break;
    case sensor::mAs:
        Factors.assign(1, GetXMLAttributeDbl(GetXMLStartTag(text, "mAsCalibrationFactors"), "a", 0));
        break;
    default:
        break;
    }

    // "kVp invalid" stays an error on every sensor in these records.
    readInstrumentError(*this, text, false);

    decodeValueElements(*this, text, [this](clsValue& v) {
        if (needsTemperatureFix(*this, v)) v.value -= 218.52;
    });
    decodeArrayElements(*this, text);

    // The S data: the first four samples of each "S" waveform, a later one writing over an earlier.
    for (int32_t n = 1; n <= VectorCount(); ++n) {
        const clsVector& v = Vector(n);
        if (v.DataType != channel::SData) continue;
        const int32_t last = std::min(v.Size() - 1, 3);
        for (int32_t i = 0; i <= last; ++i)
            S[static_cast<size_t>(i)] = v.value(i);
    }

    keepText(b);
}
