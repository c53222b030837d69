// The exposure log: intake, removal, and undo/redo in the log and in the spreadsheet rows.
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "support/fake_excel.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records whose content does not matter here: each one becomes one exposure, labelled by its
// comment so the lists can be read back.
const std::string kRecord = "not a record";

// The log is built from ctx, so ctx must be declared before it, since members are initialised in
// declaration order. The constructor points the context at the fake spreadsheet. Its rowText reads
// an exposure's comment by its 1-based number, so rows the fake writes back carry the same labels
// as the log.
struct LogFixture : ::testing::Test {
    ProgramContext ctx;
    FakeExcel excel;
    clsData log{ctx};

    LogFixture() {
        ctx.excel = &excel;
        excel.rowText = [this](int32_t n) { return log.Exposure(n)->ExpComment; };
    }

    // ParseData appends one exposure even for text that is no record. The label is set afterwards
    // and replaces whatever comment parsing left. The fake's rows are filled here by hand because
    // intake makes no spreadsheet call: after five arrivals, excel.calls holds only undo calls.
    void receive(const std::string& label, bool canUndo) {
        log.ParseData(kRecord, true, canUndo);
        log.data.back()->ExpComment = label;
        // The exposure went to the spreadsheet on arrival.
        excel.rows.push_back(label);
    }
    // Five exposures A..E, the last three received since the undo start was cleared.
    void fiveWithUndoStart3(bool mirelon, bool inExcel) {
        // Trace: A and B cannot be undone, so each leaves the undo start at 0. C is the first
        // undoable record and sets the start to its number, 3. D and E leave it there.
        log.UndoRedoMirelon = mirelon;
        log.UndoRedoExcel = inExcel;
        for (const char* l : {"A", "B"})
            receive(l, false);
        for (const char* l : {"C", "D", "E"})
            receive(l, true);
        ASSERT_EQ(log.UndoStart(), 3);
    }
    std::vector<std::string> labels(const std::vector<clsData::ExpRef>& list) const {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e->ExpComment);
        return out;
    }
    std::vector<std::string> logLabels() const { return labels(log.data); }
};

using Strings = std::vector<std::string>;

// Marking the log changed has no effect while it holds no exposures. Once an exposure arrives, the
// mark reads true until it is cleared.
TEST_F(LogFixture, changedMarkReadsFalseOnAnEmptyLog) {
    log.DataChanged(true);
    EXPECT_FALSE(log.DataChanged());
    log.ParseData(kRecord);
    EXPECT_TRUE(log.DataChanged());
    log.DataChanged(false);
    EXPECT_FALSE(log.DataChanged());
}

// Exposure numbers run from 1 to ExpCount; 0 and ExpCount+1 throw std::out_of_range.
TEST_F(LogFixture, exposureIndexOutsideTheLogThrows) {
    log.ParseData(kRecord);
    EXPECT_NO_THROW(log.Exposure(1));
    EXPECT_THROW(log.Exposure(0), std::out_of_range);
    EXPECT_THROW(log.Exposure(2), std::out_of_range);
}

// The clock is fixed so the stamps are known, and it is reset at the end for later tests. ExpDate
// gets the day and ExpTime the fraction of the day, which is compared with a tolerance.
TEST_F(LogFixture, intakeNumbersStampsAndSetsTheUndoStart) {
    vb::setClock([] { return vb::DateSerial(2026, 3, 4) + vb::TimeSerial(13, 14, 15); });
    receive("A", true);
    EXPECT_EQ(log.UndoStart(), 1);
    receive("B", true);
    EXPECT_EQ(log.UndoStart(), 1) << "a second record leaves the undo start alone";
    EXPECT_EQ(log.Exposure(2)->Number, 2);
    EXPECT_EQ(std::get<vb::Date>(log.Exposure(2)->ExpDate), vb::DateSerial(2026, 3, 4));
    EXPECT_NEAR(std::get<vb::Date>(log.Exposure(2)->ExpTime), vb::TimeSerial(13, 14, 15), 1e-9);
    EXPECT_TRUE(log.Redo().empty());
    receive("C", false);
    EXPECT_EQ(log.UndoStart(), 0) << "a record that cannot be undone clears undo and redo";
    vb::setClock(nullptr);
}

