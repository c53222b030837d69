/*
 * Gives clsExposure checked access to its calibration lists and waveform vectors and builds the
 * settings text shown for an exposure. The index accessors throw std::out_of_range outside their
 * list, except mmS, which answers 0. SettingsStr starts from a sensor label, stops there for the
 * light and survey sensors, and otherwise appends the trigger and delay items that apply to the
 * sensor and firmware, each behind Delimiter, plus debug items on request.
 */
#include "model/exposure.h"

#include "model/values.h"
#include "model/vector.h"
#include "platform/one_based.h"

#include <cmath>
#include <stdexcept>

clsExposure::clsExposure() = default;
clsExposure::~clsExposure() = default;

bool clsExposure::IsV123() const {
    // Firmware 1.23 and 2.0 give true, 1.22 gives false; SettingsStr adds the Calc delay only when
    // true.
    return ExpTavoFirmwareMinor > 22 || ExpTavoFirmwareMajor > 1;
}

namespace {

// Element Index of a list of the record's numbers; one outside the list throws.
template <typename List> auto& checkedAt(List& list, int32_t Index, const char* what) {
    if (Index < 0 || static_cast<size_t>(Index) >= list.size()) throw std::out_of_range(what);
    return list[static_cast<size_t>(Index)];
}

} // namespace

double clsExposure::factorAt(int32_t Index) const {
    return checkedAt(Factors, Index, "calibration factor index out of range");
}

double& clsExposure::factorAt(int32_t Index) {
    return checkedAt(Factors, Index, "calibration factor index out of range");
}

double clsExposure::mmS(int32_t Index) const {
    // Unlike the other accessors, an index outside 0..3 gives 0 instead of throwing.
    return Index >= 0 && Index <= 3 ? S[static_cast<size_t>(Index)] : 0.0;
}

double clsExposure::ExpGainRatio(int32_t Index) const {
    return checkedAt(GainRatios, Index, "gain index out of range");
}

double clsExposure::ExpGainRatio_mAs(int32_t Index) const {
    return checkedAt(GainRatios_mAs, Index, "gain index out of range");
}

clsValues& clsExposure::Values() const {
    // Created on first use, so a const exposure can still hand out its values.
    if (!mValues) mValues = std::make_unique<clsValues>();
    return *mValues;
}

clsVector& clsExposure::Vector(int32_t n) const {
    // n counts from 1; oneBasedSlot maps it to the list slot.
    return *mVectorList[oneBasedSlot(n, mVectorList.size(), "waveform vectors")];
}

void clsExposure::AddVector(std::shared_ptr<clsVector> vec) {
    // VectorCount is a 16-bit number: a record with more waveforms than it can count is damaged.
    if (mVectorList.size() >= 32767) throw vb::Overflow("too many waveforms");
    mVectorList.push_back(std::move(vec));
}

namespace {

// Last positions (from 1) of the vectors of channels 0, 1 and 2; 0 for none.
std::array<size_t, 3> lastChannelPositions(const std::vector<std::shared_ptr<clsVector>>& list) {
    std::array<size_t, 3> last{};
    for (size_t i = 0; i < list.size(); ++i) {
        // DataType outside 0..2 is ignored; a later vector of a channel overwrites an earlier one,
        // and positions are 1-based so 0 means none. Types 0, 1, 1 give {1, 3, 0}.
        const int32_t t = list[i]->DataType;
        if (t >= 0 && t <= 2) last[static_cast<size_t>(t)] = i + 1;
    }
    return last;
}

const char* anodeFilterText(int32_t code) {
    static const char* const texts[] = {" Mo/Mo",
                                        " Mo/Rh",
                                        " Mo/Rh Paddle",
                                        " Mo/Rh No Paddle",
                                        " Mo/Al",
                                        " Rh/Rh",
                                        " Rh/Al",
                                        " W/Rh",
                                        " W/Rh",
                                        " W/Al",
                                        " W/Ag",
                                        " W/Al Fischer",
                                        " W/Al Sectra",
                                        " Mo/Mo Paddle",
                                        " Mo/Mo No Paddle",
                                        " W/Rh Paddle",
                                        " W/Rh No Paddle",
                                        " UnknownFilter",
                                        " W/Al Sectra",
                                        " W/Al Hologic",
                                        " W/Mo",
                                        " W/Rh* Paddle",
                                        " W/Rh* No Paddle",
                                        " W/Al Paddle",
                                        " W/Al No Paddle",
                                        " W/Al Combo"};
    // Codes outside the table give " UnknownFilter"; each text starts with a blank because it is
    // appended straight after the label, so code 4 gives "Sensor:Mammography Mo/Al".
    if (code < 0 || code >= static_cast<int32_t>(std::size(texts))) return " UnknownFilter";
    return texts[code];
}

std::string rfSensorItem(const char* plain, const char* dent, int32_t variant) {
    // Variant 2 picks the second text, 3 the RAD label, any other value the first.
    if (variant == 2) return dent;
    if (variant == 3) return "Sensor:RAD";
    return plain;
}

} // namespace

