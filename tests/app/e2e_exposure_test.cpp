// Exposure records from the simulated instrument through the whole program: the link collects
// them, the arrival answers and logs them, the display shows them.
#include "e2e_fixture.h"
#include "support/stored_texts.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QWindow>

#include <functional>

namespace e2e {
namespace {

class ExposureOnSim : public ProgramOnSim {};

TEST_F(ExposureOnSim, aValidRecordIsAcknowledgedOnceLoggedShownAndSecured) {
    startLink();
    EXPECT_EQ(w->sbPanels[0]->text().toStdString(), "Started waiting for data");
    EXPECT_FALSE(w->comboboxPorts->isEnabled());

    const std::string rec = fixture("record_v600_rf.txt");
    instrument->sendRecord(rec);
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1; }));
    ASSERT_TRUE(pumpUntil([this] { return settled() && !engine().receiving() && newestShown(); }));

    EXPECT_EQ(line(), (Bytes{kAck}));
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(log().ExpSelected(), 1);

    // The grid: display name, value and unit of each value, in record order.
    ValueGridView& grid = *w->DataGrid;
    ASSERT_EQ(grid.rowCount(), 3);
    struct Row {
        const char *name, *value, *unit;
    };
    const Row rows[] = {{"kV", "80.50", "kV"}, {"Dose", "1.234", "mGy"}, {"Exposure time", "100.0", "ms"}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid.cellText(r, 0), rows[r].name);
        EXPECT_EQ(grid.cellText(r, 1), rows[r].value);
        EXPECT_EQ(grid.cellText(r, 2), rows[r].unit);
    }
    EXPECT_EQ(w->PictureGrid->TileCount(), 3);
    EXPECT_EQ(w->txtExposure->text().toStdString(), "1 of 1");

    // Secured before the answer: the recovery file holds the record, the raw file too.
    EXPECT_EQ(storedTexts(TempDir::read(dataFile("exposures.tmp"))), std::vector<std::string>{rec});
    EXPECT_EQ(TempDir::read(dataFile("incomingexposure.tmp")), rec);
    EXPECT_EQ(sound.played, (std::vector<std::string>{"SOUND_OK"}));
}

TEST_F(ExposureOnSim, aDamagedRecordGetsNakAndItsGoodCopyReplacesIt) {
    startLink();
    // The instrument sends the record again soon after the NAK, within the program's wait for it.
    const std::string good = fixture("record_v600_rf.txt");
    instrument->sendRecord(fixture("record_v600_changed_byte.txt"));
    instrument->sendRaw(Bytes(good.begin(), good.end()), milliseconds(300));
    ASSERT_TRUE(pumpUntil([this] { return line().size() >= 2; }));
    ASSERT_TRUE(pumpUntil([this] { return settled() && !engine().receiving() && newestShown(); }));

    EXPECT_EQ(line(), (Bytes{kNak, kAck}));
    ASSERT_EQ(log().ExpCount(), 1);
    EXPECT_NE(log().Exposure(1)->ErrorType(), 6);
    EXPECT_EQ(w->DataGrid->cellText(0, 1), "80.50");
}

TEST_F(ExposureOnSim, aReceivedExposureCanBeUndoneAndRedoneUntilTheLinkStops) {
    startLink();
    EXPECT_FALSE(w->mnuExposureUndo->isEnabled());
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled(); }));
    EXPECT_TRUE(w->mnuExposureUndo->isEnabled()); // the poll's tick refreshed the menu

    w->mnuExposureUndo->trigger();
    EXPECT_EQ(log().ExpCount(), 0);
    EXPECT_EQ(w->DataGrid->rowCount(), 0);
    EXPECT_TRUE(w->mnuExposureRedo->isEnabled());
    w->mnuExposureRedo->trigger();
    EXPECT_EQ(log().ExpCount(), 1);
    EXPECT_EQ(w->DataGrid->rowCount(), 3);

    // Stop clears the history.
    w->boxStartStop_Click();
    EXPECT_FALSE(w->mnuExposureUndo->isEnabled());
    EXPECT_FALSE(w->mnuExposureRedo->isEnabled());
    EXPECT_EQ(log().ExpCount(), 1);
}