// The texts are empty, have the end tag first, are unclosed, carry a firmware version too large
// for an integer, or carry a huge format number. None may throw, and each still adds one exposure.
// The first one, from the empty text, has error type 6.
TEST_F(LogFixture, damagedRecordsAreKeptInErrorState) {
    for (std::string rec :
         {std::string(), std::string("</Tavo><Tavo "), std::string("<Tavo >"),
          std::string("<Tavo TavoFirmwareVersion=\"99999999999.1\"></Tavo>"),
          std::string("<Tavo TavoFirmwareVersion=\"6.0\" TavoFormat=\"1.1e300\"></Tavo>")}) {
        SCOPED_TRACE(rec);
        const int32_t before = log.ExpCount();
        EXPECT_NO_THROW(log.ParseData(rec));
        ASSERT_EQ(log.ExpCount(), before + 1);
    }
    EXPECT_EQ(log.Exposure(1)->ErrorType(), 6);
    EXPECT_EQ(log.Exposure(1)->ErrorString(), "Error in exposure data");
}

// With both modes on, each undo removes the newest exposure from the log and sends its row with
// the last flag true: rows 5, 4, 3. The redo list keeps them in the order undone. Redo takes from
// the end of that list, so C comes back first, with the flag false.
TEST_F(LogFixture, undoAndRedoInTheLogAndTheSpreadsheet) {
    fiveWithUndoStart3(true, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(log.CanUndo());
        log.UndoExp();
    }
    EXPECT_FALSE(log.CanUndo());
    log.UndoExp(); // nothing to undo: no call
    EXPECT_EQ(excel.calls, (std::vector<ExcelCall>{{5, false, true}, {4, false, true}, {3, false, true}}));
    EXPECT_EQ(logLabels(), (Strings{"A", "B"}));
    EXPECT_EQ(labels(log.Redo()), (Strings{"E", "D", "C"}));
    EXPECT_EQ(excel.rows, (Strings{"A", "B"}));

    ASSERT_TRUE(log.CanRedo());
    log.RedoExp();
    EXPECT_EQ(excel.calls.back(), (ExcelCall{3, false, false}));
    EXPECT_EQ(logLabels(), (Strings{"A", "B", "C"}));
    EXPECT_EQ(labels(log.Redo()), (Strings{"E", "D"}));
    EXPECT_EQ(excel.rows, (Strings{"A", "B", "C"}));
    EXPECT_TRUE(log.CanUndo());
    EXPECT_TRUE(log.DataChanged());
}

// In spreadsheet-only mode the rows go but the exposures stay, and the redo list holds the same
// objects as the log. With 5 exposures and start 3, CanUndo turns false after three undos. Redo
// takes from the end of the list, C then D, and a further undo takes D back.
TEST_F(LogFixture, undoAndRedoOfSpreadsheetRowsOnly) {
    fiveWithUndoStart3(false, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(log.CanUndo());
        log.UndoExp();
    }
    EXPECT_FALSE(log.CanUndo()) << "3 > 5 - 3";
    EXPECT_EQ(excel.calls, (std::vector<ExcelCall>{{5, false, true}, {4, false, true}, {3, false, true}}));
    EXPECT_EQ(logLabels(), (Strings{"A", "B", "C", "D", "E"})) << "the exposures stay in the log";
    EXPECT_EQ(labels(log.Redo()), (Strings{"E", "D", "C"}));
    EXPECT_EQ(excel.rows, (Strings{"A", "B"}));
    EXPECT_EQ(log.Redo()[0], log.Exposure(5)) << "one object, two references";

    log.RedoExp();
    log.RedoExp();
    EXPECT_EQ(excel.calls[3], (ExcelCall{3, false, false}));
    EXPECT_EQ(excel.calls[4], (ExcelCall{4, false, false}));
    EXPECT_EQ(excel.rows, (Strings{"A", "B", "C", "D"}));
    EXPECT_EQ(labels(log.Redo()), (Strings{"E"}));
    log.UndoExp();
    EXPECT_EQ(excel.calls.back(), (ExcelCall{4, false, true}));
    EXPECT_EQ(excel.rows, (Strings{"A", "B", "C"}));
}