bool clsExposure::S1S2() const {
    const auto last = lastChannelPositions(mVectorList);
    // Both channel 0 and channel 1 have vectors.
    return last[0] > 0 && last[1] > 0;
}

bool clsExposure::S2S3() const {
    const auto last = lastChannelPositions(mVectorList);
    // Channels 1 and 2 have vectors and channel 0 has none.
    return last[0] == 0 && last[1] > 0 && last[2] > 0;
}

std::string clsExposure::SettingsStr(bool dbg, std::string_view Delimiter) const {
    std::string s;
    switch (ExpSensor) {
    case sensor::RfHigh:
    case sensor::RfLow:
        s = ExpSensor == sensor::RfHigh ? rfSensorItem("Sensor:R/F high", "Sensor:DENT high", ExpEdVariant)
                                        : rfSensorItem("Sensor:R/F low", "Sensor:DENT low", ExpEdVariant);
        // Generator 0 adds the AMX4+ mark to either R/F label.
        if (ExpGenerator == 0) s += " AMX4+";
        break;
    case sensor::Mammography:
        s = std::string("Sensor:Mammography") + anodeFilterText(ExpAnodeFilter);
        break;
    case sensor::mAs:
        s = "Sensor:mAs";
        break;
    case sensor::Light:
        // Uses the name of the first value, when there is one.
        s = Values().Count() > 0 ? "Sensor:Light " + Values().Item(1)->Name : std::string("Sensor:Light");
        break;
    case sensor::CTDose:
        s = "Sensor:CT";
        break;
    case sensor::SurveyRF:
        s = "Sensor:Survey R/F";
        break;
    case sensor::SurveyMammography:
        s = "Sensor:Survey Mammography";
        break;
    case sensor::SurveyNuclearMedicine:
        s = "Sensor:Survey Nuclear Medicine";
        break;
    case sensor::CT20:
        s = "Sensor:CT20";
        break;
    case sensor::Transparent:
        s = "Sensor:TD";
        break;
    default:
        break;
    }
    // These sensors show only their label: no trigger, delay or debug items follow.
    if (ExpSensor == sensor::Light || ExpSensor == sensor::SurveyRF ||
        ExpSensor == sensor::SurveyMammography || ExpSensor == sensor::SurveyNuclearMedicine)
        return s;

    if (dbg) {
        if (S1S2()) s += " (s1s2)";
        if (S2S3()) s += " (s2s3)";
    }
    static const char* const trigLevels[] = {"Trig level:low", "Trig level:25%", "Trig level:50%",
                                             "Trig level:75%"};
    // A trigger level outside 0..3 adds no item and no delimiter.
    if (ExpTrigLevel >= 0 && ExpTrigLevel <= 3) {
        s += Delimiter;
        s += trigLevels[ExpTrigLevel];
    }
    // Trigger delay for every sensor but CT dose, CT20 and TD; kVp delay too, except for mAs. R/F
    // high with generator 0, variant 1, trigger level 2 and ", " gives "Sensor:R/F high AMX4+,
    // Trig level:50%, Trig delay:..., kVp delay:...".
    if (ExpSensor != sensor::CTDose && ExpSensor != sensor::CT20 && ExpSensor != sensor::Transparent) {
        s += Delimiter;
        s += "Trig delay:" + vb::GeneralNumber(ExpTrigDelay);
        if (ExpSensor != sensor::mAs) {
            s += Delimiter;
            s += "kVp delay:" + vb::GeneralNumber(ExpkVpDelay);
        }
    }
    if (IsV123()) {
        s += Delimiter;
        s += "Calc delay:" + vb::GeneralNumber(ExpCalcDelay);
    }
    if (dbg) {
        s += Delimiter;
        s += "Gain:";
        // Gain ratios 0 to 4, separated by blanks.
        for (int32_t i = 0; i <= 4; ++i) {
            if (i > 0) s += ' ';
            const double g = ExpGainRatio(i);
            s += std::isfinite(g) ? vb::Format(g, "0.00") : std::string("-"); // never fails on a field
        }
        s += Delimiter;
        s += "Firmware:" + vb::IntText(ExpTavoFirmwareMajor) + "." + vb::IntText(ExpTavoFirmwareMinor);
        s += Delimiter;
        s += "Format:" + vb::IntText(ExpTavoFormatMajor) + "." + vb::IntText(ExpTavoFormatMinor);
    }
    return s;
}
