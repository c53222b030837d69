// One decoded exposure: header, sensor and settings of its record, error state, measured values,
// waveform vectors and the calibration data the waveform calculations need.
//
// The record decoders (record.cpp, record_body.cpp, layout_*.cpp, calibration.cpp, vector.cpp)
// fill it; afterwards only the waveform calculations (kvInRange, S1Index..S3Index), the exposure
// log (Number, ExpDate, ExpTime, ExpComment) and the spreadsheet export (xl*) change it.
//
// Exposures are not copyable: values and vectors point back to their exposure.
#pragma once

#include "model/value.h"
#include "platform/numbers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class clsValues;
class clsVector;
class WaveMatrix;
struct ProgramContext;
struct ModernLayout;

// Sensor codes (ExpSensor).
namespace sensor {
constexpr int32_t RfHigh = 0; // also DENT high and RAD
constexpr int32_t RfLow = 1;  // also DENT low
constexpr int32_t Mammography = 2;
constexpr int32_t mAs = 3;
constexpr int32_t Light = 4;
constexpr int32_t CTDose = 5;
constexpr int32_t SurveyRF = 6;
constexpr int32_t SurveyMammography = 7;
constexpr int32_t SurveyNuclearMedicine = 8;
constexpr int32_t CT20 = 9;
constexpr int32_t Transparent = 10;
constexpr int32_t None = 11;
} // namespace sensor

// Error types (ErrorType).
namespace errortype {
constexpr int32_t None = 0;
constexpr int32_t KvpInvalid = 1;    // the instrument's own "kVp invalid"
constexpr int32_t NewerFormat = 2;   // format 2.x, x > 0: decoded anyway
constexpr int32_t TooNewFormat = 3;  // format 3 or later: not decoded
constexpr int32_t Instrument = 4;    // any other error the instrument reports
constexpr int32_t SampleCount = 5;   // a waveform does not match its declared size
constexpr int32_t DamagedRecord = 6; // frame, checksum or undecodable data: answered with NAK
} // namespace errortype

// ExpDate and ExpTime: empty, a date value (received) or the text of a log file (loaded).
using ExpStamp = std::variant<std::monostate, vb::Date, std::string>;

class clsExposure : public ValueOwner {
  public:
    clsExposure();
    ~clsExposure() override;
    clsExposure(const clsExposure&) = delete;
    clsExposure& operator=(const clsExposure&) = delete;

    // --- Public fields, in the program's long-standing order ---
    int32_t Number = 0; // position in the log when appended; 32-bit so a long log never overflows
    ExpStamp ExpDate;
    ExpStamp ExpTime;
    std::string ExpComment;
    int32_t ExpNumber = 0;
    int32_t ExpTavoSerial = 0;
    int32_t ExpEdSerial = 0;
    vb::Date ExpEdCalibrated = 0;
    int32_t ExpTavoFirmwareMajor = 0;
    int32_t ExpTavoFirmwareMinor = 0;
    int32_t ExpTavoFormatMajor = 0;
    int32_t ExpTavoFormatMinor = 0;
    int32_t ExpSensor = 0;
    int32_t ExpAnodeFilter = 0;
    int32_t ExpGenerator = 0; // 0 AMX4P generator, anything else another one
    int32_t ExpEdVariant = 0; // 2 DENT, 3 RAD, else plain R/F
    double ExpTrigDelay = 0;
    double ExpkVpDelay = 0;
    int32_t ExpTrigLevel = 0; // 0 low, 1 25 %, 2 50 %, 3 75 %, 4 none
    double ExpCalcDelay = 0;
    int32_t crcExp = 0;
    int32_t crcCalc = 0;
    int32_t crcCalcSkipCR = 0;
    double wfKV = 0;
    double pK_mas = 0;
    bool kvInRange = false;
    bool xlExist = false;
    int32_t xlRowStart = 0;
    int32_t xlRowEnd = 0;
    int32_t xlColStart = 0;
    int32_t xlColEnd = 0;
    bool LoadedFromFile = false;
    int32_t ValueIndexSelect = 0;

    // --- Calibration data ---
    // Filled by the decoders, read by the waveform calculations (which live in their own files);
    // nothing else writes them. Indexes are the record's: GainRatios 0..7, S/C/K/kVLimits 0..3,
    // mmCoef 1..3 (element 0 unused), KRows[coefficient 0..3][row 0..2].
    std::array<double, 8> GainRatios{};
    std::array<double, 8> GainRatios_mAs{};
    std::vector<double> Factors; // empty until a decoder gives it bounds (by sensor)
    std::array<double, 4> S{};
    std::array<double, 4> C{};
    std::array<double, 4> K{};
    std::array<double, 4> mmCoef{};
    std::array<std::array<float, 3>, 4> KRows{};
    std::array<double, 4> kVLimits{};
    double KRow = 0;
    double kV = 0;
    // Positions (from 1) in the vector list of the last vector of channel 0, 1 and 2; 0 for none.
    int32_t S1Index = 0;
    int32_t S2Index = 0;
    int32_t S3Index = 0;

