// Screen and spreadsheet texts of measured values, with the program's kV and distance
// corrections, as one table of cases.
#include "model/context.h"
#include "model/value.h"
#include "platform/numbers.h"
#include "value_test_owner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

// The exposure and the settings at the moment the texts are made.
struct Env {
    // Firmware major reported by the owner; the default 6 is at or above 5, so the AMX4P kV factor
    // is off and single-phase correction is allowed unless a helper lowers the firmware.
    int32_t firmwareMajor = 6;
    // Generator reported by the owner; with AMX4P on, 1 lets the kV correction set the source to
    // 1, while 0 still changes the kV but leaves the source at 0.
    int32_t generator = 1;
    // Waveform kV of the owner, read only by the single-phase correction: 60 and 80 leave 80 kV as
    // is, 62.5 and 64.9 raise it, 65 and 70 lower it.
    double wfKV = 0;
    bool amx4p = false;
    bool singlePhase = false;
    bool fdd = false;
    // FDD distances copied into the context; the dose is scaled by measured over calculated
    // squared, so 1000 and 800 give a factor of 1.5625, and either distance at 0 gives a shown
    // dose of 0.
    int32_t measured = 0;
    int32_t calculated = 0;
};

// Each helper starts from a default Env, so only the named setting differs from a plain exposure
// with all corrections off.
Env fw(int32_t major) {
    Env e;
    e.firmwareMajor = major;
    return e;
}
// The AMX4P factor takes effect only with a firmware major below 5, or -1 for an unread firmware:
// 80 kV then shows 85.20.
Env amx4p(int32_t major, int32_t generator) {
    Env e = fw(major);
    e.amx4p = true;
    e.generator = generator;
    return e;
}
// The single-phase flag works only from firmware major 5; at 4 the 62.5 case shows 80.00.
Env singlePhase(int32_t major, double wfKV) {
    Env e = fw(major);
    e.singlePhase = true;
    e.wfKV = wfKV;
    return e;
}
// Firmware stays at 6; the table applies FDD compensation to Dose, DoseRate, DoseRatePeak and
// DosePerPulse but not to an unknown type.
Env fdd(int32_t measured, int32_t calculated) {
    Env e;
    e.fdd = true;
    e.measured = measured;
    e.calculated = calculated;
    return e;
}

// One row of the table: the element is built from type, unit and content, and the last six fields
// are the expected results of the six text calls on it.
struct Case {
    const char* label;
    Env env;
    const char* type; // the Type attribute
    const char* unit; // the Unit attribute
    const char* content;
    // Screen text, scaled with a prefix for some types: 0.5 Gy of Dose shows 500.0 with the unit
    // text mGy, and 0.0005 Gy shows 500.0 with the micro sign before Gy.
    std::string valueStr;
    std::string unitStr;
    // Spreadsheet text; Dose stays in milli units here, so 0.0005 Gy is 0.5 in mGy, and a number
    // too large for the cell, such as 1e306 Gy, gives '-'.
    std::string valueStrXl;
    std::string unitStrXl;
    // Spreadsheet number pattern; empty when the unit is not one the type formats, such as Dose in
    // mGy or Illuminance in fc.
    std::string numberFormatXl;
    // Expected ValueSource: 1 when a kV or distance correction is reported; DoseRatePeak is
    // compensated but stays at 0, and FDD with a calculated distance of 0 shows 0 yet still gives
    // 1.
    int32_t source;
};

// The micro sign as a single byte, the form in which the unit texts are compared.
const std::string micro = "\xB5";

