/*
 * Reads the header attributes of a record's root start tag into the exposure, reads locale numbers
 * from attributes, and turns the record's own Error element into the exposure's error state.
 */
#include "model/record_header.h"

#include "model/exposure.h"
#include "model/xml_text.h"
#include "platform/numbers.h"

namespace {

void readWholeNumber(int32_t& field, std::string_view tag, std::string_view name) {
    // Zeroed first, so a missing, non-numeric or out-of-range attribute leaves 0.
    field = 0;
    const std::string text = GetTagAttribute(tag, name);
    if (!vb::IsNumeric(text)) return;
    try {
        field = vb::CLng(text);
    } catch (const vb::Error&) {
        // Out of range: the field stays as it stood.
    }
}

} // namespace

void readHeaderNumbers(clsExposure& e, std::string_view rootTag) {
    readWholeNumber(e.ExpTavoSerial, rootTag, "TavoSerialNumber");
    readWholeNumber(e.ExpEdSerial, rootTag, "DetectorSerialNumber");
    // vb::CDate reads "yyyy-mm-dd" as ISO before it tries the user's date order.
    const std::string calibrated = GetTagAttribute(rootTag, "DetectorCalibrated");
    // The IsDate test and the catch both leave ExpEdCalibrated as it was.
    if (vb::IsDate(calibrated)) {
        try {
            e.ExpEdCalibrated = vb::CDate(calibrated);
        } catch (const vb::Error&) {
        }
    }
    readWholeNumber(e.ExpNumber, rootTag, "ExposureNumber");
}

void readNumber(double& field, std::string_view tag, std::string_view name) {
    const std::string text = GetTagAttribute(tag, name);
    if (vb::IsNumeric(text)) field = vb::CDbl(text);
}

void readInstrumentError(clsExposure& e, std::string_view text, bool withdrawMammographyKvp) {
    const std::string tag = GetXMLStartTag(text, "Error");
    if (tag.empty()) return;
    e.error(true);
    // Set before Type is read, so an Error element without Type keeps this text.
    e.ErrorString("Unknown Error");
    const std::string type = GetTagAttribute(tag, "Type");
    if (!type.empty()) e.ErrorString(type);
    e.ErrorType(e.ErrorString() == "kVp invalid" ? errortype::KvpInvalid : errortype::Instrument);
    // ExpSensor must be set before this call for the withdrawal to apply; the error then clears
    // completely.
    if (withdrawMammographyKvp && e.ExpSensor == sensor::Mammography && e.ErrorString() == "kVp invalid") {
        e.error(false);
        e.ErrorString("");
        e.ErrorType(errortype::None);
    }
}