    // --- Accessors ---
    double S0() const { return S[0]; }
    double S1() const { return S[1]; }
    double s2() const { return S[2]; }
    double S3() const { return S[3]; }
    // Firmware 1.23 or later, each version part tested by itself.
    bool IsV123() const;
    // The three factor pairs share one array; the name only says whose factors a caller means.
    // Any index outside the array's bounds throws std::out_of_range.
    double masFactors(int32_t Index) const { return factorAt(Index); }
    void masFactors(int32_t Index, double val) { factorAt(Index) = val; }
    double mmFactors(int32_t Index) const { return factorAt(Index); }
    void mmFactors(int32_t Index, double val) { factorAt(Index) = val; }
    double rfFactors(int32_t Index) const { return factorAt(Index); }
    void rfFactors(int32_t Index, double val) { factorAt(Index) = val; }
    double mmS(int32_t Index) const; // 0 outside 0..3
    double ExpGainRatio(int32_t Index) const;
    double ExpGainRatio_mAs(int32_t Index) const;

    // --- Error state: four independent fields ---
    bool error() const { return mError; }
    const std::string& ErrorString() const { return mErrorString; }
    const std::string& ErrorComment() const { return mErrorComment; }
    int32_t ErrorType() const { return mErrorType; }
    void SetError(int32_t err) { mErrorType = err; }
    void error(bool e) { mError = e; }
    void ErrorString(std::string str) { mErrorString = std::move(str); }
    void ErrorComment(std::string str) { mErrorComment = std::move(str); }
    void ErrorType(int32_t e) { mErrorType = e; }

    // A copy of the kept record bytes.
    std::string ExposureData() const { return mExposureData; }
    // Replaces the kept bytes: the log keeps an element read from its file exactly as it stood.
    void ExposureData(std::string text) { mExposureData = std::move(text); }
    // The measured values: the same list on every call, created empty on first use.
    clsValues& Values() const;
    // Vector n (from 1); throws std::out_of_range outside 1..VectorCount.
    clsVector& Vector(int32_t n) const;
    int16_t VectorCount() const { return static_cast<int16_t>(mVectorList.size()); }
    // The settings text; Delimiter goes before every item after the sensor.
    std::string SettingsStr(bool dbg, std::string_view Delimiter) const;
    bool S1S2() const;
    bool S2S3() const;
    // Waveform curves into the caller's matrix; the calculations live in model/waveform_*.
    void CalculateVectors(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1);
    void CalculateVectorsAbs(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1, int32_t Filter = 0);
    void CalculateVectorsAbs450(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1, int32_t Filter = 0);
    void CalculateVectorsAbs600(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1, int32_t Filter = 0);
    void CalculateVectorsAbs520MaMo(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1,
                                    int32_t Filter = 0);
    void CalculateVectorsGainS(WaveMatrix& vecs, int32_t offset = 0, int32_t Align = 1);
    // Appends a decoded vector; the same channel may come more than once (the last one counts).
    // Beyond 32767 vectors (what VectorCount can count) it throws vb::Overflow.
    void AddVector(std::shared_ptr<clsVector> vec);

    // The settings of the program this exposure was decoded for (set by Parse; the measured
    // values read them when they make their texts). Must outlive the exposure.
    const ProgramContext* context = nullptr;
    int32_t ValueOwnerFirmwareMajor() const override { return ExpTavoFirmwareMajor; }
    int32_t ValueOwnerGenerator() const override { return ExpGenerator; }
    double ValueOwnerWfKV() const override { return wfKV; }
    const ProgramContext* ValueOwnerContext() const override { return context; }

    // --- Decoding ---
    // Decodes one record (bytes, one character per byte) into this new exposure. Never throws
    // for damaged record data: a conversion, index or overflow fault inside a layout leaves the
    // exposure in error state 6 (damaged data, answered with NAK) with the whole record kept.
    void Parse(const std::string& b, const ProgramContext& ctx, bool FromFile = false, bool CheckCRC = true,
               int32_t ValueIndex = 0);
    // The four record layouts; only Parse calls them. They may throw on damaged data.
    void Parse_OLD(const std::string& b, bool FromFile = false);
    void Parse_v123(const std::string& b, bool FromFile = false, bool CheckCRC = true);
    void Parse_v450(const std::string& b, const ProgramContext& ctx, bool FromFile = false,
                    bool CheckCRC = true);
    void Parse_v600(const std::string& b, const ProgramContext& ctx, bool FromFile = false,
                    bool CheckCRC = true);

  private:
    double factorAt(int32_t Index) const;
    double& factorAt(int32_t Index);

    // Steps the layouts v123, v450 and v600 share. checksumStep returns true when the record is
    // rejected and the layout must stop (the kept text and the error state are then set);
    // force runs it whatever the firmware version.
    bool checksumStep(const std::string& b, bool CheckCRC, bool force = false);
    // Parse without the last check of the kept text.
    void parseRecord(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC,
                     int32_t ValueIndex);
    void keepText(std::string text);
    // The body of the v450 and v600 layouts.
    void parseModern(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC,
                     const ModernLayout& layout);

    bool mError = false;
    std::string mErrorString;
    std::string mErrorComment;
    int32_t mErrorType = 0;
    std::string mExposureData;
    mutable std::unique_ptr<clsValues> mValues;
    std::vector<std::shared_ptr<clsVector>> mVectorList;
};