// With only the log mode on, undo and redo make no spreadsheet call: E and D go, then D returns.
TEST_F(LogFixture, undoInTheLogOnlyNeverTouchesTheSpreadsheet) {
    fiveWithUndoStart3(true, false);
    log.UndoExp();
    log.UndoExp();
    log.RedoExp();
    EXPECT_TRUE(excel.calls.empty());
    EXPECT_EQ(logLabels(), (Strings{"A", "B", "C", "D"}));
}

// Spreadsheet-only undo depends on the connection. While disconnected, CanUndo and CanRedo are
// false and UndoExp does nothing, so only the undo made while connected reaches the fake.
TEST_F(LogFixture, spreadsheetModeIsInactiveWhileTheSpreadsheetIsNotConnected) {
    fiveWithUndoStart3(false, true);
    excel.connected = false;
    EXPECT_FALSE(log.CanUndo());
    log.UndoExp();
    EXPECT_TRUE(log.Redo().empty());
    excel.connected = true;
    log.UndoExp();
    excel.connected = false;
    EXPECT_FALSE(log.CanRedo());
    EXPECT_EQ(excel.calls.size(), 1u);
}

// A new undoable record after two undos empties the redo list, so D and E are gone. The undo
// start, already 3, stays where it is.
TEST_F(LogFixture, aNewRecordAfterUndoEmptiesRedo) {
    fiveWithUndoStart3(true, true);
    log.UndoExp();
    log.UndoExp();
    receive("F", true);
    EXPECT_TRUE(log.Redo().empty());
    EXPECT_EQ(log.UndoStart(), 3);
    EXPECT_EQ(logLabels(), (Strings{"A", "B", "C", "F"}));
}

// Throwing overrides DataToExcel so it can fail on demand. A failed call must leave the log as it
// was. On undo, all five exposures stay and the redo list stays empty. On redo, the exposure stays
// in the redo list and out of the log.
TEST_F(LogFixture, aFailingSpreadsheetCallLeavesTheLogConsistent) {
    struct Throwing : FakeExcel {
        bool fail = false;
        void DataToExcel(int32_t n, bool a, bool u) override {
            if (fail) throw std::runtime_error("sheet gone");
            FakeExcel::DataToExcel(n, a, u);
        }
    } throwing;
    ctx.excel = &throwing;
    fiveWithUndoStart3(true, true);
    throwing.fail = true;
    EXPECT_THROW(log.UndoExp(), std::runtime_error);
    EXPECT_EQ(log.ExpCount(), 5);
    EXPECT_TRUE(log.Redo().empty());
    throwing.fail = false;
    log.UndoExp();
    throwing.fail = true;
    EXPECT_THROW(log.RedoExp(), std::runtime_error);
    EXPECT_EQ(log.ExpCount(), 4);
    EXPECT_EQ(log.Redo().size(), 1u);
}

// Numbers outside 1..5 are ignored, and the undo start and changed mark stay as they are. Removing
// a real exposure clears the undo start to 0 and marks the log changed.
TEST_F(LogFixture, removeOutsideTheLogChangesNothing) {
    fiveWithUndoStart3(true, false);
    log.DataChanged(false);
    log.RemoveExposure(0);
    log.RemoveExposure(6);
    EXPECT_EQ(log.ExpCount(), 5);
    EXPECT_EQ(log.UndoStart(), 3);
    EXPECT_FALSE(log.DataChanged());
    log.RemoveExposure(2);
    EXPECT_EQ(logLabels(), (Strings{"A", "C", "D", "E"}));
    EXPECT_EQ(log.UndoStart(), 0);
    EXPECT_TRUE(log.DataChanged());
}