// clang-format off
const Case cases[] = {
    // kV: its own factor, on the screen and in the cell; the flag looks at the generator too.
    {"kV plain", fw(5), "kV", "kV", "80", "80.00", "kV", "80", "kV", "0.00", 0},
    {"kV AMX4P below firmware 5", amx4p(4, 1), "kV", "kV", "80", "85.20", "kV", "85.2", "kV", "0.00", 1},
    {"kV AMX4P record's own generator: factor without flag", amx4p(4, 0), "kV", "kV", "80", "85.20", "kV", "85.2", "kV", "0.00", 0},
    {"kV AMX4P unread firmware counts as old", amx4p(-1, 1), "kV", "kV", "80", "85.20", "kV", "85.2", "kV", "0.00", 1},
    {"kV AMX4P ignored from firmware 5", amx4p(5, 1), "kV", "kV", "80", "80.00", "kV", "80", "kV", "0.00", 0},
    {"kV single phase 62.5", singlePhase(5, 62.5), "kV", "kV", "80", "81.00", "kV", "81", "kV", "0.00", 1},
    {"kV single phase 64.9", singlePhase(5, 64.9), "kV", "kV", "80", "81.96", "kV", "81.96", "kV", "0.00", 1},
    {"kV single phase step at 65", singlePhase(5, 65), "kV", "kV", "80", "78.00", "kV", "78", "kV", "0.00", 1},
    {"kV single phase 70", singlePhase(6, 70), "kV", "kV", "80", "78.67", "kV", "78.6666666666667", "kV", "0.00", 1},
    {"kV single phase 60 unchanged", singlePhase(5, 60), "kV", "kV", "80", "80.00", "kV", "80", "kV", "0.00", 0},
    {"kV single phase 80 unchanged", singlePhase(5, 80), "kV", "kV", "80", "80.00", "kV", "80", "kV", "0.00", 0},
    {"kV single phase ignored below firmware 5", singlePhase(4, 62.5), "kV", "kV", "80", "80.00", "kV", "80", "kV", "0.00", 0},
    {"kV below 100 and above", fw(5), "kV", "kV", "120.04", "120.0", "kV", "120.04", "kV", "0.00", 0},
    {"kV unit as received", fw(5), "kV", "kVp", "80", "80.00", "kVp", "80", "kVp", "0.00", 0},

    // Dose: scaled with its unit on the screen, milli units in the cell.
    {"dose 0.5 Gy", Env{}, "Dose", "Gy", "0.5", "500.0", "mGy", "500", "mGy", "0.000", 0},
    {"dose micro", Env{}, "Dose", "Gy", "0.0005", "500.0", micro + "Gy", "0.5", "mGy", "0.000", 0},
    {"dose zero is not scaled", Env{}, "Dose", "Gy", "0", "0", "Gy", "0", "mGy", "0.000", 0},
    {"dose negative runs to nano", Env{}, "Dose", "Gy", "-0.5", "-500000000", "nGy", "-500", "mGy", "0.000", 0},
    {"dose kilo", Env{}, "Dose", "R", "1234", "1.234", "kR", "1234000", "mR", "0.000", 0},
    {"dose giga is the top", Env{}, "Dose", "Gy", "5e12", "5000", "GGy", "5E+15", "mGy", "0.000", 0},
    {"dose length product screen only scaled", Env{}, "Dose", "Gycm", "2.5", "2.500", "Gycm", "2.5", "Gycm", "", 0},
    {"dose length product R", Env{}, "Dose", "Rcm", "0.0125", "12.50", "mRcm", "0.0125", "Rcm", "", 0},
    {"dose other unit as received", Env{}, "Dose", "mGy", "2", "2", "mGy", "2", "mGy", "", 0},
    {"dose FDD 1000/800", fdd(1000, 800), "Dose", "Gy", "0.5", "781.3", "mGy", "781.25", "mGy", "0.000", 1},
    {"dose FDD other unit", fdd(1000, 800), "Dose", "mGy", "2", "3.125", "mGy", "3.125", "mGy", "", 1},
    {"dose FDD squared in single precision", fdd(1000, 900), "Dose", "mGy", "1", "1.23456799983978", "mGy", "1.23456799983978", "mGy", "", 1},
    {"dose FDD calculated 0 gives 0, flag still 1", fdd(1000, 0), "Dose", "Gy", "0.5", "0", "Gy", "0", "mGy", "0.000", 1},
    {"dose FDD measured 0", fdd(0, 800), "Dose", "Gy", "0.5", "0", "Gy", "0", "mGy", "0.000", 1},
    {"dose FDD off", Env{}, "Dose", "mGy", "2", "2", "mGy", "2", "mGy", "", 0},
    {"dose cell overflow", Env{}, "Dose", "Gy", "1e306", "1E+297", "GGy", "-", "mGy", "0.000", 0},

    // Dose rates: the peak is compensated but never flagged.
    {"dose rate", Env{}, "DoseRate", "Gy/h", "0.002", "2.000", "mGy/h", "2", "mGy/h", "0.000", 0},
    {"dose rate R/m", Env{}, "DoseRate", "R/m", "0.25", "250.0", "mR/m", "250", "mR/m", "0.000", 0},
    {"dose rate other unit", Env{}, "DoseRate", "uGy/h", "12.5", "12.5", "uGy/h", "12.5", "uGy/h", "", 0},
    {"dose rate FDD", fdd(1000, 800), "DoseRate", "Gy/s", "0.002", "3.125", "mGy/s", "3.125", "mGy/s", "0.000", 1},
    {"dose rate peak FDD not flagged", fdd(1000, 800), "DoseRatePeak", "Gy/s", "0.002", "3.125", "mGy/s", "3.125", "mGy/s", "0.000", 0},
    {"dose rate peak R/h", Env{}, "DoseRatePeak", "R/h", "1500", "1.500", "kR/h", "1500000", "mR/h", "0.000", 0},

    // Dose per pulse: the screen names the unit per frame, the cell keeps the received one.
    {"per pulse Gy/pulse", Env{}, "DosePerPulse", "Gy/pulse", "0.0005", "500.0", micro + "Gy/f", "0.5", "mGy/pulse", "0.000", 0},
    {"per pulse Gy/f", Env{}, "DosePerPulse", "Gy/f", "0.0005", "500.0", micro + "Gy/f", "0.5", "mGy/f", "0.000", 0},
    {"per pulse R/pulse", Env{}, "DosePerPulse", "R/pulse", "0.002", "2.000", "mR/f", "2", "mR/pulse", "0.000", 0},
    {"per pulse R/f", Env{}, "DosePerPulse", "R/f", "0.002", "2.000", "mR/f", "2", "mR/f", "0.000", 0},
    {"per pulse other unit", Env{}, "DosePerPulse", "nGy/f", "7", "7", "nGy/f", "7", "nGy/f", "", 0},
    {"per pulse FDD", fdd(1000, 800), "DosePerPulse", "Gy/f", "0.002", "3.125", "mGy/f", "3.125", "mGy/f", "0.000", 1},

    // Half-value layer and temperature: fixed patterns, nothing below zero.
    {"HVL", Env{}, "HVL", "mmAl", "2.3456", "2.346", "mmAl", "2.3456", "mmAl", "0.000", 0},
    {"HVL grouped", Env{}, "HVL", "mmAl", "1234.5678", "1 234.568", "mmAl", "1234.5678", "mmAl", "0.000", 0},
    {"HVL negative shows zero", Env{}, "HVL", "mmAl", "-0.1", "0.000", "mmAl", "-0.1", "mmAl", "0.000", 0},
    {"temperature", Env{}, "Temperature", "\xB0" "C", "21.55", "21.6", "\xB0" "C", "21.55", "\xB0" "C", "0.0", 0},
    {"temperature negative shows zero", Env{}, "Temperature", "C", "-5", "0.0", "C", "-5", "C", "0.0", 0},

    // Mantissa only, unit as received.
    {"total filtration", Env{}, "TotalFiltration", "mmAl", "2.5", "2.500", "mmAl", "2.5", "mmAl", "", 0},
    {"frames per second", Env{}, "FramesPerSecond", "fps", "15", "15.00", "fps", "15", "fps", "", 0},
    {"frame rate", Env{}, "FrameRate", "f/s", "7.5", "7.500", "f/s", "7.5", "f/s", "", 0},
    {"pressure", Env{}, "Pressure", "kPa", "101.325", "101.3", "kPa", "101.325", "kPa", "0.00", 0},
    {"pressure large", Env{}, "Pressure", "Pa", "101325", "101325", "Pa", "101325", "Pa", "0.00", 0},
    {"mantissa below 0.001", Env{}, "TotalFiltration", "mmAl", "0.0004", "0.0004", "mmAl", "0.0004", "mmAl", "", 0},

    // Tube charge and current: received in milli units, shown in ampere with a prefix.
    {"mAs", Env{}, "mAs", "mAs", "12.5", "12.50", "mAs", "12.5", "mAs", "0.000", 0},
    {"mAs to As", Env{}, "mAs", "mAs", "2500", "2.500", "As", "2500", "mAs", "0.000", 0},
    {"mAs other unit", Env{}, "mAs", "As", "1.5", "1.5", "As", "1.5", "As", "", 0},
    {"mA", Env{}, "mA", "mA", "250", "250.0", "mA", "250", "mA", "0.000", 0},
    {"mA micro", Env{}, "mA", "mA", "0.5", "500.0", micro + "A", "0.5", "mA", "0.000", 0},
    {"mA other unit", Env{}, "mA", "A", "0.25", "0.25", "A", "0.25", "A", "", 0},
    {"mAs per pulse", Env{}, "mAsPerPulse", "mAs/pulse", "0.2", "200.0", micro + "As/pulse", "0.2", "mAs/pulse", "0.000", 0},
    {"mAs per pulse other unit", Env{}, "mAsPerPulse", "mAs/f", "0.2", "0.2", "mAs/f", "0.2", "mAs/f", "", 0},

    // Light: rounded halves to even, format only for the usual units.
    {"illuminance", Env{}, "Illuminance", "lux", "123.456", "123.5", "lux", "123.456", "lux", "0.000", 0},
    {"illuminance half to even", Env{}, "Illuminance", "lux", "2.125", "2.12", "lux", "2.125", "lux", "0.000", 0},
    {"illuminance other unit", Env{}, "Illuminance", "fc", "2.5", "2.5", "fc", "2.5", "fc", "", 0},
    {"luminance above 1000", Env{}, "Luminance", "cd/m2", "1500.5", "1500", "cd/m2", "1500.5", "cd/m2", "0.000", 0},
    {"luminance CRT", Env{}, "LuminanceCRT", "cd/m2", "3.14159", "3.14", "cd/m2", "3.14159", "cd/m2", "0.000", 0},
    {"luminance LCD other unit", Env{}, "LuminanceLCD", "nit", "3.14159", "3.14", "nit", "3.14159", "nit", "", 0},
    {"luminance Barco", Env{}, "LuminanceBarco5MPA", "cd/m2", "400", "400", "cd/m2", "400", "cd/m2", "0.000", 0},
    {"Gx", Env{}, "Gx", "cd/m2/lux", "0.0049", "0", "cd/m2/lux", "0.0049", "cd/m2/lux", "", 0},

    // Exposure time: scaled only in seconds.
    {"exposure time ms", Env{}, "ExposureTime", "s", "0.125", "125.0", "ms", "0.125", "s", "", 0},
    {"exposure time s", Env{}, "ExposureTime", "s", "2", "2.000", "s", "2", "s", "", 0},
    {"exposure time other unit", Env{}, "ExposureTime", "ms", "125", "125", "ms", "125", "ms", "", 0},

    // The rest: general number text.
    {"pulse", Env{}, "Pulse", "", "12", "12", "", "12", "", "", 0},
    {"unknown type keeps its texts", Env{}, "kv", "kV", "80", "80", "kV", "80", "kV", "", 0},
    {"unknown type is not corrected", fdd(1000, 800), "Unknown", "Gy", "0.5", "0.5", "Gy", "0.5", "Gy", "", 0},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

// Each row of cases runs as one instance of this test.
class ValueText : public ::testing::TestWithParam<Case> {
  protected:
    // The expected texts use '.' as decimal separator, so that setting is forced before each case,
    // whatever earlier tests left.
    void SetUp() override { vb::setDecimalSeparator('.'); }
};

TEST_P(ValueText, screenAndSpreadsheetTexts) {
    const Case& c = GetParam();
    // A new context for each case, so flags set for one row never carry into the next.
    ProgramContext context;
    context.gAMX4P = c.env.amx4p;
    context.gSinglePhaseCorrection = c.env.singlePhase;
    context.gFDDCompensation = c.env.fdd;
    context.gFDDMeasuredDistance = c.env.measured;
    context.gFDDCalculatedDistance = c.env.calculated;
    TestOwner owner;
    owner.firmwareMajor = c.env.firmwareMajor;
    owner.generator = c.env.generator;
    owner.kv = c.env.wfKV;
    // The owner points at this context, and the texts read it when they are made, so every setting
    // is in place before any text call.
    owner.context = &context;

    clsValue v;
    // No Format or Index attribute is given; the expected texts depend only on type, unit, content
    // and the environment.
    v.ParseTo(std::string("<Value Type=\"") + c.type + "\" Unit=\"" + c.unit + "\">" + c.content + "</Value>",
              owner);

    // The screen number and unit are checked together, because the prefix chosen for the number
    // appears in the unit: 1234 R of Dose gives 1.234 and kR.
    EXPECT_EQ(v.ValueStr(), c.valueStr);
    EXPECT_EQ(v.UnitStr(), c.unitStr);
    EXPECT_EQ(v.ValueStrXl(), c.valueStrXl);
    EXPECT_EQ(v.UnitStrXl(), c.unitStrXl);
    // An empty expected pattern means no number format for that unit, not a missing entry.
    EXPECT_EQ(v.NumberFormatStrXl(), c.numberFormatXl);
    EXPECT_EQ(v.ValueSource(), c.source);
}

// Turns a label into a test name by replacing each character that is not a letter or digit with
// '_', so "dose FDD 1000/800" becomes dose_FDD_1000_800; labels must stay distinct after this, as
// gtest rejects two instances with the same name.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p) {
        // The cast keeps isalnum defined for bytes above 127.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

// caseName names each instance, so a failure report shows the row's label instead of its position
// in the table.
INSTANTIATE_TEST_SUITE_P(Cases, ValueText, ::testing::ValuesIn(cases), caseName);

} // namespace
