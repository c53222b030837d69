// Exposures from the simulated instrument come back from Save and Open as they were received and
// shown: records with binary waveforms under their checksum give the same CSV export and the same
// waveforms, and records that noise ahead of them put in an error state stay in it.
#include "e2e_fixture.h"

#include "app/main_session.h"
#include "support/same_exposure.h"

#include <QMenu>
#include <QWindow>

namespace e2e {
namespace {

class RoundTripOnSim : public ProgramOnSim {
  protected:
    QWindow* window() {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w->windowHandle();
    }
    // A record from the instrument, taken into the log (one exposure more, or three for a light
    // record of three readings); the answer it got on the line (none for a light record).
    Bytes receive(const std::string& record, int32_t added = 1) {
        instrument->clearReceived();
        const int32_t before = log().ExpCount();
        instrument->sendRecord(record);
        const bool light = sim::Instrument::isLightRecord(record);
        EXPECT_TRUE(pumpUntil([&] {
            return log().ExpCount() == before + added && (light || lineHas(1)) && settled() && newestShown();
        }));
        return line();
    }
    // File > Save As by its access keys, to a CSV name: the CSV export.
    std::string exportCsv(const std::string& name) {
        const std::string path = programDir.file(name);
        prompt.scriptFiles({path});
        QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(pumpUntil([this] { return w->mnuFile->isVisible(); }));
        QTest::keyClick(w->mnuFile->windowHandle(), Qt::Key_A);
        EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(path) && !w->mnuFile->isVisible(); }));
        return TempDir::read(path);
    }
    // Ctrl+S to a new name, then Ctrl+O of that file.
    void saveAndOpen(const std::string& name) {
        const std::string path = programDir.file(name);
        prompt.scriptFiles({path});
        QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(log().FileName(), path);
        prompt.scriptFiles({path});
        QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
        // (An open reads on from the event loop: some exposures are in before it has ended.)
        ASSERT_TRUE(pumpUntil([this] { return !log().DataChanged() && log().ExpCount() > 0 && settled(); }));
        EXPECT_TRUE(log().LoadedWhole());
    }
    std::vector<clsData::ExpRef> exposures() { return log().data; }
    void expectSameExposures(const std::vector<clsData::ExpRef>& before) {
        ASSERT_EQ(log().ExpCount(), static_cast<int32_t>(before.size()));
        for (int32_t i = 1; i <= log().ExpCount(); ++i)
            EXPECT_EQ(sameexposure::difference(*before[static_cast<size_t>(i - 1)], *log().Exposure(i)), "")
                << "exposure " << i;
    }
};

TEST_F(RoundTripOnSim, binaryWaveformRecordsGiveTheSameCsvAfterSaveAndOpen) {
    TempDir::write(dataFile("mirelon.ini"),
                   "[Settings]\r\nCOM=7\r\nIncludeSerial=True\r\nIncludeExposureNr=True\r\n"
                   "[SkipCalibrationWarning]\r\nED_3002=2021-11-30\r\n");
    openWindow();
    startLink();
    // Firmware 4.10 and 4.20: binary waveforms under a checksum over their raw bytes, the second
    // holding bytes that XML does not allow.
    EXPECT_EQ(receive(fixture("record_v123_mammography.txt")), Bytes{kAck});
    EXPECT_EQ(receive(fixture("record_v123_rf_binary_control_bytes.txt")), Bytes{kAck});
    ASSERT_EQ(log().Exposure(2)->VectorCount(), 3);
    const auto before = exposures();
    const std::string csv = exportCsv("before.csv");
    EXPECT_EQ(csv.find("CRC"), std::string::npos) << csv;

    saveAndOpen("binary.xml");
    expectSameExposures(before);
    EXPECT_EQ(exportCsv("after.csv"), csv);
}

// Noise holding "<Checksum T" ahead of a record: NAKed in the checksum error state, then the
// record sent again and acknowledged; and the same noise ahead of a light record (which, failing
// its checksum, is no light exposure and is NAKed as well). After Save and Open the same
// exposures, in the same states.
TEST_F(RoundTripOnSim, noiseAheadOfARecordKeepsItsErrorStateThroughSaveAndOpen) {
    startLink();
    const std::string rf = fixture("record_v600_rf.txt"), light = fixture("record_v600_light.txt");
    EXPECT_EQ(receive("<Checksum T=\"x\"\r\n" + rf), Bytes{kNak});
    EXPECT_EQ(receive(rf), Bytes{kAck});
    EXPECT_EQ(receive("<Checksum T\r\n" + light), Bytes{kNak});
    EXPECT_EQ(receive(light, 3), Bytes{});
    ASSERT_EQ(log().ExpCount(), 6);
    for (const int32_t damaged : {1, 3}) {
        EXPECT_EQ(log().Exposure(damaged)->ErrorType(), errortype::DamagedRecord);
        EXPECT_EQ(log().Exposure(damaged)->ErrorString(), "CRC Error in exposure data");
    }
    const auto before = exposures();
    saveAndOpen("noise.xml");
    expectSameExposures(before);
}

} // namespace
} // namespace e2e