// Dropping the second-newest leaves A and C, with the undo start still 3. That is one past the
// last number, so nothing can be undone, and the skip does not set the changed mark.
TEST_F(LogFixture, skipRetransmittedDropsTheExposureBeforeTheNewest) {
    log.UndoRedoMirelon = true;
    receive("A", false);
    receive("B", false);
    receive("C", true);
    log.DataChanged(false);
    log.SkipRetransmittedExp();
    EXPECT_EQ(logLabels(), (Strings{"A", "C"}));
    EXPECT_EQ(log.UndoStart(), 3) << "now one past the end";
    EXPECT_FALSE(log.CanUndo());
    EXPECT_FALSE(log.DataChanged());
    log.RemoveExposure(1);
    log.SkipRetransmittedExp(); // one exposure: nothing
    EXPECT_EQ(logLabels(), (Strings{"C"}));
}

// Three readings become three exposures, numbered on from the log. Each selects reading 1, 2 or 3,
// all share the record text, and the undo start is cleared. A one-reading record selects reading
// 0, and since the start was 0, its number 1+4 = 5 becomes the new start.
TEST_F(LogFixture, lightRecordBecomesOneExposurePerReading) {
    receive("A", true);
    const int32_t before = log.ExpCount();
    log.ParseData(recordbuilder::readFixture("record_v600_light.txt"), true, true);
    ASSERT_EQ(log.ExpCount(), before + 3);
    for (int32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const auto e = log.Exposure(before + k);
        EXPECT_EQ(e->ValueIndexSelect, k);
        EXPECT_EQ(e->Number, before + k);
        EXPECT_EQ(e->ExpSensor, sensor::Light);
        EXPECT_EQ(e->ExposureData(), log.Exposure(before + 1)->ExposureData())
            << "decoded from the same bytes";
    }
    EXPECT_EQ(log.UndoStart(), 0) << "after a light record with several readings nothing can be undone";
    EXPECT_TRUE(log.Redo().empty());

    // One reading: one exposure, reading index 0.
    auto single = recordbuilder::modern("6.10", "Light");
    single.add(recordbuilder::valueElement("Illuminance", "lx", "99"));
    log.ParseData(single.build(), true, true);
    EXPECT_EQ(log.ExpCount(), before + 4);
    EXPECT_EQ(log.data.back()->ValueIndexSelect, 0);
    EXPECT_EQ(log.UndoStart(), before + 4);
}

// 32768 records take the count past the 16-bit signed limit, and the next record must still be
// numbered 32769.
TEST_F(LogFixture, exposureNumbersAreNotLimitedTo16Bits) {
    for (int i = 0; i < 32768; ++i)
        log.ParseData(kRecord);
    EXPECT_NO_THROW(log.ParseData(kRecord));
    EXPECT_EQ(log.data.back()->Number, 32769);
}

// Anything that changes which exposures the log holds moves its revision; nothing else does.
TEST_F(LogFixture, revisionMovesWithEveryChangeOfTheList) {
    // moved reports whether the revision differs from the last one seen, then stores it as seen.
    // By the end the log is empty, so removing number 5 is out of range. That removal, the
    // selection, the changed mark and clearing undo and redo must all leave the revision where it
    // is.
    log.UndoRedoMirelon = true;
    uint64_t seen = log.Revision();
    const auto moved = [&] {
        const bool m = log.Revision() != seen;
        seen = log.Revision();
        return m;
    };
    receive("A", true);
    EXPECT_TRUE(moved());
    receive("B", true);
    EXPECT_TRUE(moved());
    log.UndoExp();
    EXPECT_TRUE(moved());
    log.RedoExp();
    EXPECT_TRUE(moved());
    log.SkipRetransmittedExp();
    EXPECT_TRUE(moved());
    log.RemoveExposure(1);
    EXPECT_TRUE(moved());
    log.RemoveExposure(5);
    log.ExpSelected(1);
    log.DataChanged(true);
    log.ClearUndoRedo();
    EXPECT_FALSE(moved());
}

} // namespace