// The user acts while a record is being collected: what the user does is held until the
// collection is over, and then acts on the exposure shown when it was done, never on the one
// that has just arrived; that one is shown afterwards.
class HeldInputOnSim : public ProgramOnSim {
  protected:
    // The first exposure received and shown; the window is the active one.
    void showFirstExposure() {
        startLink();
        instrument->sendRecord(fixture("record_v600_mas.txt"));
        ASSERT_TRUE(
            pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled() && newestShown(); }));
        first = log().Exposure(1)->crcExp;
        instrument->clearReceived();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    // Sends the next record in two parts; act runs once while the first is collected, and the
    // rest follows it.
    void duringNextRecord(const std::function<void()>& act) {
        acted = false;
        const std::string rec = fixture("record_v600_rf.txt");
        QObject::connect(&during_, &QTimer::timeout, [this, act, rec] {
            if (!acted && engine().receiving() && !engine().recordText().empty()) {
                acted = true;
                act();
                instrument->sendRaw(Bytes(rec.begin() + 300, rec.end()));
            }
        });
        during_.start(2);
        instrument->sendRaw(Bytes(rec.begin(), rec.begin() + 300));
    }
    // Answered once, whatever the user did (how soon: bench_latency).
    void expectAnswered() { ASSERT_EQ(line(), (Bytes{kAck})); }
    QWindow* window() { return w->windowHandle(); }

    int32_t first = 0;
    bool acted = false;

  private:
    QTimer during_;
};

TEST_F(HeldInputOnSim, removeThisExposurePressedWhileARecordArrivesRemovesTheExposureShownThen) {
    showFirstExposure();
    duringNextRecord([this] { QTest::keyClick(window(), Qt::Key_R, Qt::ControlModifier); });
    ASSERT_TRUE(pumpUntil([this] { return acted && lineHas(1) && settled() && newestShown(); }));

    expectAnswered();
    ASSERT_EQ(log().ExpCount(), 1) << "the held Ctrl+R removed an exposure";
    EXPECT_NE(log().Exposure(1)->crcExp, first) << "the exposure that had just arrived was removed";
    EXPECT_EQ(w->txtExposure->text().toStdString(), "1 of 1");
}

TEST_F(HeldInputOnSim, textTypedWhileARecordArrivesGoesIntoTheCommentOfTheExposureShownThen) {
    showFirstExposure();
    w->txtComment->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus(); }));
    duringNextRecord([this] {
        for (const char c : std::string("tube 2"))
            QTest::keyClick(window(), c);
    });
    ASSERT_TRUE(pumpUntil(
        [this] { return acted && lineHas(1) && log().ExpCount() == 2 && settled() && newestShown(); }));

    expectAnswered();
    EXPECT_EQ(log().Exposure(1)->ExpComment, "tube 2");
    EXPECT_EQ(log().Exposure(2)->ExpComment, "");
    // Then the newest exposure is shown, with its own (empty) comment.
    EXPECT_EQ(w->txtExposure->text().toStdString(), "2 of 2");
    EXPECT_EQ(w->txtComment->text().toStdString(), "");
}

} // namespace
} // namespace e2e

namespace e2e {
namespace {

// With MIRELON_SCREENSHOT set to a file path the window is saved there. (docs/main-window-exposure.png
// shows the same: the program itself under Xvfb after Start and one record from tavo-sim.)
TEST_F(ExposureOnSim, screenshotOfTheWindowShowingAReceivedExposure) {
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(
        pumpUntil([this] { return lineHas(1) && log().ExpCount() == 1 && settled() && newestShown(); }));
    ASSERT_EQ(w->DataGrid->rowCount(), 3);

    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull());
    if (const QByteArray path = qgetenv("MIRELON_SCREENSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace
} // namespace e2e
