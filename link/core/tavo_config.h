// The instrument's configuration record: 13 bytes, each the position of the chosen entry in one
// list of choices (measurement delays, units, automatic power-off, backlight). The lists below
// are the vocabulary the record encodes, so their order is binding.
#pragma once

#include "link/core/commands.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// What the command exchange needs of the instrument's configuration record object: fill it
// from an answer, offer the Roentgen dose units or not, and give its 13 bytes for writing.
class TavoConfigRecord {
  public:
    virtual ~TavoConfigRecord() = default;
    // The 13 data bytes of the read-configuration answer: rx(offset + 1) .. rx(offset + 13).
    virtual void SetFrom(const FrameBytes& rx, int32_t offset) = 0;
    virtual void FullDoseUnitMenu(bool value) = 0;
    virtual TavoTRX::ConfigBytes bytes() const = 0;
};

namespace tavoconfig {

constexpr int32_t RecordSize = 13;

// Byte positions in the record.
enum Byte : int {
    kVpDelay = 0,
    TrigDelay = 1,
    CalcDelay = 2,
    DoseUnit = 3,
    TimeUnit = 4,
    LightUnit = 5,
    CtDoseUnit = 6,
    CtTempUnit = 7,
    CtPressureUnit = 8,
    SurveyDoseUnit = 9,
    SurveyTimeUnit = 10,
    AutoPowerOff = 11,
    BackLight = 12,
};

// One byte's choices: the dialog control that shows it and the caption of each value, in value
// order. A doubled ampersand in a caption shows as one.
struct Choices {
    std::string_view control;
    std::vector<std::string_view> captions;
};

// The choices of bytes 0 to 12, in record order.
const std::array<Choices, RecordSize>& choices();

// The Roentgen entries, offered only when the instrument says so: (byte, value) pairs.
struct Choice {
    int byte;
    int value;
};
constexpr std::array<Choice, 4> RoentgenChoices = {
    {{DoseUnit, 1}, {CtDoseUnit, 2}, {CtDoseUnit, 3}, {SurveyDoseUnit, 1}}};

} // namespace tavoconfig

// The record in memory, for one settings command.
class clsTavoConfiguration : public TavoConfigRecord {
  public:
    int32_t i = 0; // not part of the record
    uint8_t kVpDelayMenuIndex = 0;
    uint8_t TriggDelayMenuIndex = 0;
    uint8_t CalcDelayMenuIndex = 0;
    uint8_t XRayUnit = 0;
    uint8_t TimeUnit = 0;
    uint8_t LightUnit = 0;
    uint8_t CTDoseUnit = 0;
    uint8_t CTTemperatureUnit = 0;
    uint8_t CTPressureUnit = 0;
    uint8_t SurveyXRayUnit = 0;
    uint8_t SurveyTimeUnit = 0;
    uint8_t AutoPowerOffMenuIndex = 0;
    uint8_t BackLightMenuIndex = 0;
    uint8_t AMX4PlusMenuIndex = 0; // not part of the record
    uint8_t FunctionFlags = 0;     // not part of the record

    // Record field k = bytes(offset + 1 + k), k = 0..12; then the Roentgen units are not offered.
    // bytes must hold those 13 elements (std::out_of_range otherwise).
    void SetFrom(const FrameBytes& bytes, int32_t offset) override;
    // bytes(offset + 1 + k) = record field k; nothing else of bytes changes.
    void CopyTo(FrameBytes& bytes, int32_t offset) const;

    // The Roentgen units may be offered; set after SetFrom from the dose-unit query.
    bool FullDoseUnitMenu() const { return fullDoseUnitMenu_; }
    void FullDoseUnitMenu(bool value) override { fullDoseUnitMenu_ = value; }
    bool DoseUnitEnabled() const { return fullDoseUnitMenu_; }

    // Record field k (0..12), and the whole record in order.
    uint8_t& field(int k);
    uint8_t field(int k) const;
    TavoTRX::ConfigBytes bytes() const override;

  private:
    bool fullDoseUnitMenu_ = false;
};
