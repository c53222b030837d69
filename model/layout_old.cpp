// Record layout OLD (firmware up to 1.22 and records without a version): serial and exposure
// numbers, delays and gain ratios, the instrument's error, Value elements and DataArray
// waveforms. No checksum, sensor, filter, trigger, generator or calibration data.
#include "model/exposure.h"
#include "model/record_array.h"
#include "model/record_body.h"
#include "model/xml_text.h"
#include "platform/numbers.h"

namespace {

// The start tag from "<name " up to, not including, the next ">".
std::string startTagOf(std::string_view text, std::string_view opening) {
    const size_t p = text.find(opening);
    if (p == std::string_view::npos) throw vb::Error("record without " + std::string(opening));
    const size_t q = text.find('>', p);
    if (q == std::string_view::npos) throw vb::Error("record with an unterminated " + std::string(opening));
    return std::string(text.substr(p, q - p));
}

// Unguarded, as these records were always read: a number beyond 32 bits is damaged data.
int32_t wholeNumberOr0(std::string_view tag, std::string_view name) {
    const std::string text = GetTagAttribute(tag, name);
    return vb::IsNumeric(text) ? vb::CLng(text) : 0;
}

double numberOr0(std::string_view tag, std::string_view name) {
    const std::string text = GetTagAttribute(tag, name);
    return vb::IsNumeric(text) ? vb::CDbl(text) : 0.0;
}

// "<Error" up to the next "/>": its first quoted text is the error. Without "/>" only the type is
// set again, from whatever error text the exposure already has.
void readOldError(clsExposure& e, std::string_view text) {
    const size_t p = text.find("<Error");
    if (p == std::string_view::npos) return;
    const size_t q = text.find("/>", p);
    if (q != std::string_view::npos) {
        const std::string_view tag = text.substr(p, q - p);
        e.error(true);
        e.ErrorString("Unknown Error");
        const size_t open = tag.find('"');
        const size_t close = open == std::string_view::npos ? open : tag.find('"', open + 1);
        if (close != std::string_view::npos)
            e.ErrorString(std::string(tag.substr(open + 1, close - open - 1)));
    }
    e.ErrorType(e.ErrorString() == "kVp invalid" ? errortype::KvpInvalid : errortype::Instrument);
}

// The record without the line ends before and after it.
std::string withoutOuterLineEnds(const std::string& text) {
    const size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

void clsExposure::Parse_OLD(const std::string& b, bool FromFile) {
    LoadedFromFile = FromFile;
    const std::string_view text = b;

    const std::string root = startTagOf(text, "<Tavo ");
    ExpTavoSerial = wholeNumberOr0(root, "TavoSerialNumber");
    ExpEdSerial = wholeNumberOr0(root, "ExternalProbeSerialNumber");
    ExpNumber = wholeNumberOr0(root, "ExposureNumber");

    // A record without its Settings start tag cannot be read: the caller marks it damaged.
    const std::string settings = startTagOf(text, "<Settings ");
    ExpkVpDelay = numberOr0(settings, "kVpDelay");
    ExpTrigDelay = numberOr0(settings, "TriggDelay");
    readGainRatios(*this, GetXMLAttribute(text, "Settings", "GainRatio"));

    readOldError(*this, text);

    decodeValueElements(*this, text, nullptr);
    decodeArrayElements(*this, text);

    mExposureData = withoutOuterLineEnds(b);
}
