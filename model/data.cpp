/*
 * Keeps the exposure log in data, oldest first, and the undo and redo state over it. ParseData
 * appends one exposure per decoded reading and opens an undo range at UndoStart_; UndoExp moves
 * the newest undoable exposure onto Redo_ and RedoExp brings it back, acting on the log when
 * UndoRedoMirelon is set and on the spreadsheet rows through ctx_.excel when UndoRedoExcel is set
 * and the export is connected. Each change to the list moves revision_.
 */
#include "model/data.h"

#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "platform/numbers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

clsData::clsData(ProgramContext& context) : ctx_(context) {}
clsData::~clsData() = default;

clsData::ExpRef clsData::Exposure(int32_t n) const {
    if (n < 1 || n > ExpCount())
        throw std::out_of_range("exposure index " + std::to_string(n) + " outside 1.." +
                                std::to_string(ExpCount()));
    return data[static_cast<size_t>(n - 1)];
}

bool clsData::FileChangedOnDisk() const {
    // Without a recorded identity nothing is known of the file, so no change is reported; a file
    // that can no longer be identified also gives false.
    if (!fileIdentity_) return false;
    const std::optional<FileIdentity> now = fileIdentityOf(fileName_);
    return now && *now != *fileIdentity_;
}

void clsData::RemoveExposure(int32_t exp) {
    if (exp < 1 || exp > ExpCount()) return;
    // Removing shifts the positions undo and redo rely on, so both are cleared.
    data.erase(data.begin() + (exp - 1));
    ++revision_;
    changed_ = true;
    ClearUndoRedo();
}

void clsData::SkipRetransmittedExp() {
    if (ExpCount() > 1) {
        // end() - 2 is the second newest; with one exposure or none nothing happens.
        data.erase(data.end() - 2);
        ++revision_;
    }
}

void clsData::ClearRedo() {
    while (!Redo_.empty())
        Redo_.pop_back();
}

void clsData::ClearUndoRedo() {
    ClearUndo();
    ClearRedo();
}

bool clsData::excelLive() const {
    return ctx_.excel && ctx_.excel->ExcelConnected();
}

bool clsData::undoActive() const {
    return (UndoRedoExcel && excelLive()) || UndoRedoMirelon;
}

bool clsData::CanUndo() const {
    if (!undoActive() || UndoStart_ <= 0) return false;
    // With the log itself undone, the range runs from UndoStart_ to the newest; with the
    // spreadsheet only, exposures already in Redo_ still sit in the log and are skipped. E.g.
    // spreadsheet only, 5 exposures, 1 in Redo_, UndoStart_ 3: 3 <= 4, so undo acts on exposure 4.
    return UndoRedoMirelon ? UndoStart_ <= ExpCount() : UndoStart_ <= ExpCount() - redoCount();
}

bool clsData::CanRedo() const {
    return undoActive() && !Redo_.empty();
}

int32_t clsData::PositionOf(const ExpRef& e) const {
    if (!e) return 0;
    // From the newest: what a command aims at is mostly near the end.
    for (int32_t n = ExpCount(); n >= 1; --n)
        if (data[static_cast<size_t>(n - 1)] == e) return n;
    return 0;
}

clsData::ExpRef clsData::UndoTarget() const {
    if (!CanUndo()) return nullptr;
    return data[static_cast<size_t>(undoIndex() - 1)];
}

clsData::ExpRef clsData::RedoTarget() const {
    return CanRedo() ? Redo_.back() : nullptr;
}

void clsData::UndoExp() {
    if (!CanUndo()) return;
    const int32_t i = undoIndex();
    // Pushed before the spreadsheet call so a failure can take it back; the log entry is dropped
    // only after the spreadsheet succeeded.
    Redo_.push_back(data[static_cast<size_t>(i - 1)]);
    if (UndoRedoExcel && excelLive()) {
        try {
            ctx_.excel->DataToExcel(i, false, true);
        } catch (...) {
            // The spreadsheet refused: the exposure must not end up both in the log and in Redo.
            Redo_.pop_back();
            throw;
        }
    }
    if (UndoRedoMirelon) data.pop_back();
    ++revision_;
    changed_ = true;
}

