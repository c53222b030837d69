// Exposures from the simulated instrument through to the chart: the chart's waveform calculation
// decides the kV range check, and the exposure display's kV notices follow it.
#include "e2e_fixture.h"

namespace e2e {
namespace {

class ChartOnSim : public ProgramOnSim {
  protected:
    void arrive(const std::string& name, int32_t count) {
        instrument->sendRecord(fixture(name));
        ASSERT_TRUE(
            pumpUntil([&] { return lineHas(1) && log().ExpCount() == count && settled() && newestShown(); }));
        instrument->clearReceived();
    }
    int shownNotice() const {
        int shown = 0;
        for (int i = 0; i < 3; ++i)
            if (!w->txtChartInfo[i]->isHidden()) shown = shown ? -1 : i;
        return shown;
    }
};

TEST_F(ChartOnSim, aKvWaveformOutOfRangeBringsItsNotice) {
    startLink();
    // The settings ask for kV waveforms out of range to be shown for reference (the default).
    ASSERT_TRUE(w->session().ctx.DisplayReferenceKv);
    // A waveform too short for a run of 100 good kV rows: out of range.
    arrive("record_v600_rf.txt", 1);
    EXPECT_EQ(w->VectorDataChart->CurrentExposure(), log().Exposure(1));
    EXPECT_FALSE(log().Exposure(1)->kvInRange);
    EXPECT_EQ(shownNotice(), 1);
    EXPECT_EQ(w->txtChartInfo[1]->text().toStdString(), "kV waveform displayed for reference only");
    EXPECT_EQ(w->VectorDataChart->DataChart->seriesAt(2).Style, ChartPen::Solid);

    // A whole exposure's kV waveform is in range: no notice, the kV curve drawn.
    arrive("record_v600_rf_curves.txt", 2);
    EXPECT_TRUE(log().Exposure(2)->kvInRange);
    EXPECT_EQ(shownNotice(), 0);
    EXPECT_EQ(w->VectorDataChart->DataChart->seriesAt(2).Style, ChartPen::Solid);

    // Without the reference setting the out-of-range curve is not drawn, and its notice says so.
    w->session().ctx.DisplayReferenceKv = false;
    arrive("record_v600_rf.txt", 3);
    EXPECT_EQ(shownNotice(), 2);
    EXPECT_EQ(w->txtChartInfo[2]->text().toStdString(), "kV waveform not displayed");
    EXPECT_EQ(w->VectorDataChart->DataChart->seriesAt(2).Style, ChartPen::None);
}

} // namespace
} // namespace e2e
