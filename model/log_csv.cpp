/*
 * Writes the exposure log as CSV. AsCSV builds one line per exposure from its spreadsheet cells,
 * then the cells the options switch on, the error and the comment, passing text cells through
 * Cell. ExportCSV writes that text to a path and reports a failure. SaveDataToFileCSV does the
 * same for the log's own file and clears the changed flag only on success.
 */
#include "model/log_csv.h"

#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/safe_file.h"
#include "model/values.h"
#include "model/xl_formats.h"
#include "platform/numbers.h"

namespace logcsv {
std::string Cell(std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // Each inner quote is doubled, so a"b becomes "a""b" once the outer quotes are added.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}
} // namespace logcsv

namespace {
std::string stampText(const ExpStamp& s, std::string (*format)(vb::Date)) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return format(*d);
    if (const auto* t = std::get_if<std::string>(&s)) return *t; // read from a log file: kept as its text
    return "";
}

// The number the line carries when IncludeExposureNr is on.
std::string exposureNumberText(const clsExposure& e) {
    // Light exposures carry the selected reading's index, else the first value's index, else
    // nothing; other sensors carry the exposure number.
    if (e.ExpSensor != sensor::Light) return vb::IntText(e.ExpNumber);
    if (e.ValueIndexSelect > 0) return vb::IntText(e.ValueIndexSelect);
    if (e.Values().Count() > 0) return vb::IntText(e.Values().Item(1)->ValueIndex);
    return "";
}
} // namespace

std::string clsData::AsCSV() const {
    const clsXlFormats formats;
    std::string out;
    for (const auto& ref : data) {
        const clsExposure& e = *ref;
        clsStrings line;
        for (const auto& cell : formats.XlStrings(e))
            line.AddStr(logcsv::Cell(cell->StringValue));
        if (ctx_.IncludeExposureNr) line.AddStr(exposureNumberText(e));
        if (ctx_.IncludeSerial)
            line.AddStr(vb::IntText(e.ExpTavoSerial) + " / " + vb::IntText(e.ExpEdSerial));
        if (ctx_.IncludeExposureDate) {
            line.AddStr(logcsv::Cell(stampText(e.ExpDate, vb::ShortDateText)));
            line.AddStr(logcsv::Cell(stampText(e.ExpTime, vb::LongTimeText)));
        }
        if (e.error()) line.AddStr(logcsv::Cell("Error: " + e.ErrorString()));
        // An empty comment adds no cell, so lines of one log can differ in their count of cells.
        if (!e.ExpComment.empty()) line.AddStr(logcsv::Cell(e.ExpComment));
        out += line.CSV(logcsv::Delimiter);
        out += "\r\n";
    }
    return out;
}

bool clsData::SaveDataToFileCSV() {
    if (!ExportCSV(fileName_)) return false;
    changed_ = false;
    return true;
}

bool clsData::ExportCSV(const std::string& path) const {
    try {
        writeFileSafely(path, AsCSV());
    } catch (const std::exception& ex) {
        saveFailed(path, ex);
        return false;
    }
    return true;
}
