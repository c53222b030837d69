// The exposure log: the exposures received or read from a log file, oldest first, with the
// selected index, the changed mark, the file name, and undo and redo (in the log itself, in the
// spreadsheet rows the exposures were written to, or both). The file members live in
// log_xml.cpp and log_csv.cpp.
#pragma once

#include "model/file_identity.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class clsExposure;
struct ProgramContext;

class clsData {
  public:
    using ExpRef = std::shared_ptr<clsExposure>;

    // The context gives the settings, the prompts and the spreadsheet hooks; it must outlive the log.
    explicit clsData(ProgramContext& context);
    ~clsData();
    clsData(const clsData&) = delete;
    clsData& operator=(const clsData&) = delete;

    // The exposures, oldest first. Stored 0-based; Exposure(n) counts from 1.
    std::vector<ExpRef> data;
    bool UndoRedoExcel = false;
    bool UndoRedoMirelon = false;
    // Told how far the count of a large log file has come (bytes of the file, and its size), so
    // that a long count can show its progress; may be empty.
    std::function<void(int64_t done, int64_t total)> CountProgress;
    // Told when a save has written its log file in full, just before the file takes the place of
    // the old one: its name and the identity of the file written. May be empty.
    std::function<void(const std::string& path, const FileIdentity& written)> BeforeReplace;

    int32_t ExpSelected() const { return selected_; }
    void ExpSelected(int32_t n) { selected_ = n; }
    int32_t ExpCount() const { return static_cast<int32_t>(data.size()); }
    // False for an empty log, whatever the mark says.
    bool DataChanged() const { return !data.empty() && changed_; }
    void DataChanged(bool changed) { changed_ = changed; }
    const std::string& FileName() const { return fileName_; }
    // Another name forgets what the log knew of its file (see FileChangedOnDisk).
    void FileName(const std::string& Name) {
        if (Name != fileName_) fileIdentity_.reset();
        fileName_ = Name;
    }
    // True when the file FileName is no longer the one this log last read or wrote: another
    // program changed or replaced it since. False for a file that is gone (writing it loses
    // nothing) and for a log that has neither read nor written its file.
    bool FileChangedOnDisk() const;
    // n outside 1..ExpCount: std::out_of_range.
    ExpRef Exposure(int32_t n) const;
    // The position (1-based) of exposure e in the log; 0 when the log does not hold it.
    int32_t PositionOf(const ExpRef& e) const;
    // Moves whenever an exposure joins or leaves the log, so a caller can tell that the log
    // changed while it was waiting (for the user, say).
    uint64_t Revision() const { return revision_; }

    // The comment of exposure n. The readings of one light record share their comment (the file
    // keeps one per record), so it is set on every reading of the group and marks the log changed.
    void SetComment(int32_t n, const std::string& text);

    void RemoveExposure(int32_t exp);
    // Drops the exposure before the newest (a damaged copy that the instrument sent again).
    void SkipRetransmittedExp();
    void ClearUndo() { UndoStart_ = 0; }
    void ClearRedo();
    void ClearUndoRedo();
    bool CanRedo() const;
    bool CanUndo() const;
    void UndoExp();
    void RedoExp();
    // The exposure UndoExp would take back now, and the one RedoExp would bring back; none when
    // there is none. A command pressed now carries it, and acts in its turn only on that one.
    ExpRef UndoTarget() const;
    ExpRef RedoTarget() const;
    // Decodes one received record into one exposure (or one per reading of a light record) and
    // appends it. A decoding failure never escapes: the exposure is kept in error state 6. The
    // exposures are stamped with the time the record was received, now when it is not given.
    void ParseData(const std::string& b, bool CheckCRC = true, bool CanUndo = false,
                   std::optional<vb::Date> received = std::nullopt);

    // Files. The savers write a temporary file beside the target and rename it over the target,
    // so the old file survives any failure; they return true on success, clear the changed mark
    // only then, and tell the user what went wrong otherwise.
    bool SaveDataToFile();
    std::string AsCSV() const;
    bool SaveDataToFileCSV();
    // Writes the CSV export to path and leaves the log as it is: its file name and changed flag
    // belong to the log file, which a CSV file cannot stand for (no raw records, no waveforms).
    bool ExportCSV(const std::string& path) const;
    bool SaveDataToFileXML();
    // Reads and checks the file FileName: the number of exposure elements in it, or -1.
    int32_t LoadDataFromFile();
    // Reads the next exposure element: the number of elements left, or -1.
    int32_t LoadExpFromFile(bool CheckCRC = true);
    // True once the file of the last LoadDataFromFile was read to its end without damage, gave
    // every exposure its ExposureCount states and hid no element (a start tag followed by other
    // white space than a blank); false while reading, and after a refused or partly read file.
    bool LoadedWhole() const { return loadedWhole_; }

    // The undo start (1-based, 0 = nothing to undo) and the redo list, most recent last.
    int32_t UndoStart() const { return UndoStart_; }
    const std::vector<ExpRef>& Redo() const { return Redo_; }

  private:
    bool undoActive() const;
    bool excelLive() const;
    int32_t redoCount() const { return static_cast<int32_t>(Redo_.size()); }
    // The position of the exposure UndoExp takes back (while CanUndo).
    int32_t undoIndex() const { return UndoRedoMirelon ? ExpCount() : ExpCount() - redoCount(); }
    void message(const std::string& text, platform::MsgIcon icon) const;
    // Decodes into e; false when decoding failed and e was marked as damaged data instead.
    bool decodeInto(clsExposure& e, const std::string& b, bool FromFile, bool CheckCRC,
                    int32_t ValueIndex) const;
    // The light record that exposure index (1-based) came from: its first and last reading in the
    // log. An exposure of any other record is a group of its own.
    std::pair<int32_t, int32_t> lightGroup(int32_t index) const;
    // Whether exposure b (1-based) is a later reading of the light record exposure a came from.
    bool sameLightRecord(int32_t a, int32_t b) const;
    bool writtenInLog(int32_t index) const;
    std::string readingsWritten(int32_t first) const;
    void writeXml(class SafeFileWriter& out) const;
    void saveFailed(const std::exception& ex) const;
    void saveFailed(const std::string& path, const std::exception& ex) const;
    void countElements();
    bool readAll() const;
    // The FDDCompensation element of an opened log: on only with two distances above 0.
    void readDistanceCompensation(const std::string& text);

    ProgramContext& ctx_;
    bool changed_ = false;
    std::string fileName_;
    // The file as this log last read or wrote it.
    std::optional<FileIdentity> fileIdentity_;
    std::string FileText;
    int32_t ElementStart = 0;
    int32_t ElementEnd = 0;
    int32_t ElementsLeft = 0;
    bool loadedWhole_ = false;
    // The elements of the open file, start and one past the end tag, up to the first damaged one.
    std::vector<std::pair<size_t, size_t>> spans_;
    size_t nextSpan_ = 0;
    size_t damagedAt_ = std::string::npos;
    // Start tags the reader does not see, and the exposure count the file states (-1: none).
    bool hidden_ = false;
    int32_t expectedCount_ = -1;
    uint64_t revision_ = 0;
    int32_t UndoStart_ = 0;
    std::vector<ExpRef> Redo_;
    int32_t selected_ = 0;
};
