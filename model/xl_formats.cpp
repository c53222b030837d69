/*
 * Builds the seven built-in output formats and turns an exposure's values into spreadsheet cells.
 * A format is an ordered list of elements. Each element maps its ObjType to a value type through
 * the table, walks the exposure's matching values and appends value and unit cells, falling back
 * to empty cells so that columns line up. clsXlFormats picks the format by the exposure's sensor
 * code and concatenates its elements' cells in list order.
 */
#include "model/xl_formats.h"

#include "model/exposure.h"
#include "model/value_type.h"
#include "model/values.h"

#include <stdexcept>
#include <string>

namespace {
// Value type taken by each single-type ObjType code 0..21, in the formats' own order.
constexpr int32_t kObjTypeValue[22] = {
    valuetype::kV,           valuetype::Dose,         valuetype::DoseRate,
    valuetype::HVL,          valuetype::DosePerPulse, valuetype::TotalFiltration,
    valuetype::mAs,          valuetype::mA,           valuetype::mAsPerPulse,
    valuetype::Illuminance,  valuetype::LuminanceCRT, valuetype::LuminanceLCD,
    valuetype::Luminance,    valuetype::Gx,           valuetype::LuminanceBarco5MPA,
    valuetype::Temperature,  valuetype::Pressure,     valuetype::DoseRatePeak,
    valuetype::ExposureTime, valuetype::Pulse,        valuetype::FramesPerSecond,
    valuetype::FrameRate,
};

// Every built-in element asks for both value and unit cells with flag 1; flag 1 lacks the Joined
// bit 2, so the two cells stay separate.
void build(clsXlFormat& f, const char* name, std::initializer_list<int32_t> objTypes) {
    f.Name = name;
    for (int32_t t : objTypes)
        f.NewFormatObj(t, clsXlFormatObj::ValueCell | clsXlFormatObj::UnitCell, 1);
}
} // namespace

void clsXlFormatObj::Init(int32_t t, int32_t k, int32_t f) {
    objType_ = t;
    kind_ = k;
    flag_ = f;
}

int32_t clsXlFormatObj::ValueTypeOf(int32_t objType) {
    // Codes 22 and above, AllValues 28 and UnknownValues 29 among them, give -1, which sends
    // XlStrings to its other branches.
    return objType >= 0 && objType <= 21 ? kObjTypeValue[objType] : -1;
}

void clsXlFormatObj::AddValueCells(const clsValue& v, clsStrings& result) const {
    clsStrings parts;
    if (ChkKind(ValueCell)) parts.AddStr(v.ValueStrXl(), v.NumberFormatStrXl());
    if (ChkKind(UnitCell)) parts.AddStr(v.UnitStrXl(), "");
    // Joined puts the value and unit texts into one cell with an empty format; otherwise each part
    // stays its own cell with its own format.
    if (ChkFlag(Joined))
        result.AddStr(parts.CSV(" "), "");
    else
        result.MergeByRef(parts);
}

void clsXlFormatObj::AddEmptyCells(clsStrings& result) const {
    // A joined element gives one empty cell, the same width AddValueCells gives it, so blank and
    // filled rows stay aligned.
    if (ChkFlag(Joined)) {
        result.AddStr("", "");
        return;
    }
    if (ChkKind(ValueCell)) result.AddStr("", "");
    if (ChkKind(UnitCell)) result.AddStr("", "");
}

clsStrings clsXlFormatObj::XlStrings(const clsExposure& exp) const {
    clsStrings result;
    const clsValues& values = exp.Values();
    if (const int32_t t = ValueTypeOf(objType_); t >= 0) {
        // With ValueIndexSelect 0 every value of the type is taken; otherwise only the values
        // whose ValueIndex matches it.
        for (const auto& v : values.SubSet(t))
            if (exp.ValueIndexSelect == 0 || v->ValueIndex == exp.ValueIndexSelect) AddValueCells(*v, result);
    } else if (objType_ == AllValues) {
        for (const auto& v : values)
            AddValueCells(*v, result);
    } else if (objType_ == UnknownValues) {
        for (const auto& v : values)
            if (v->ValueType == valuetype::Unknown) AddValueCells(*v, result);
    }
    // Only single-type elements pad, so an exposure without a dose still gets blank dose cells.
    // The all-values and unknown-values elements add nothing when empty, and in every built-in
    // list that has them they come last.
    if (objType_ != AllValues && objType_ != UnknownValues && result.Count() == 0) AddEmptyCells(result);
    return result;
}

void clsXlFormat::NewFormatObj(int32_t t, int32_t k, int32_t f) {
    auto obj = std::make_shared<clsXlFormatObj>();
    obj->Init(t, k, f);
    Add(std::move(obj));
}

clsStrings clsXlFormat::XlStrings(const clsExposure& exp) const {
    clsStrings result;
    for (const auto& obj : *this)
        result.MergeByRef(obj->XlStrings(exp));
    return result;
}

clsXlFormats::clsXlFormats() {
    // The numbers are ObjType codes: 0..21 index the value-type table, 28 takes all values and 29
    // the values of unknown type.
    build(unknown_, "__unknown_default__", {28});
    build(rf_, "__rf_default__", {0, 1, 2, 18, 19, 20, 21, 4, 3, 6, 29});
    // mAs twice: an mAs row carries its value in columns 1-2 and again in 5-6.
    build(mas_, "__mas_default__", {6, 7, 6, 18, 19, 29});
    build(light_, "__light_default__", {9, 10, 11, 13, 14, 29});
    build(ct_, "__CT_default__", {1, 15, 16, 29});
    build(survey_, "__Survey_default__", {1, 2, 17, 18, 29});
    // FormatFor never returns rfExtra_; among these members only XlStringsAddExtras reads it.
    build(rfExtra_, "__rf_extra__", {7, 5});
}

const clsXlFormat& clsXlFormats::FormatFor(int32_t sensorCode) const {
    switch (sensorCode) {
    case sensor::None:
        return unknown_;
    case sensor::Light:
        return light_;
    case sensor::mAs:
        return mas_;
    case sensor::RfHigh:
    case sensor::RfLow:
    case sensor::Mammography:
    case sensor::Transparent:
        return rf_;
    case sensor::CTDose:
    case sensor::CT20:
        return ct_;
    case sensor::SurveyRF:
    case sensor::SurveyMammography:
    case sensor::SurveyNuclearMedicine:
        return survey_;
    // Any sensor code not listed falls back to the all-values format, the same one None gets.
    default:
        return unknown_;
    }
}

clsStrings clsXlFormats::XlStrings(const clsExposure& exp) const {
    return FormatFor(exp.ExpSensor).XlStrings(exp);
}

void clsXlFormats::XlStringsAddExtras(const clsExposure& exp, clsStrings& Strings) const {
    // Appended one cell at a time through AddStr with its text and format, unlike XlStrings, which
    // merges with MergeByRef.
    for (const auto& cell : rfExtra_.XlStrings(exp))
        Strings.AddStr(cell->StringValue, cell->Format);
}
