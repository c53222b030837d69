// The calibration blocks of the current layouts: WfsInfo (S values, gain ratios, and by sensor
// the kV coefficients or the mAs scale) and WfsInfo_mAs (the mA/mAs channel's gain ratios and
// the mAs scale). Payloads are hex text; floats are little-endian singles read by quillon.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class clsExposure;
struct ModernLayout;

// A decoded payload. Every read is bounds-checked: the decoders test the length first and a
// read past the end throws std::out_of_range rather than touching memory beyond the bytes.
// A float that is infinite or NaN throws vb::Overflow (damaged data).
class CalibrationPayload {
  public:
    explicit CalibrationPayload(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    int32_t count() const { return static_cast<int32_t>(mBytes.size()); }
    // True when bytes offset .. offset + length - 1 are all there.
    bool holds(int32_t offset, int32_t length) const;
    float singleAt(int32_t offset) const;
    double floatAt(int32_t offset) const { return singleAt(offset); }
    int32_t byteAt(int32_t offset) const;

  private:
    std::vector<uint8_t> mBytes;
};

// The first DataStruct of the record, when its Type is "WfsInfo". A shorter payload than a step
// needs leaves that step's fields as they were.
void decodeWfsInfo(clsExposure& e, std::string_view text, const ModernLayout& layout);
// The DataStruct that begins exactly <DataStruct Type="WfsInfo_mAs" V="1.0">; a block without
// its end tag counts as absent.
void decodeWfsInfoMas(clsExposure& e, std::string_view text);
