/*
 * Turns a measured value of an exposure into text: ParseTo fills the fields from one record
 * element, and each text accessor rebuilds the screen or spreadsheet form from value, Unit and
 * ValueType every time it is called. Both forms read the owner's settings through settingsOf and
 * may apply the kV and focus-detector-distance factors. An overflowing product or a failing format
 * becomes "-". Because nothing is cached, a change to the owner's settings shows in the next call.
 */
#include "model/value.h"

#include "model/context.h"
#include "model/utils.h"
#include "platform/numbers.h"

#include <cmath>
#include <initializer_list>
#include <optional>

namespace {

using Number = std::optional<double>; // nullopt: the computation overflowed

const ProgramContext& settingsOf(const ValueOwner* owner) {
    static const ProgramContext defaults;
    // Without an owner, or with an owner that has no context, the function's static default
    // settings are used, so the returned reference always stays valid.
    if (owner && owner->ValueOwnerContext()) return *owner->ValueOwnerContext();
    return defaults;
}

Number product(double a, double b) {
    const double r = a * b;
    // Infinity and NaN both count as overflow, so a NaN input also gives nullopt.
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

Number product(Number a, double b) {
    return a ? product(*a, b) : std::nullopt;
}

bool unitIn(const std::string& unit, std::initializer_list<std::string_view> units) {
    for (auto u : units) {
        if (unit == u) return true;
    }
    return false;
}

// kV factor: AMX4P generators below firmware 5, single-phase correction from firmware 5.
double kvFactor(const ValueOwner* owner, const ProgramContext& s) {
    // Worked numbers with single-phase correction from firmware 5: 62 kV gives 1 + 0.025 * 2 / 5 =
    // 1.01, and 70 kV gives 1 - 0.025 * 10 / 15, about 0.9833; at or below 60 and from 80 on the
    // factor stays 1.
    double f = 1.0;
    if (!owner) return f;
    const int32_t major = owner->ValueOwnerFirmwareMajor();
    if (major < 5 && s.gAMX4P) f = 1.065;
    if (major >= 5 && s.gSinglePhaseCorrection) {
        const double x = owner->ValueOwnerWfKV();
        if (x > 60 && x < 65) {
            f = f * (1 + 0.025 * (x - 60) / 5);
        } else if (x >= 65 && x < 80) {
            f = f * (1 + 0.025 * (x - 80) / 15);
        }
    }
    return f;
}

// Focus-detector-distance factor, in single precision as the distances were always squared.
float fddFactor(const ProgramContext& s) {
    if (!s.gFDDCompensation) return 1.0f;
    // A calculated distance of 0 gives factor 0, so every dose value then shows as 0.
    if (s.gFDDCalculatedDistance == 0) return 0.0f;
    // The ratio is taken in double, then narrowed and squared in float: 110 over 100 gives about
    // 1.21.
    const float r =
        static_cast<float>(static_cast<double>(s.gFDDMeasuredDistance) / s.gFDDCalculatedDistance);
    return r * r;
}

std::string general(Number x) {
    if (!x) return "-";
    try {
        return vb::GeneralNumber(*x);
    } catch (const vb::Error&) {
        return "-";
    }
}

// The thresholds pick the decimals: 123.456 uses "###.0", 12.3 uses "##.00" and 0.5 uses "0.000";
// below 0.001, which includes 0 and every negative number, the general form is used.
std::string formatMantissa(double x) {
    try {
        if (x >= 1000) return vb::GeneralNumber(x);
        if (x >= 100) return vb::Format(x, "###.0");
        if (x >= 10) return vb::Format(x, "##.00");
        if (x >= 0.001) return vb::Format(x, "0.000");
        return vb::GeneralNumber(x);
    } catch (const vb::Error&) {
        return "-";
    }
}

struct Scaled {
    double x;
    int e;
};

// Brings x into 1..1000 by steps of 1000, from nano to giga; negative numbers end at nano.
Scaled scale(double x) {
    int e = 0;
    // Zero would otherwise be driven down to nano, so zero and NaN keep the plain prefix.
    if (x == 0 || std::isnan(x)) return {x, e};
    // Example: 0.00025 becomes 250 with e = -2; 2.5e12 stops at e = 3 as 2500, above the range; -2
    // is multiplied until e = -3, giving -2e9.
    while (x >= 1000 && e < 3) {
        x = x / 1000;
        ++e;
    }
    while (x < 1 && e > -3) {
        x = x * 1000;
        --e;
    }
    return {x, e};
}

std::string scaledValueStr(Number x) {
    return x ? formatMantissa(scale(*x).x) : "-";
}

std::string scalePrefix(Number x) {
    if (!x) return "-";
    switch (scale(*x).e) {
    case -3:
        return "n";
    case -2:
        return MicroSign();
    case -1:
        return "m";
    case 0:
        return "";
    case 1:
        return "k";
    case 2:
        return "M";
    case 3:
        return "G";
    default:
        return "err";
    }
}

// Halves to even; magnitudes with no fraction left are returned as they are.
double roundForDisplay(double x) {
    // The decimals kept shrink with size: 1234.56 gives 1235, 123.456 gives 123.5 and 12.3456
    // gives 12.35; negative numbers keep two.
    const double p = x >= 1000 ? 1 : (x >= 100 ? 10 : 100);
    const double s = x * p;
    if (!std::isfinite(s) || std::fabs(s) >= 4503599627370496.0) return x;
    return std::nearbyint(s) / p;
}

std::string patternOrZero(double value, std::string_view pattern) {
    try {
        // Zero, negative and NaN values all print as 0 through the pattern.
        return vb::Format(value > 0 ? value : 0.0, pattern);
    } catch (const vb::Error&) {
        return "-";
    }
}

struct ScreenText {
    std::string number;
    std::string unit;
};

ScreenText scaledText(Number x, std::string_view unit) {
    // The scale prefix goes in front of the unit: 0.0025 with "Gy" gives "2.500" and "mGy".
    return {scaledValueStr(x), scalePrefix(x) + std::string(unit)};
}

struct XlText {
    std::string number;
    std::string unit;
    std::string format;
};

ScreenText screenText(const clsValue& v) {
    using namespace valuetype;
    const ValueOwner* owner = v.Owner();
    const ProgramContext& s = settingsOf(owner);
    const double value = v.value;
    const std::string& unit = v.Unit;
    switch (v.ValueType) {
    case kV: {
        // kV is shown corrected but not scaled: the factor multiplies the value and formatMantissa
        // prints it.
        const Number x = product(value, kvFactor(owner, s));
        return {x ? formatMantissa(*x) : "-", unit};
    }
    case Dose:
    case DoseRate:
    case DoseRatePeak:
    case DosePerPulse: {
        // Dose-like values are multiplied by the focus-detector-distance factor first and scaled
        // only for the units listed below; any other unit prints the corrected number in general
        // form.
        const Number x = product(fddFactor(s), value);
        if (v.ValueType == Dose && unitIn(unit, {"Rcm", "Gycm", "R", "Gy"})) return scaledText(x, unit);
        if (v.ValueType != Dose && v.ValueType != DosePerPulse &&
            unitIn(unit, {"R/h", "R/m", "R/s", "Gy/h", "Gy/m", "Gy/s"}))
            return scaledText(x, unit);
        // Per-pulse units are shown with "/f", so "Gy/pulse" and "Gy/f" both end as, for example,
        // "mGy/f".
        if (v.ValueType == DosePerPulse && unitIn(unit, {"Gy/pulse", "Gy/f"})) return scaledText(x, "Gy/f");
        if (v.ValueType == DosePerPulse && unitIn(unit, {"R/pulse", "R/f"})) return scaledText(x, "R/f");
        return {general(x), unit};
    }
    case HVL:
        return {patternOrZero(value, "### ### ### ##0.000"), unit};
    case Temperature:
        return {patternOrZero(value, "### ### ### ##0.0"), unit};
    case TotalFiltration:
    case FramesPerSecond:
    case FrameRate:
    case Pressure:
        return {formatMantissa(value), unit};
    case valuetype::mAs:
        // The value is turned into ampere-seconds before scaling: 250 mAs becomes 0.25 As, which
        // is shown as "250.0" with "mAs".
        if (unit == "mAs") return scaledText(value / 1000, "As");
        return {general(value), unit};
    case valuetype::mA:
        if (unit == "mA") return scaledText(value / 1000, "A");
        return {general(value), unit};
    case mAsPerPulse:
        if (unit == "mAs/pulse") return scaledText(value / 1000, "As/pulse");
        return {general(value), unit};
    case Illuminance:
    case LuminanceCRT:
    case LuminanceLCD:
    case LuminanceBarco5MPA:
    case Luminance:
    case Gx:
        return {general(roundForDisplay(value)), unit};
    case ExposureTime:
        if (unit == "s") return scaledText(value, unit);
        return {general(value), unit};
    default:
        return {general(value), unit};
    }
}

// The spreadsheet form is never scaled, so the number format can stay fixed per type; only dose
// units in R or Gy are turned into milli units.
XlText xlText(const clsValue& v) {
    using namespace valuetype;
    const ValueOwner* owner = v.Owner();
    const ProgramContext& s = settingsOf(owner);
    const double value = v.value;
    const std::string& unit = v.Unit;
    switch (v.ValueType) {
    case kV:
        return {general(product(value, kvFactor(owner, s))), unit, "0.00"};
    case Dose:
    case DoseRate:
    case DoseRatePeak:
    case DosePerPulse: {
        const float F = fddFactor(s);
        bool milli = false;
        if (v.ValueType == Dose)
            milli = unitIn(unit, {"R", "Gy"});
        else if (v.ValueType == DosePerPulse)
            milli = unitIn(unit, {"R/f", "Gy/f", "R/pulse", "Gy/pulse"});
        else
            milli = unitIn(unit, {"R/h", "R/m", "R/s", "Gy/h", "Gy/m", "Gy/s"});
        // Example: 0.0025 Gy with factor 1 gives 2.5, unit "mGy" and format "0.000"; units already
        // prefixed, such as "mGy", and "Rcm" or "Gycm" for Dose, keep their unit and get no
        // format.
        if (milli) return {general(product(product(value, 1000), F)), "m" + unit, "0.000"};
        return {general(product(F, value)), unit, ""};
    }
    case HVL:
        return {general(value), unit, "0.000"};
    case valuetype::mAs:
        return {general(value), unit, unit == "mAs" ? "0.000" : ""};
    case valuetype::mA:
        return {general(value), unit, unit == "mA" ? "0.000" : ""};
    case mAsPerPulse:
        return {general(value), unit, unit == "mAs/pulse" ? "0.000" : ""};
    case Illuminance:
        return {general(value), unit, unit == "lux" ? "0.000" : ""};
    case LuminanceCRT:
    case LuminanceLCD:
    case LuminanceBarco5MPA:
    case Luminance:
    case Gx:
        return {general(value), unit, unit == "cd/m2" ? "0.000" : ""};
    case Temperature:
        return {general(value), unit, "0.0"};
    case Pressure:
        return {general(value), unit, "0.00"};
    default:
        return {general(value), unit, ""};
    }
}
} // namespace

// 1 marks a value the display corrects: kV of generator 1 below firmware 5 with AMX4P, kV from
// firmware 5 between 60 and 80 with single-phase correction, or a dose, dose rate or dose per
// pulse with FDD compensation; without an owner it is 0.
int32_t clsValue::ValueSource() const {
    int32_t source = 0;
    const ValueOwner* owner = Owner();
    if (owner) {
        const ProgramContext& s = settingsOf(owner);
        const int32_t major = owner->ValueOwnerFirmwareMajor();
        const double x = owner->ValueOwnerWfKV();
        if (ValueType == valuetype::kV && owner->ValueOwnerGenerator() == 1 && major < 5 && s.gAMX4P)
            source = 1;
        if (ValueType == valuetype::kV && major >= 5 && s.gSinglePhaseCorrection && x > 60 && x < 80)
            source = 1;
        if ((ValueType == valuetype::Dose || ValueType == valuetype::DoseRate ||
             ValueType == valuetype::DosePerPulse) &&
            s.gFDDCompensation)
            source = 1;
    }
    return source;
}

std::string clsValue::ValueStrRaw() const {
    return general(value);
}

std::string clsValue::AutoScaleValue(double val) const {
    // No owner factors are applied: 0.0025 gives "2.500 m"; for a value with no prefix the text
    // ends in the space.
    return scaledValueStr(val) + " " + scalePrefix(val);
}

std::string clsValue::ValueStr() const {
    return screenText(*this).number;
}
std::string clsValue::UnitStr() const {
    return screenText(*this).unit;
}
std::string clsValue::ValueStrXl() const {
    return xlText(*this).number;
}
std::string clsValue::UnitStrXl() const {
    return xlText(*this).unit;
}
std::string clsValue::NumberFormatStrXl() const {
    return xlText(*this).format;
}

void clsValue::ParseTo(std::string_view s, const ValueOwner& Exposure) {
    owner_ = Exposure.anchor_;

    // Attributes: after "<Value", up to the first ">"; content: after that ">" up to the next "<".
    std::string_view attributes = s.size() > 6 ? s.substr(6) : std::string_view();
    // The first six characters of s, taken as "<Value", are skipped without a check; a missing ">"
    // leaves content empty and the value 0.
    attributes = attributes.substr(0, attributes.find('>'));
    std::string_view content;
    if (const size_t gt = s.find('>'); gt != std::string_view::npos) {
        content = s.substr(gt + 1);
        content = content.substr(0, content.find('<'));
    }

    // Only ValueIndex is reset: Name, Unit and DataFormat keep their earlier values when their
    // attribute is absent, and ValueType then follows the old Name.
    ValueIndex = 0;

    // The attribute scanner of the record format's first firmware, kept as it is: an empty quoted
    // value swallows the next attribute's name.
    std::string text(attributes);
    // With this space after the last closing quote, two characters are still in view there, so the
    // loop reaches state 4 and stores the last attribute.
    text += ' ';
    size_t at = 0; // first character of what remains
    std::string name, buffer;
    // State 1 gathers the name up to "=", 2 steps over "=" and the opening quote, 3 gathers the
    // value up to the closing quote, and 4 stores it without moving on, so state 1 then skips that
    // quote.
    int state = 1;
    while (text.size() - at >= 2) {
        const char c = text[at];
        switch (state) {
        case 1:
            if (c != ' ' && c != '"') name += c;
            ++at;
            if (text[at] == '=') state = 2;
            break;
        case 2:
            ++at;
            if (text[at] != ' ' && text[at] != '"' && text[at] != '=') state = 3;
            break;
        case 3:
            buffer += c;
            ++at;
            if (text[at] == '"') state = 4;
            break;
        default:
            if (name == "Type") {
                Name = buffer;
            } else if (name == "Unit") {
                Unit = buffer;
            } else if (name == "Format") {
                DataFormat = buffer;
            } else if (name == "Index") {
                if (vb::IsNumeric(buffer)) ValueIndex = vb::CLng(buffer);
            }
            name.clear();
            buffer.clear();
            state = 1;
            break;
        }
    }

    ValueType = valuetype::fromName(Name);

    // Separators are turned into the user's one before the numeric test and conversion; content
    // that is not numeric gives 0.
    const std::string number = FixDecimalSeparator(content);
    value = vb::IsNumeric(number) ? vb::CDbl(number) : 0;
}
