#include "app/exposure_arrival.h"

#include "app/settings_file.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/open_file.h"
#include "platform/sound.h"

#include <cmath>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

std::string calibrationSilenceKey(int32_t EdSerial) {
    return "ED_" + vb::IntText(EdSerial);
}

bool calibrationWarningDue(vb::Date calibrated, vb::Date today, const std::string& silencedFor) {
    const double days = std::floor(today) - std::floor(calibrated);
    if (!(days > 365)) return false;
    try {
        return silencedFor != vb::FormatDate(calibrated, "yyyy-mm-dd");
    } catch (const vb::Error&) {
        return false; // a date that cannot be written as one cannot be shown or silenced either
    }
}

void dropDamagedFirstCopy(clsData& data) {
    const int32_t n = data.ExpCount();
    if (n < 2 || data.Exposure(n)->ExpSensor == sensor::Light) return;
    if (data.Exposure(n - 1)->ErrorType() == errortype::DamagedRecord &&
        data.Exposure(n - 1)->crcExp == data.Exposure(n)->crcExp)
        data.SkipRetransmittedExp();
}

ExposureArrival::ExposureArrival(ProgramContext& ctx, LogSource log, clsTempFile& store,
                                 std::string incomingFile)
    : ctx_(ctx), log_(std::move(log)), store_(store), incomingFile_(std::move(incomingFile)) {}

bool ExposureArrival::ProcessIncomingExposure(const std::string& record) {
    bool result = true;
    clsData& data = log_();

    // The record goes to the recovery file before anything else, so that a crash after the
    // instrument got its ACK (and dropped the record) cannot lose it; with the time its exposures
    // get, which recovery gives back.
    const vb::Date received = storedTime(vb::Now());
    secureInStore(record, received);
    store_.SetLastFilePath(data.FileName());
    writeIncomingFile(record);

    data.ParseData(record, true, true, received);
    auto newest = [&data] { return data.Exposure(data.ExpCount()); };

    calibrationWarning();

    if (newest()->ExpSensor != sensor::Light) {
        dropDamagedFirstCopy(data);
        if (newest()->ErrorType() == errortype::DamagedRecord) {
            if (answer_) answer_->OutputByte(kAnswerNak);
            result = false;
        } else {
            if (answer_) answer_->OutputByte(kAnswerAck);
        }
    }

    announceNewest();
    return result;
}

bool ExposureArrival::secureInStore(const std::string& record, vb::Date received) {
    // Without a data folder there is no store: nothing is held for one either.
    if (store_.file().empty()) return false;
    store_.PutStr(storedRecordEntry(record, received));
    return saveStore();
}

bool ExposureArrival::secureComment(const std::string& comment, vb::Date received, uint64_t record) {
    if (store_.file().empty()) return false;
    store_.PutStr(storedCommentEntry(comment, received, record));
    return saveStore();
}

bool ExposureArrival::saveStore() {
    try {
        store_.Save();
        storeFailing_ = false;
        return true;
    } catch (const std::system_error& e) {
        // The store keeps the text and appends it with the next record; the log holds it
        // meanwhile, but a crash would lose it: the user must know now.
        if (!storeFailing_ && StoreFailed)
            StoreFailed(storeFailedText(store_.file(), platform::failureReason(e)));
        storeFailing_ = true;
        return false;
    }
}

bool ExposureArrival::storeBehind() const {
    return store_.Size() > 0;
}

bool ExposureArrival::retryStore() {
    return !storeBehind() || saveStore();
}

void ExposureArrival::announceNewest() {
    clsData& data = log_();
    if (ctx_.PlaySound) {
        if (data.Exposure(data.ExpCount())->error())
            PlaySoundError();
        else
            PlaySoundOk();
    }
    exportToSpreadsheet();
}

std::string ExposureArrival::storeFailedText(const std::string& file, const std::string& reason) {
    const bool sentence = !reason.empty() && reason.back() == '.';
    return "The recovery file " + file + " cannot be written: " + reason + (sentence ? "" : ".") +
           "\r\n\r\nThe exposures received are in the log, but an unexpected end of Mirelon would lose "
           "them. Please save the log now (File > Save).";
}

void ExposureArrival::writeIncomingFile(const std::string& record) const {
    // Only a convenience copy of the latest record: a failure must not stop the record's intake.
    if (incomingFile_.empty()) return;
    try {
        const int fd = platform::openFile(incomingFile_, O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) return;
        platform::writeAll(fd, record);
        ::close(fd);
    } catch (const std::system_error&) {
        // A link there that is not followed, or no file of the user's: no copy this time.
    }
}

void ExposureArrival::calibrationWarning() {
    clsData& data = log_();
    if (data.ExpCount() <= 0) return;
    const auto e = data.Exposure(data.ExpCount());
    std::string silenced;
    if (settings_)
        silenced =
            settings_->ReadIniValue(kSkipCalibrationWarning, calibrationSilenceKey(e->ExpEdSerial), "");
    if (!calibrationWarningDue(e->ExpEdCalibrated, vb::Now(), silenced)) return;
    if (!hooks_) return;
    try {
        hooks_->ShowCalibrationWarning(e->ExpEdSerial, e->ExpEdCalibrated);
    } catch (const std::exception&) {
        // A warning that cannot be shown must not cost the record its answer.
    }
}

void ExposureArrival::exportToSpreadsheet() {
    if (!ctx_.excel || !ctx_.excel->ExcelConnected()) return;
    const int32_t n = log_().ExpCount();
    // The instrument has its answer already; the exports run once the receive poll's tick is
    // over, and a failing one must not break off the poll.
    try {
        ctx_.excel->QueueDataToExcel(n);
        if (ctx_.AutoChartToExcel && hooks_) hooks_->ExportChartToSheet(n);
    } catch (const std::exception&) {
    }
}

void ExposureArrival::PlaySoundOk() {
    if (sound_) sound_->play("SOUND_OK");
}

void ExposureArrival::PlaySoundError() {
    if (sound_) sound_->play("SOUND_ERROR");
}
