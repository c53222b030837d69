/*
 * Maps the device's configuration record onto the fields of clsTavoConfiguration. The choices
 * table and kFields follow the same order, so position k of the record is described by
 * choices()[k] and stored in the member that kFields[k] names. SetFrom and CopyTo move the record
 * between a frame and the fields through field(k), and bytes packs it into a ConfigBytes for the
 * caller.
 */
#include "link/core/tavo_config.h"

#include <stdexcept>

namespace tavoconfig {

const std::array<Choices, RecordSize>& choices() {
    // Each entry holds a control name and its menu texts; the table is built once, on the first
    // call.
    static const std::array<Choices, RecordSize> table = {{
        {"cbxkVpDelay",
         {"0", "2 ms", "5 ms", "10 ms", "50 ms", "150 ms", "300 ms", "600 ms", "1000 ms", "1200 ms",
          "1500 ms", "1700 ms", "2000 ms"}},
        {"cbxTrigDelay", {"0", "5 ms", "10 ms", "50 ms", "100 ms", "200 ms", "500 ms", "1000 ms", "2000 ms"}},
        {"cbxCalcDelay", {"0.5 s", "2.0 s", "4.0 s", "6.0 s", "7.0 s"}},
        {"enmDoseUnit", {"Gray", "Roentgen"}},
        {"enmTimeUnit", {"Second", "Minute", "Hour"}},
        {"enmLightUnit", {"cd/m2  &&  lux", "fL  &&  fc"}},
        {"enmCtDoseUnit", {"Gray", "Gray cm", "Roentgen", "Roentgen cm"}},
        {"enmCtTempUnit", {"Celsius", "Fahrenheit"}},
        {"emnCtPressureUnit", {"kPa", "mmHg"}},
        {"enmSurveyDoseUnit", {"Gray", "Roentgen", "Sievert"}},
        {"enmSurveyTimeUnit", {"Second", "Minute", "Hour"}},
        {"enmAutoPowerOff", {"5 min", "20 min", "60 min", "Never"}},
        {"enmBackLight", {"Off", "2s", "5s", "10s", "Always On"}},
    }};
    return table;
}

} // namespace tavoconfig

namespace {

// The record's fields in their binding order.
using Field = uint8_t clsTavoConfiguration::*;
constexpr std::array<Field, tavoconfig::RecordSize> kFields = {
    &clsTavoConfiguration::kVpDelayMenuIndex,  &clsTavoConfiguration::TriggDelayMenuIndex,
    &clsTavoConfiguration::CalcDelayMenuIndex, &clsTavoConfiguration::XRayUnit,
    &clsTavoConfiguration::TimeUnit,           &clsTavoConfiguration::LightUnit,
    &clsTavoConfiguration::CTDoseUnit,         &clsTavoConfiguration::CTTemperatureUnit,
    &clsTavoConfiguration::CTPressureUnit,     &clsTavoConfiguration::SurveyXRayUnit,
    &clsTavoConfiguration::SurveyTimeUnit,     &clsTavoConfiguration::AutoPowerOffMenuIndex,
    &clsTavoConfiguration::BackLightMenuIndex,
};

Field fieldAt(int k) {
    // A bad position throws std::out_of_range naming that position, instead of reading past the
    // array.
    if (k < 0 || k >= tavoconfig::RecordSize)
        throw std::out_of_range("configuration record: field " + std::to_string(k));
    return kFields[static_cast<size_t>(k)];
}

} // namespace

uint8_t& clsTavoConfiguration::field(int k) {
    return this->*fieldAt(k);
}

uint8_t clsTavoConfiguration::field(int k) const {
    return this->*fieldAt(k);
}

void clsTavoConfiguration::SetFrom(const FrameBytes& bytes, int32_t offset) {
    // Checked before anything changes, so a short buffer leaves the record as it was.
    (void)bytes(offset + 1);
    (void)bytes(offset + tavoconfig::RecordSize);
    for (int k = 0; k < tavoconfig::RecordSize; ++k)
        field(k) = bytes(offset + 1 + k);
    // Loading a record always clears fullDoseUnitMenu_.
    fullDoseUnitMenu_ = false;
}

void clsTavoConfiguration::CopyTo(FrameBytes& bytes, int32_t offset) const {
    (void)bytes(offset + 1);
    (void)bytes(offset + tavoconfig::RecordSize);
    for (int k = 0; k < tavoconfig::RecordSize; ++k)
        bytes(offset + 1 + k) = field(k);
}

TavoTRX::ConfigBytes clsTavoConfiguration::bytes() const {
    // A buffer exactly one record long; CopyTo at offset 0 writes field k to b(1 + k), and
    // values() then yields them in order.
    FrameBytes b(tavoconfig::RecordSize);
    CopyTo(b, 0);
    TavoTRX::ConfigBytes out{};
    std::copy(b.values().begin(), b.values().end(), out.begin());
    return out;
}
