// clsExposure::Parse: defaults, frame check, firmware and format versions, layout dispatch and
// the light reading index.
#include "model/record.h"

#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/xml_text.h"
#include "platform/numbers.h"
#include "platform/quillon_binder.h"

#include <new>

namespace {

// "4.31" -> 4 and 31; anything but two numeric parts leaves -1 and -1.
void readVersion(std::string_view v, int32_t& major, int32_t& minor) {
    major = -1;
    minor = -1;
    if (v.empty()) return;
    const size_t dot = v.find('.');
    if (dot == std::string_view::npos || v.find('.', dot + 1) != std::string_view::npos) return;
    const std::string_view a = v.substr(0, dot);
    const std::string_view b = v.substr(dot + 1);
    if (!vb::IsNumeric(a) || !vb::IsNumeric(b)) return;
    const int32_t ma = vb::CLng(a);
    const int32_t mi = vb::CLng(b);
    major = ma;
    minor = mi;
}

} // namespace

RecordLayout layoutForFirmware(int32_t major, int32_t minor) {
    if (major <= 1 && minor <= 22) return RecordLayout::OLD;
    if (major <= 4 && minor <= 30) return RecordLayout::v123;
    if (major < 5 || (major == 5 && minor < 94)) return RecordLayout::v450;
    return RecordLayout::v600;
}

void setDamagedState(clsExposure& e) {
    e.error(true);
    e.ErrorString("Error in exposure data");
    e.ErrorComment("The exposure has errors an can not be viewed");
    e.ErrorType(errortype::DamagedRecord);
}

void setChecksumState(clsExposure& e) {
    e.error(true);
    e.ErrorString("CRC Error in exposure data");
    e.ErrorComment("The exposure has errors an can not be viewed");
    e.ErrorType(errortype::DamagedRecord);
}

void setIncompatibleState(clsExposure& e, int32_t type) {
    e.error(true);
    e.ErrorString("Incompatible Tavo version");
    e.ErrorComment("Please contact Ostrana to update Mirelon");
    e.ErrorType(type);
}

void clsExposure::Parse(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC,
                        int32_t ValueIndex) {
    parseRecord(b, ctx, FromFile, CheckCRC, ValueIndex);
    // The kept text is what a log file stores and decodes again: where the cut that made it could
    // change what the record decodes to (noise ahead of the record, tag text behind it), the
    // record is kept as it came.
    if (mExposureData != b && !keptTextDecodesAlike(b, mExposureData)) mExposureData = b;
}

void clsExposure::parseRecord(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC,
                              int32_t ValueIndex) {
    context = &ctx;
    xlRowStart = xlRowEnd = xlColStart = xlColEnd = -1;
    mError = false;
    mErrorString.clear();
    mErrorComment.clear();
    mErrorType = 0;
    ExpTavoSerial = 0;
    ExpEdSerial = 0;
    ExpNumber = 0;
    ExpEdCalibrated = vb::Now();
    ExpSensor = sensor::None;
    ExpAnodeFilter = 26;
    ExpTrigDelay = 0;
    ExpTrigLevel = 4;
    ExpCalcDelay = 0;
    ExpkVpDelay = 0;
    ExpGenerator = 1;
    kvInRange = true;
    ValueIndexSelect = 0;
    crcCalc = -1;
    crcExp = -1;
    GainRatios.fill(0);
    GainRatios_mAs.fill(0);
    ExpTavoFirmwareMajor = -1;
    ExpTavoFirmwareMinor = -1;
    mExposureData = b;

    const size_t start = b.find("<Tavo ");
    const size_t end = b.find("</Tavo>");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        setDamagedState(*this);
        return;
    }

    try {
        readVersion(GetXMLAttribute(b, "Tavo", "TavoFirmwareVersion"), ExpTavoFirmwareMajor,
                    ExpTavoFirmwareMinor);
        ExpTavoFormatMajor = -1;
        ExpTavoFormatMinor = -1;
        readVersion(GetXMLAttribute(b, "Tavo", "TavoFormat"), ExpTavoFormatMajor, ExpTavoFormatMinor);
        if (ExpTavoFormatMajor > 2) {
            setIncompatibleState(*this, errortype::TooNewFormat);
            mExposureData = GetXMLElement(b, "Tavo");
            return;
        }
        if (ExpTavoFormatMajor == 2 && ExpTavoFormatMinor > 0)
            setIncompatibleState(*this, errortype::NewerFormat);

        const RecordLayout layout = layoutForFirmware(ExpTavoFirmwareMajor, ExpTavoFirmwareMinor);
        switch (layout) {
        case RecordLayout::OLD:
            // A record whose version cannot be read but that carries a CRC is still checked,
            // so that a damaged record is never acknowledged as good.
            if (ExpTavoFirmwareMajor == -1 && ExpTavoFirmwareMinor == -1 &&
                GetXMLAttribute(b, "Checksum", "Type") == "CRC16") {
                LoadedFromFile = FromFile;
                if (checksumStep(b, CheckCRC, true)) return;
            }
            Parse_OLD(b, FromFile);
            return;
        case RecordLayout::v123:
            Parse_v123(b, FromFile, CheckCRC);
            break;
        case RecordLayout::v450:
            Parse_v450(b, ctx, FromFile, CheckCRC);
            break;
        case RecordLayout::v600:
            Parse_v600(b, ctx, FromFile, CheckCRC);
            break;
        }
        if (ExpSensor == sensor::Light)
            ValueIndexSelect = ValueIndex != 0 ? ValueIndex : (Values().Count() > 1 ? 1 : 0);
    } catch (const quillon::BindError&) {
        throw; // the helper library is missing: not a property of this record
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Damaged data that no decoder step checks (a number out of range, an index past an
        // array): keep the exposure as far as it was filled, marked damaged, with the whole record.
        setDamagedState(*this);
        mExposureData = b;
        ValueIndexSelect = 0;
    }
}
