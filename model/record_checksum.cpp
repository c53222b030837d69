// The two steps that the layouts v123, v450 and v600 share: the CRC-16 check of the record and
// the kept text.
#include "model/exposure.h"
#include "model/record.h"
#include "model/utils.h"
#include "model/xml_text.h"
#include "platform/numbers.h"
#include "platform/quillon_binder.h"

#include <limits>

namespace {

// The declared checksum: the hex number "0001" & t, minus 65536, read up to the first character
// that is no hex digit. Four digits give 0..65535; fewer never match a computed CRC.
int32_t declaredChecksum(std::string_view t) {
    int64_t value = 1;
    for (char c : t) {
        const int d = hexDigit(c);
        if (d < 0) break;
        value = value * 16 + d;
        if (value > std::numeric_limits<int32_t>::max()) throw vb::Overflow("checksum text too long");
    }
    return static_cast<int32_t>(value - 65536);
}

int32_t offset32(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw vb::Overflow("record too long");
    return static_cast<int32_t>(n);
}

} // namespace

bool clsExposure::checksumStep(const std::string& b, bool CheckCRC, bool force) {
    const bool applies =
        force || ExpTavoFirmwareMajor >= 3 || (ExpTavoFirmwareMajor == 2 && ExpTavoFirmwareMinor >= 42);
    if (!applies) return false;
    crcCalc = 0;
    crcExp = 1;
    const size_t p = b.find("<Tavo ");
    const size_t q = p == std::string::npos ? std::string::npos : b.find("<Checksum ", p);
    if (q != std::string::npos) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(b.data());
        crcCalc = quillon::auxCRC16(bytes, offset32(p), offset32(q - p));
        crcCalcSkipCR = quillon::auxCRC16skipCR(bytes, offset32(p), offset32(q - p));
        if (GetXMLAttribute(b, "Checksum", "Type") == "CRC16")
            crcExp = declaredChecksum(GetXMLElementText(b, "Checksum"));
        // A record whose checksum was computed without its carriage returns is accepted.
        if (crcCalc != crcExp && crcCalcSkipCR == crcExp) crcCalc = crcCalcSkipCR;
    }
    if (crcCalc != crcExp && crcExp != 0) {
        setChecksumState(*this);
        if (CheckCRC) {
            mExposureData = GetXMLElement(b, "Tavo");
            return true;
        }
    }
    return false;
}

void clsExposure::keepText(std::string text) {
    RemoveXMLElement(text, "?xml");
    const size_t first = text.find('<');
    const size_t last = text.rfind('>');
    if (first == std::string::npos || last == std::string::npos || last < first)
        mExposureData.clear();
    else
        mExposureData = text.substr(first, last - first + 1);
}

namespace {
// Where the first tag of a record starts that is no leading XML declaration (the record's size
// when there is none).
size_t firstTagAfterDeclaration(std::string_view r) {
    constexpr size_t npos = std::string_view::npos;
    size_t p = r.find('<');
    if (p != npos && r.compare(p, 6, "<?xml ") == 0) {
        const size_t gt = r.find('>', p);
        // An unended declaration, or one holding a tag, is not passed over.
        if (gt == npos || r.find('<', p + 1) < gt) return p;
        p = r.find('<', gt + 1);
    }
    return p == npos ? r.size() : p;
}
} // namespace

bool keptTextDecodesAlike(std::string_view record, std::string_view kept) {
    if (kept == record) return true;
    const size_t lead = firstTagAfterDeclaration(record);
    // The cut starts there (after the declaration), or after the line ends (layout OLD).
    for (size_t at : {lead, record.find_first_not_of("\r\n")}) {
        if (at > lead || record.compare(at, kept.size(), kept) != 0) continue;
        if (record.find_first_of("<>", at + kept.size()) == std::string_view::npos) return true;
    }
    return false;
}
