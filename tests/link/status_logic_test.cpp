// The status window's decisions: refresh timing, marks, sensor entries and what each choice sends.
#include "link/core/sensors.h"
#include "link/status_logic.h"

#include <gtest/gtest.h>

using namespace statuswindow;

TEST(StatusRefresh, planHidesDotsOnStartsAndDelaysTheEndOfABusyPhase) {
    struct Case {
        bool ComR, RxR;
        int32_t delay;
        bool shownLink, shownBusy;
        RefreshPlan plan;
    };
    const Case cases[] = {
        {true, false, 0, false, false, {true, 0}},       // the link starts: old mark goes
        {true, true, 0, true, false, {true, 0}},         // a record starts arriving: shown at once
        {true, true, 0, true, true, {false, 0}},         // still arriving
        {true, false, 0, true, true, {false, 5000}},     // the record ended: busy 5000 ms more
        {true, false, 0, true, false, {false, 0}},       // ready, nothing to wait for
        {false, false, 0, true, true, {false, 5000}},    // stopped while busy: still the delay
        {true, false, 1200, true, false, {false, 1200}}, // an explicit delay is kept
        {true, false, -5, true, false, {false, 0}},      // a negative delay applies at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanRefresh(c.ComR, c.RxR, c.delay, c.shownLink, c.shownBusy), c.plan)
            << c.ComR << c.RxR << " " << c.delay << " " << c.shownLink << c.shownBusy;
    EXPECT_TRUE(StripRuns(true, true));
    EXPECT_FALSE(StripRuns(false, true));
    EXPECT_FALSE(StripRuns(true, false));
}

TEST(StatusRefresh, stripCyclesThroughItsPicturesAndWrapsAtBothEnds) {
    EXPECT_EQ(StripPicture(1, 13), 1);
    EXPECT_EQ(StripPicture(13, 13), 13);
    EXPECT_EQ(StripPicture(14, 13), 1);
    EXPECT_EQ(StripPicture(0, 13), 13);
}

TEST(StatusMarks, dotAndArrowsAfterARefreshAsATable) {
    struct Case {
        const char* what;
        Dot shown;
        int32_t count, last;
        bool newestError, canUndo, canRedo;
        Marks marks;
    };
    const Case cases[] = {
        {"empty log on opening", Dot::None, 0, 0, false, false, false, {Dot::None, false, false}},
        {"log with a good exposure on opening",
         Dot::None,
         3,
         0,
         false,
         false,
         false,
         {Dot::Good, false, false}},
        {"new exposure in error", Dot::Good, 4, 3, true, true, false, {Dot::Error, true, false}},
        {"new good exposure after an error", Dot::Error, 5, 4, false, true, false, {Dot::Good, true, false}},
        {"nothing new keeps the good dot", Dot::Good, 5, 5, true, true, false, {Dot::Good, true, false}},
        {"nothing new keeps no dot", Dot::None, 5, 5, false, true, true, {Dot::None, true, true}},
        {"undo removed the newest", Dot::Error, 4, 5, false, true, true, {Dot::None, true, true}},
        {"redo brought it back", Dot::None, 5, 5, true, true, false, {Dot::None, true, false}},
        {"everything undone", Dot::Good, 0, 1, false, false, true, {Dot::None, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarksAfterRefresh(c.shown, c.count, c.last, c.newestError, c.canUndo, c.canRedo), c.marks)
            << c.what;
}

TEST(StatusSensors, entriesStartWithNoneAndSkipNegativeIds) {
    const auto e = BuildSensorEntries(SensorIdList{0x0001FF00, -5, 0x0204FF00}, 2);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->texts, (std::vector<std::string>{"  none  ", "DENT low", "Illuminance"}));
    // The id list has the instrument's positions; the skipped id takes none, the last stays 0.
    EXPECT_EQ(e->ids, (std::vector<int32_t>{0x00FFFF00, 0x0001FF00, 0x0204FF00, 0}));
    EXPECT_EQ(e->sensorCount, 3);

    const auto mammo = BuildSensorEntries(SensorIdList{0x0204FF00}, 0);
    ASSERT_TRUE(mammo.has_value());
    EXPECT_EQ(mammo->ids[0], 0x02FFFF00); // family byte and low byte of the first sensor kept

    EXPECT_FALSE(BuildSensorEntries(SensorIdList{-1}, 0).has_value());
    EXPECT_FALSE(BuildSensorEntries(SensorIdList{-1, 0x0001FF00}, 0).has_value());
    EXPECT_FALSE(BuildSensorEntries(SensorIdList{}, 0).has_value());
}

TEST(StatusSensors, theLastMatchingEntryIsSelectedAndNoMatchSelectsNothing) {
    const std::vector<int32_t> ids = {0x00FFFF00, 0x0001FF00, 0x0002FF00, 0x0001FF00, 0};
    EXPECT_EQ(PositionOfSensor(ids, 4, 4, 0x0001FF00, 0), 3);
    EXPECT_EQ(PositionOfSensor(ids, 4, 4, 0x0002FF00, 0), 2);
    EXPECT_EQ(PositionOfSensor(ids, 4, 4, 0x0103FF00, 2), -1);
    // Position 4 holds 0 (Mammography Mo/Mo) but has no entry.
    EXPECT_EQ(PositionOfSensor(ids, 4, 4, 0, 1), -1);
    EXPECT_EQ(PositionOfSensor(ids, 0, 4, 0x0002FF00, 1), 1); // no list yet
}

TEST(StatusSensors, familiesWithWaveformLengths) {
    EXPECT_TRUE(WaveformLengthsAllowed(0x0001FF00)); // R/F
    EXPECT_TRUE(WaveformLengthsAllowed(0x00000300)); // mammography
    EXPECT_TRUE(WaveformLengthsAllowed(0x0103FF00)); // mAs
    EXPECT_TRUE(WaveformLengthsAllowed(-1));         // no sensor
    EXPECT_FALSE(WaveformLengthsAllowed(0x0204FF00));
    EXPECT_FALSE(WaveformLengthsAllowed(0x0308FF00));
    EXPECT_FALSE(WaveformLengthsAllowed(0x060EFF00));
}

TEST(StatusWaveform, modeBitsKeepBitsZeroAndThreeAndDropTheRest) {
    struct Case {
        int32_t position, stored, sent;
    };
    for (const Case c : {Case{2, 0x39, 0x0D}, Case{0, 0x3B, 0x09}, Case{3, 0x00, 0x06}, Case{1, 0xFF, 0x0B},
                         Case{3, 0x01, 0x07}})
        EXPECT_EQ(WaveformModeBits(c.position, c.stored), c.sent) << c.position << " " << c.stored;
    EXPECT_EQ(WaveformPosition(0x3B), 1);
    EXPECT_EQ(WaveformPosition(0x07), 3);
    EXPECT_EQ(WaveformPosition(0), 0);
    EXPECT_TRUE(SelectorsEnabled(0x09));
    EXPECT_FALSE(SelectorsEnabled(0x3A));
}

TEST(StatusChoices, aChoiceSendsExactlyTheseFrames) {
    ChoiceState s;
    s.ids = {0x00FFFF00, 0x0001FF00, 0x0002FF00};
    s.sensorCount = 2;
    s.sensorPosition = 2;
    s.modeBits = 0x39;

    const auto sensor = SensorChoiceCommands(s);
    ASSERT_EQ(sensor.size(), 1u);
    // STX, LEN 7, ADDR, class 0x11, code 0x2D, the id most significant byte first, sum.
    EXPECT_EQ(TavoTRX::wireBytes(CommandFrame(sensor[0])),
              (std::vector<uint8_t>{0x02, 0x07, 0x07, 0x11, 0x2D, 0x00, 0x02, 0xFF, 0x00, 0x4D}));

    const auto waveform = WaveformChoiceCommands(s, 2);
    ASSERT_EQ(waveform.size(), 2u);
    // The mode bits least significant byte first, then the selected sensor again.
    EXPECT_EQ(TavoTRX::wireBytes(CommandFrame(waveform[0])),
              (std::vector<uint8_t>{0x02, 0x07, 0x07, 0x10, 0x2B, 0x0D, 0x00, 0x00, 0x00, 0x56}));
    EXPECT_EQ(waveform[1], sensor[0]);

    ChoiceState blocked = s;
    blocked.choiceReady = false;
    EXPECT_TRUE(SensorChoiceCommands(blocked).empty());
    EXPECT_EQ(WaveformChoiceCommands(blocked, 2),
              (std::vector<Command>{{Command::SelectTavoMode, 0x0D}})); // the mode still goes

    ChoiceState none = s;
    none.sensorPosition = 0;
    EXPECT_EQ(SensorChoiceCommands(none), (std::vector<Command>{{Command::SelectSensor, 0x00FFFF00}}));
    EXPECT_FALSE(SensorChoiceStartsBusy(0));
    EXPECT_TRUE(SensorChoiceStartsBusy(1));

    ChoiceState empty;
    empty.sensorPosition = 0;
    EXPECT_TRUE(SensorChoiceCommands(empty).empty()); // no list: nothing is sent
    ChoiceState unselected = s;
    unselected.sensorPosition = -1;
    EXPECT_TRUE(SensorChoiceCommands(unselected).empty());
}
