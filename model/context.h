// Program-wide state and services the exposure model reads. The program owns one instance;
// tests make their own. Member names are the program's long-standing names.
#pragma once

#include <cstdint>

namespace platform {
class Prompt;
class RegistryStore;
} // namespace platform

// What the exposure log needs of the spreadsheet export.
class ExcelHooks {
  public:
    virtual ~ExcelHooks() = default;
    // True while exposures are sent to the spreadsheet automatically.
    virtual bool ExcelConnected() const = 0;
    // Writes (or, with UnDo, clears) the rows of exposure n (1-based) of the log.
    virtual void DataToExcel(int32_t n, bool AskFirst = false, bool UnDo = false) = 0;
    // The automatic export of an arriving exposure n: written once the work in progress (the
    // receive poll's tick that answered it) is over, after the exports asked for before it.
    virtual void QueueDataToExcel(int32_t n) { DataToExcel(n); }
};

// Until the spreadsheet export is built: never connected, writes nothing.
class NoExcel : public ExcelHooks {
  public:
    bool ExcelConnected() const override { return false; }
    void DataToExcel(int32_t, bool, bool) override {}
};

struct ProgramContext {
    // Settings read from the settings file at start-up.
    int32_t COM = 1;
    int32_t StartCol = 1;
    int32_t StartRow = 1;
    bool IncludeSerial = false;
    bool IncludeExposureNr = false;
    bool IncludeExposureDate = false;
    bool IncludeExposureSettings = false;
    bool PlaySound = true;
    bool DisplayReferenceKv = false;
    bool AutoChartToExcel = false;
    bool UndoRedoInMirelon = true;
    bool UndoRedoInExcel = true;
    bool SkinStyle = false;
    // The [Show] section: chart pane shown; the large-value view (always on after reading).
    bool ShowChart = true;
    bool ShowLargeValues = true;

    // Program-wide switches of the value texts.
    bool gAMX4P = false;
    bool gSinglePhaseCorrection = false;
    bool gFDDCompensation = false;
    int32_t gFDDMeasuredDistance = 0;
    int32_t gFDDCalculatedDistance = 0;

    // The program's own version (major, minor, revision), written into the XML exposure log.
    int32_t AppMajor = MIRELON_VERSION_MAJOR;
    int32_t AppMinor = MIRELON_VERSION_MINOR;
    int32_t AppRevision = MIRELON_VERSION_PATCH;

    // frmMain.CalculateWaveForms: always true.
    bool CalculateWaveForms() const { return true; }

    // Services; null where a caller does not need them.
    platform::Prompt* prompt = nullptr;
    platform::RegistryStore* registry = nullptr;
    ExcelHooks* excel = nullptr;
};
