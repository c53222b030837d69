/*
 * Carries program settings between the ini file and the ProgramContext, using the helpers here for
 * the "True"/"False" and number rules. LoadSettings reads each key from the "Settings" or "Show"
 * section, using the default text when a key is absent. SaveSettings writes those keys back one by
 * one. With no path set, every read gives its default and every write does nothing, so loading
 * before setPath yields the built-in defaults.
 */
#include "app/settings_file.h"

#include "model/context.h"
#include "platform/ini.h"
#include "platform/numbers.h"

namespace {
const char* const kSettings = "Settings";
const char* const kShow = "Show";
// The old profile functions were called with a buffer of 256 characters.
constexpr size_t kMaxValue = 255;
} // namespace

// Case matters: "true", "TRUE" or "1" all read as false.
bool iniBool(const std::string& text) {
    return text == "True";
}

std::string iniBoolText(bool value) {
    return value ? "True" : "False";
}

// Two gates: text that is not numeric (for example "A1") gives def at once, and numeric text too
// large for CLng falls to the catch below.
int32_t iniLong(const std::string& text, int32_t def) {
    if (!vb::IsNumeric(text)) return def;
    try {
        return vb::CLng(text);
    } catch (const vb::Error&) {
        // A number beyond 32 bits in a hand-edited file must not stop the program.
        return def;
    }
}

std::string SettingsFile::ReadIniValue(const std::string& section, const std::string& key,
                                       const std::string& def) const {
    // No path means the file is never touched and the default comes back unchanged.
    std::string v = path_.empty() ? def : platform::iniRead(path_, section, key, def);
    // The cut applies to the default as well as to text read from the file.
    if (v.size() > kMaxValue) v.resize(kMaxValue);
    return v;
}

void SettingsFile::WriteIniValue(const std::string& section, const std::string& key,
                                 const std::string& value) const {
    // iniWrite's result is dropped on purpose, as the header promises.
    if (path_.empty()) return;
    (void)platform::iniWrite(path_, section, key, value);
}

bool SettingsFile::readBool(const std::string& section, const std::string& key, const char* def) const {
    return iniBool(ReadIniValue(section, key, def));
}

// Always in the "Settings" section: def is the text used when the key is absent, fallback the
// number used when the text found is not numeric; StartCol "x" becomes 1.
int32_t SettingsFile::readLong(const std::string& key, const char* def, int32_t fallback) const {
    return iniLong(ReadIniValue(kSettings, key, def), fallback);
}

void SettingsFile::LoadSettings(ProgramContext& ctx) const {
    ctx.COM = readLong("COM", "0", 0);
    ctx.StartCol = readLong("StartCol", "1", 1);
    ctx.StartRow = readLong("StartRow", "1", 1);
    ctx.IncludeSerial = readBool(kSettings, "IncludeSerial", "False");
    ctx.IncludeExposureDate = readBool(kSettings, "IncludeExposureDate", "False");
    ctx.IncludeExposureNr = readBool(kSettings, "IncludeExposureNr", "False");
    ctx.IncludeExposureSettings = readBool(kSettings, "IncludeExposureSettings", "False");
    ctx.PlaySound = readBool(kSettings, "PlaySound", "False");
    // Unlike the other switches, this one is on when the file lacks it.
    ctx.DisplayReferenceKv = readBool(kSettings, "DisplayReferenceKv", "True");
    ctx.AutoChartToExcel = readBool(kSettings, "AutoChartToExcel", "False");
    // Fixed whatever the file says; ShowLargeValues below is fixed the same way, and neither key
    // is read.
    ctx.gAMX4P = false;
    ctx.gSinglePhaseCorrection = readBool(kSettings, "SinglePhaseCorrection", "False");
    ctx.SkinStyle = readBool(kSettings, "SkinStyle", "False");
    ctx.ShowChart = readBool(kShow, "Chart", "True");
    ctx.ShowLargeValues = true;
    ctx.UndoRedoInMirelon = readBool(kSettings, "UndoRedoInMirelon", "True");
    ctx.UndoRedoInExcel = readBool(kSettings, "UndoRedoInExcel", "True");
}

// Each key is its own write, so one failed write does not stop the rest.
void SettingsFile::SaveSettings(const ProgramContext& ctx) const {
    WriteIniValue(kSettings, "COM", vb::IntText(ctx.COM));
    WriteIniValue(kSettings, "StartCol", vb::IntText(ctx.StartCol));
    WriteIniValue(kSettings, "StartRow", vb::IntText(ctx.StartRow));
    WriteIniValue(kSettings, "IncludeSerial", iniBoolText(ctx.IncludeSerial));
    WriteIniValue(kSettings, "IncludeExposureNr", iniBoolText(ctx.IncludeExposureNr));
    WriteIniValue(kSettings, "IncludeExposureDate", iniBoolText(ctx.IncludeExposureDate));
    WriteIniValue(kSettings, "IncludeExposureSettings", iniBoolText(ctx.IncludeExposureSettings));
    WriteIniValue(kSettings, "PlaySound", iniBoolText(ctx.PlaySound));
    WriteIniValue(kSettings, "DisplayReferenceKv", iniBoolText(ctx.DisplayReferenceKv));
    WriteIniValue(kSettings, "AutoChartToExcel", iniBoolText(ctx.AutoChartToExcel));
    // Written as constants that match the fixed values LoadSettings sets.
    WriteIniValue(kSettings, "AMX4p", "False");
    WriteIniValue(kSettings, "SinglePhaseCorrection", iniBoolText(ctx.gSinglePhaseCorrection));
    WriteIniValue(kSettings, "SkinStyle", iniBoolText(ctx.SkinStyle));
    WriteIniValue(kShow, "Chart", iniBoolText(ctx.ShowChart));
    WriteIniValue(kShow, "LargeValues", "True");
    WriteIniValue(kSettings, "UndoRedoInMirelon", iniBoolText(ctx.UndoRedoInMirelon));
    WriteIniValue(kSettings, "UndoRedoInExcel", iniBoolText(ctx.UndoRedoInExcel));
}
