/*
 * Turns one exposure record and the program's correction switches into plain display data: grid
 * rows, large-value tiles, the settings line and the comment text. exposureContent walks the
 * record's values once and writes each shown value both as a grid row and as a tile. Display names
 * pass through the optional NameReplacements, and correction marks are appended to both row name
 * and tile unit. The tile cap is kept at the point of adding. chartNotice, gridToolTip and
 * captionText are small standalone rules the window asks separately.
 */
#include "app/exposure_content.h"

#include "app/name_table.h"
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "platform/numbers.h"

namespace {

const char* const kDelimiter = "     ";
const char* const kGridCorrected = "This value is calculated";

std::string displayName(const NameReplacements* names, const std::string& name) {
    return names ? names->TranslateName(name) : name;
}

// Tiles past kMaxTiles are dropped silently, and the error tile is added first, so it always takes
// one of the slots.
void addTile(ExposureContent& c, LargeValueTile tile) {
    if (static_cast<int32_t>(c.tiles.size()) < kMaxTiles) c.tiles.push_back(std::move(tile));
}

bool isDoseType(int32_t t) {
    return t == 1 || t == 2 || t == 4;
}

} // namespace

// The mmAl test runs before the peak test, so a peak value in mmAl still gets "mm Al HVL". The
// match on "peak" is case-sensitive and runs on the display name, so a replaced name decides it.
std::string tileUnit(const std::string& unitStr, const std::string& name) {
    if (unitStr == "mmAl")
        return (name == "Total filtration" || name == "TotalFiltration") ? "mm Al TF" : "mm Al HVL";
    if (name.find("peak") != std::string::npos) return unitStr + " peak";
    if (unitStr == "pulse") return "pulses";
    return unitStr;
}

ExposureContent exposureContent(const clsExposure& e, const ProgramContext& ctx,
                                const NameReplacements* names) {
    ExposureContent c;
    const clsValues& values = e.Values();
    const int32_t select = e.ValueIndexSelect;
    // Rows are sized up front: the shown values, plus two FDD distance rows, plus an error row at
    // the top.
    int32_t rowCount = values.ValuesOfIndex(select);
    if (ctx.gFDDCompensation) rowCount += 2;
    if (e.error()) rowCount += 1;
    c.rows.resize(static_cast<size_t>(rowCount));

    c.settings = "    " + e.SettingsStr(false, kDelimiter);

    // Values are numbered from 1, so offset 1 maps value 1 to row 0. With an error row, offset 0
    // maps value 1 to row 1. Each skipped value raises offset so later values move up. Without an
    // error, if value 2 is unmeasured, value 3 lands in row 1.
    int32_t offset = 1;
    if (e.error()) {
        c.rows[0] = {displayName(names, "ExposureError"), e.ErrorString(), e.ErrorComment(), true, false};
        addTile(c, {e.ErrorString(), e.ErrorComment(), true});
        offset = 0;
    }

    for (int32_t i = 1; i <= values.Count(); ++i) {
        const clsValue& v = *values.Item(i);
        if (!v.Measured || (select != 0 && v.ValueIndex != select)) {
            ++offset;
            continue;
        }
        const int32_t r = i - offset;
        if (r < 0 || r >= rowCount) continue; // cannot happen: the count covers every shown value
        std::string name = displayName(names, v.Name);
        if (select != 0) name += " " + vb::IntText(select);
        GridRow row{name, v.ValueStr(), v.UnitStr(), true, false};
        // The tile unit is derived from the name after the index suffix is added but before the
        // correction marks.
        LargeValueTile tile{v.ValueStr(), tileUnit(v.UnitStr(), name), false};
        if (v.ValueSource() == 1) {
            row.corrected = true;
            if (v.ValueType == 0) {
                // Both marks can apply at once, giving "name (AMX4+) (SPC)". gridToolTip looks for
                // the "(AMX4+)" text written here.
                for (auto [on, mark] :
                     {std::pair{ctx.gAMX4P, " (AMX4+)"}, {ctx.gSinglePhaseCorrection, " (SPC)"}})
                    if (on) {
                        row.name += mark;
                        tile.Unit += mark;
                    }
            } else if (isDoseType(v.ValueType)) {
                row.name += " (FDD)";
                tile.Unit += " (FDD)";
            }
        }
        c.rows[static_cast<size_t>(r)] = std::move(row);
        addTile(c, std::move(tile));
    }

    if (ctx.gFDDCompensation) {
        const std::string measured = vb::IntText(ctx.gFDDMeasuredDistance);
        const std::string calculated = vb::IntText(ctx.gFDDCalculatedDistance);
        // The two distance rows always take the last two slots after the values and are shown as
        // corrected.
        c.rows[static_cast<size_t>(rowCount - 2)] = {"FDD measured distance", measured, "mm", true, true};
        c.rows[static_cast<size_t>(rowCount - 1)] = {"FDD calculated distance", calculated, "mm", true, true};
        addTile(c, {measured, "mm FDD me.", false});
        addTile(c, {calculated, "mm FDD cal.", false});
    }

    c.comment = e.ExpComment.empty() ? kCommentPlaceholder : e.ExpComment;
    return c;
}

int32_t chartNotice(const clsExposure& e, bool DisplayReferenceKv) {
    switch (e.ExpSensor) {
    case sensor::RfHigh:
    case sensor::RfLow:
    case sensor::Mammography:
    case sensor::None:
        if (!e.kvInRange) return DisplayReferenceKv ? 1 : 2;
        return 0;
    default:
        return 0;
    }
}

std::string gridToolTip(const std::string& nameCell) {
    return nameCell.find("(AMX4+)") != std::string::npos ? kGridCorrected : "";
}

std::string captionText(const CaptionState& s) {
    // For example, comment "BETA 2" with version 1, 4, 7 appends ", BETA 2 of v.1.4 (b7)". The
    // test is case-sensitive.
    std::string t = "Mirelon";
    if (s.versionComment.find("BETA") != std::string::npos)
        t += ", " + s.versionComment + " of v." + vb::IntText(s.major) + "." + vb::IntText(s.minor) + " (b" +
             vb::IntText(s.revision) + ")";
    // With changes and no file name, only " *" is added; with a file name "a.log", the caption
    // ends " - a.log *".
    if (s.changed) return s.fileName.empty() ? t + " *" : t + " - " + s.fileName + " *";
    return s.fileName.empty() ? t : t + " - " + s.fileName;
}
