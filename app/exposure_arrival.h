// Taking in one received exposure record: recovery store, the raw-record file, decoding into the
// log, calibration warning, the answer to the instrument, sound and automatic spreadsheet export.
#pragma once

#include "app/log_source.h"
#include "platform/numbers.h"

#include <cstdint>
#include <functional>
#include <string>

struct ProgramContext;
class clsTempFile;
class SettingsFile;
namespace platform {
class SoundPlayer;
}

// The line back to the instrument: one answer byte per record.
class ExposureAnswer {
  public:
    virtual ~ExposureAnswer() = default;
    virtual void OutputByte(uint8_t value) = 0;
};

// Windows and exports built elsewhere that an arriving exposure triggers; each does nothing here.
class ArrivalHooks {
  public:
    virtual ~ArrivalHooks() = default;
    // Shows the calibration warning for this detector without waiting for it to close.
    virtual void ShowCalibrationWarning(int32_t /*EdSerial*/, vb::Date /*EdCalibrated*/) {}
    // The automatic waveform export of exposure n (1-based), run once the receive poll's tick is over.
    virtual void ExportChartToSheet(int32_t /*n*/) {}
};

class clsData;

// After a record went into the log: when it repeats the damaged exposure before it (same checksum,
// the instrument sent it again after a NAK), that damaged first copy goes. Recovery replays the
// store's records through the same rule, so it gives back the log as it was.
void dropDamagedFirstCopy(clsData& data);

constexpr uint8_t kAnswerAck = 0x06;
constexpr uint8_t kAnswerNak = 0x15;

// The settings-file section where the user silences the calibration warning per detector.
constexpr const char* kSkipCalibrationWarning = "SkipCalibrationWarning";
// Its key for one detector: "ED_" and the serial number.
std::string calibrationSilenceKey(int32_t EdSerial);
// True when the calibration lies more than 365 whole days before today and the user has not
// silenced the warning for exactly this calibration date (silencedFor: "yyyy-mm-dd" or empty).
// A date that cannot be written as "yyyy-mm-dd" (unreadable in the record) is never due.
bool calibrationWarningDue(vb::Date calibrated, vb::Date today, const std::string& silencedFor);

class ExposureArrival {
  public:
    // store: the recovery store ("exposures.tmp"); incomingFile: the path of "incomingexposure.tmp".
    ExposureArrival(ProgramContext& ctx, LogSource log, clsTempFile& store, std::string incomingFile);

    // Optional services; each may stay null (no answer sent, no sound, no silencing entries, no hooks).
    void setAnswer(ExposureAnswer* answer) { answer_ = answer; }
    void setSound(platform::SoundPlayer* sound) { sound_ = sound; }
    void setSettings(const SettingsFile* settings) { settings_ = settings; }
    void setHooks(ArrivalHooks* hooks) { hooks_ = hooks; }

    // Handles one collected record (its bytes). True: answered with ACK, or a light record that
    // gets no answer. False: answered with NAK, so the collector waits for the repeated record.
    bool ProcessIncomingExposure(const std::string& record);

    void PlaySoundOk();
    void PlaySoundError();

    // The steps that a record taken in by other means (Help > Test Exposure) shares with a received
    // one. secureInStore appends the record, with the time it was received (see storedTime), to
    // the recovery store and writes the store; false when it could not be written (the user is
    // told, see StoreFailed).
    bool secureInStore(const std::string& record, vb::Date received);
    // Appends the comment of the exposure received at that time whose kept text has that key (see
    // storedRecordKey) to the recovery store, so that recovery gives it back with the record; false
    // when the store could not be written.
    bool secureComment(const std::string& comment, vb::Date received, uint64_t record);
    // The sound of the newest exposure (when sounds are on) and its automatic spreadsheet export.
    void announceNewest();

    // Writes what the store still holds because it could not be written (a full disk meanwhile
    // freed): true when nothing is left unwritten. Called every few seconds while that lasts.
    bool retryStore();
    // Whether records or notes wait in memory for the store to take them.
    bool storeBehind() const;

    // Told, with a message for the user, when the recovery file cannot be written; once, until it
    // could be written again. Called inside the receive poll: it must not wait for the user.
    std::function<void(const std::string& message)> StoreFailed;
    // The message: names the file and the reason (a refused link's text names the link and where
    // it points), and asks to save the log.
    static std::string storeFailedText(const std::string& file, const std::string& reason);

  private:
    // Writes what the store holds in memory to its file; tells the user once when it cannot.
    bool saveStore();
    void writeIncomingFile(const std::string& record) const;
    void calibrationWarning();
    void exportToSpreadsheet();

    ProgramContext& ctx_;
    LogSource log_;
    clsTempFile& store_;
    std::string incomingFile_;
    ExposureAnswer* answer_ = nullptr;
    platform::SoundPlayer* sound_ = nullptr;
    const SettingsFile* settings_ = nullptr;
    ArrivalHooks* hooks_ = nullptr;
    bool storeFailing_ = false;
};