void clsData::RedoExp() {
    if (!CanRedo()) return;
    const ExpRef e = Redo_.back();
    const int32_t r = redoCount();
    if (UndoRedoMirelon) data.push_back(e);
    if (UndoRedoExcel && excelLive()) {
        // The row of the redone exposure: the new last when the log changes, else the slot just
        // past those still undone; 5 exposures and 1 in Redo_ give 5 - 1 + 1 = 5, the row UndoExp
        // cleared.
        const int32_t j = UndoRedoMirelon ? ExpCount() : ExpCount() - r + 1;
        try {
            ctx_.excel->DataToExcel(j, false, false);
        } catch (...) {
            if (UndoRedoMirelon) data.pop_back();
            throw;
        }
    }
    Redo_.pop_back();
    ++revision_;
    changed_ = true;
}

bool clsData::decodeInto(clsExposure& e, const std::string& b, bool FromFile, bool CheckCRC,
                         int32_t ValueIndex) const {
    try {
        e.Parse(b, ctx_, FromFile, CheckCRC, ValueIndex);
        return true;
    } catch (...) {
        // Whatever escaped the decoder, the exposure is kept as damaged data (answered with NAK),
        // with the whole record, so nothing the instrument sent is lost.
        e.error(true);
        e.ErrorType(6);
        e.ErrorString("Error in exposure data");
        e.ErrorComment("The exposure has errors an can not be viewed");
        return false;
    }
}

void clsData::ParseData(const std::string& b, bool CheckCRC, bool CanUndo, std::optional<vb::Date> received) {
    using NumberType = decltype(clsExposure::Number);
    int32_t vi = 0;
    for (;;) {
        auto e = std::make_shared<clsExposure>();
        if (ExpCount() >= std::numeric_limits<NumberType>::max())
            throw vb::Overflow("the exposure log is full");
        e->Number = static_cast<NumberType>(ExpCount() + 1);
        const bool decoded = decodeInto(*e, b, false, CheckCRC, vi);
        vi = e->ValueIndexSelect + 1;
        // The date is the whole days and the time the fraction: 45000.75 gives ExpDate 45000 and
        // ExpTime 0.75.
        const vb::Date now = received ? *received : vb::Now();
        const double day = std::floor(now);
        e->ExpDate = vb::Date(day);
        e->ExpTime = vb::Date(now - day);
        data.push_back(e);
        ++revision_;
        // Only an exposure with ValueIndexSelect 0 or 1 joins the undo range, which starts at the
        // first such exposure since the last clear; any other, or CanUndo false, empties undo and
        // redo.
        if (CanUndo && (e->ValueIndexSelect == 0 || e->ValueIndexSelect == 1)) {
            if (UndoStart_ == 0) UndoStart_ = ExpCount();
            ClearRedo();
        } else {
            ClearUndoRedo();
        }
        // Loops while decoding worked and the selected reading is not the last of the record's
        // values, one exposure per reading; vi carries the next reading's index.
        if (!decoded || e->ValueIndexSelect < 1 || e->ValueIndexSelect >= e->Values().Count()) break;
    }
    changed_ = true;
}

bool clsData::sameLightRecord(int32_t a, int32_t b) const {
    // Readings of one record: the same kept text, reading numbers rising by one or more (a
    // removed reading leaves a gap).
    const clsExposure& x = *data[static_cast<size_t>(a - 1)];
    const clsExposure& y = *data[static_cast<size_t>(b - 1)];
    return x.ValueIndexSelect >= 1 && x.ValueIndexSelect < y.ValueIndexSelect &&
           x.ExposureData() == y.ExposureData();
}

std::pair<int32_t, int32_t> clsData::lightGroup(int32_t index) const {
    int32_t first = index, last = index;
    // Walks back and forward while neighbours are readings of the same record: readings at 3, 4
    // and 5 give {3, 5} for index 4.
    while (first > 1 && sameLightRecord(first - 1, first))
        --first;
    while (last < ExpCount() && sameLightRecord(last, last + 1))
        ++last;
    return {first, last};
}

void clsData::SetComment(int32_t n, const std::string& text) {
    if (n < 1 || n > ExpCount()) return;
    const auto [first, last] = lightGroup(n);
    for (int32_t i = first; i <= last; ++i)
        data[static_cast<size_t>(i - 1)]->ExpComment = text;
    // A comment is part of the saved log: an edit must not be lost without the save prompt.
    changed_ = true;
}

void clsData::message(const std::string& text, platform::MsgIcon icon) const {
    // Without a prompt service the message is dropped.
    if (ctx_.prompt) ctx_.prompt->messageBox(text, platform::MsgButtons::Ok, icon, "Mirelon");
}
