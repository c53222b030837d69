/*
 * Decodes the hex payloads of the record's calibration DataStruct elements into an exposure's S
 * values, gain ratios, C values, kV coefficients and mAs scale. Each decoder finds its element,
 * wraps the bytes in a CalibrationPayload and reads singles at fixed offsets, testing the length
 * before each step. The ModernLayout decides whether an R/F coefficient hook runs and whether
 * early mammography coefficients are read.
 */
#include "model/calibration.h"

#include "model/exposure.h"
#include "model/record_layout.h"
#include "model/utils.h"
#include "model/xml_text.h"
#include "platform/numbers.h"
#include "platform/quillon_binder.h"

#include <array>
#include <cmath>
#include <stdexcept>

// The sum is taken in 64 bits so a large offset cannot wrap; with 48 bytes, holds(32, 16) gives 48
// <= 48, true, while holds(36, 16) is false.
bool CalibrationPayload::holds(int32_t offset, int32_t length) const {
    return offset >= 0 && length >= 0 && static_cast<int64_t>(offset) + length <= count();
}

float CalibrationPayload::singleAt(int32_t offset) const {
    if (!holds(offset, 4)) throw std::out_of_range("calibration payload too short");
    const float v = quillon::auxGetFloat32(mBytes.data(), offset);
    // An infinity or NaN is no calibration value: the record is damaged.
    if (!std::isfinite(v)) throw vb::Overflow("calibration value out of range");
    return v;
}

int32_t CalibrationPayload::byteAt(int32_t offset) const {
    if (!holds(offset, 1)) throw std::out_of_range("calibration payload too short");
    return mBytes[static_cast<size_t>(offset)];
}

namespace {

// Four singles from offset on into to[0..3].
template <size_t N> void readFour(std::array<double, N>& to, const CalibrationPayload& p, int32_t offset) {
    // Reads offsets offset, offset + 4, offset + 8 and offset + 12; with offset 16 that is bytes
    // 16 to 31.
    for (int32_t i = 0; i < 4; ++i)
        to[static_cast<size_t>(i)] = p.floatAt(offset + 4 * i);
}

// C follows S and the gain ratios in both the R/F and the mammography payloads.
void readC(clsExposure& e, const CalibrationPayload& p) {
    if (p.holds(32, 16)) readFour(e.C, p, 32);
}

void readRfCommon(clsExposure& e, const CalibrationPayload& p, const ModernLayout& layout) {
    readC(e, p);
    // kV sits at bytes 48 to 51; a value of 0 or below leaves kV and wfKV as they were.
    if (p.count() >= 52) {
        const double kv = p.floatAt(48);
        if (kv > 0) {
            e.kV = kv;
            e.wfKV = kv;
        }
    }
    e.KRow = -1;
    if (layout.rfCoefficients) layout.rfCoefficients(e, p);
}

// Firmware 5.00 to 5.17 put the mammography coefficients behind C; a payload too short for the
// whole set leaves them alone.
void readEarlyMammographyCoefficients(clsExposure& e, const CalibrationPayload& p) {
    switch (e.ExpAnodeFilter) {
    case 2:
    case 3:
    case 8:
    case 13:
    case 14:
        // This group takes mmCoef[1] at 48 and then K from K[3] down to K[0], 20 bytes in all;
        // code 9 has no mmCoef and reads its four K values from 48 on.
        if (!p.holds(48, 20)) return;
        e.mmCoef[1] = p.floatAt(48);
        e.K[3] = p.floatAt(52);
        e.K[2] = p.floatAt(56);
        e.K[1] = p.floatAt(60);
        e.K[0] = p.floatAt(64);
        break;
    case 9:
        if (!p.holds(48, 16)) return;
        e.K[3] = p.floatAt(48);
        e.K[2] = p.floatAt(52);
        e.K[1] = p.floatAt(56);
        e.K[0] = p.floatAt(60);
        break;
    default:
        break;
    }
}

void readMammography(clsExposure& e, const CalibrationPayload& p, const ModernLayout& layout) {
    readC(e, p);
    // Only for a layout that asks for them and firmware 5.x below 5.18: 5.17 reads them, 5.18 and
    // 4.x do not.
    if (layout.earlyMammographyCoefficients && e.ExpTavoFirmwareMajor == 5 && e.ExpTavoFirmwareMinor < 18)
        readEarlyMammographyCoefficients(e, p);
}

} // namespace

void decodeWfsInfo(clsExposure& e, std::string_view text, const ModernLayout& layout) {
    const std::string tag = GetXMLStartTag(text, "DataStruct");
    if (tag.empty() || GetTagAttribute(tag, "Type") != "WfsInfo") return;
    const CalibrationPayload p(HexToBytes(GetXMLElementText(text, "DataStruct")));
    // 32 bytes hold S (0 to 15) and the gain ratios (16 to 31); a shorter payload changes nothing.
    // GainRatios[4] is fixed at 1.
    if (p.count() < 32) return;
    readFour(e.S, p, 0);
    readFour(e.GainRatios, p, 16);
    e.GainRatios[4] = 1.0;

    switch (e.ExpSensor) {
    case sensor::RfHigh:
    case sensor::RfLow:
        readRfCommon(e, p, layout);
        break;
    case sensor::Mammography:
        readMammography(e, p, layout);
        break;
    case sensor::mAs:
        // For the mAs sensor, offset 32 holds the mAs scale rather than C.
        if (p.count() >= 36) e.pK_mas = p.floatAt(32);
        break;
    default:
        break;
    }
}

void decodeWfsInfoMas(clsExposure& e, std::string_view text) {
    // The start tag must match character for character, attributes in this order and with this
    // spacing.
    static constexpr std::string_view kStart = "<DataStruct Type=\"WfsInfo_mAs\" V=\"1.0\">";
    const size_t start = text.find(kStart);
    if (start == std::string_view::npos) return;
    const size_t from = start + kStart.size();
    const size_t end = text.find("</DataStruct>", from);
    if (end == std::string_view::npos) return;
    const CalibrationPayload p(HexToBytes(text.substr(from, end - from)));
    // Bytes 0 to 15 are not read here; the gain ratios come from 16 to 31 and the scale from 32 to
    // 35.
    if (p.count() < 36) return;
    readFour(e.GainRatios_mAs, p, 16);
    e.GainRatios_mAs[4] = 1.0;
    e.pK_mas = p.floatAt(32);
}
