// The waveform chart in the main window: the chart pane draws the shown exposure, the wheel over
// the focused chart zooms and pans it, High Bandwidth redraws it unfiltered, Save Waveforms As
// saves its picture.
#include "app/command_queue.h"
#include "app/exposure_display.h"
#include "main_window_fixture.h"
#include "model/data.h"
#include "model/exposure.h"
#include "support/gate.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QImageReader>
#include <QTest>
#include <QWheelEvent>

namespace {

CommandQueue::Task heldAt(Gate& gate) {
    co_await gate;
}

class ChartInWindow : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        start();
        w->show();
    }
    clsData& log() { return *w->session().gData; }
    TavoChart& chart() { return *w->VectorDataChart; }
    void receive(const std::string& bytes, bool checkCrc = true) {
        log().ParseData(bytes, checkCrc);
        w->Update_Data();
    }
    // A wheel turn over the chart, as the window system delivers it.
    void wheel(int delta, Qt::KeyboardModifiers mods, bool sideways = false) {
        const QPointF at(200, 100);
        const QPoint turn = sideways ? QPoint(delta, 0) : QPoint(0, delta);
        QWheelEvent e(at, chart().DataChart->mapToGlobal(at), QPoint(), turn, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        e.setTimestamp(++timestamp_); // each turn its own message
        QApplication::sendEvent(chart().DataChart, &e);
    }
    ulong timestamp_ = 1000;
};

TEST_F(ChartInWindow, theChartPaneDrawsTheShownExposure) {
    receive(record("record_v600_rf_curves.txt"));
    EXPECT_EQ(chart().CurrentExposure(), log().Exposure(1));
    EXPECT_EQ(chart().DataChart->ColumnCount(), 2);
    EXPECT_GT(chart().DataChart->RowCount(), 1000);
    // The cursors measure the log's selected exposure.
    const ChartGeometry g = chart().DataChart->geometryFor(chart().DataChart->size());
    const int32_t row = 600;
    const QPoint at(
        static_cast<int>(g.data.left() + (row - 0.5) * g.data.width() / chart().DataChart->RowCount()),
        static_cast<int>(g.data.bottom() + 0.5 -
                         chart().DataChart->value(row, 1) / 100 * (g.data.height() - 1)));
    chart().DataChart_MouseDown(1, 0, at.x() * 15.0, at.y() * 15.0);
    EXPECT_GT(chart().cursors().ARow, 0);
    // Showing an exposure drops the cursors; an empty log clears the chart.
    w->Update_Data();
    EXPECT_EQ(chart().cursors(), CursorRecord{});
    log().RemoveExposure(1);
    w->Update_Data();
    EXPECT_EQ(chart().CurrentExposure(), nullptr);
}

TEST_F(ChartInWindow, theWheelZoomsAndShiftPansOnlyTheFocusedChart) {
    receive(record("record_v600_rf_curves.txt"));
    wheel(120, {});
    EXPECT_FALSE(chart().IsZoomed()) << "the chart has not got the focus";

    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(chart().widget(), &in);
    ASSERT_EQ(w->session().focusArea, focusarea::Chart);
    wheel(120, {});
    ASSERT_TRUE(chart().IsZoomed());
    EXPECT_EQ(chart().zoom().ZoomStart, 117);
    // A sideways turn (a tilted wheel, a touchpad swipe) is no turn of the wheel: it does not zoom out.
    wheel(-120, {}, true);
    EXPECT_EQ(chart().zoom().ZoomStart, 117);
    EXPECT_EQ(chart().zoom().ZoomRows, 937);
    wheel(-120, Qt::ShiftModifier); // pans earlier
    EXPECT_EQ(chart().zoom().ZoomStart, 23);
    wheel(120, Qt::ControlModifier); // nothing
    EXPECT_EQ(chart().zoom().ZoomStart, 23);
    EXPECT_EQ(chart().zoom().ZoomRows, 937);
    wheel(-120, {}); // (0, 1124)
    wheel(-240, {});
    EXPECT_FALSE(chart().IsZoomed());
}

TEST_F(ChartInWindow, highBandwidthRedrawsTheExposureUnfiltered) {
    // R/F low averages over 36 samples; the high bandwidth draws every sample.
    std::string low = record("record_v600_rf_curves.txt");
    low.replace(low.find("R/F high"), 8, "R/F low");
    receive(low, false);
    const WaveMatrix filtered = chart().VectorData();
    EXPECT_FALSE(w->mnuHighBandwidth->isChecked());
    w->mnuHighBandwidth->trigger();
    EXPECT_TRUE(w->mnuHighBandwidth->isChecked());
    EXPECT_TRUE(chart().SkipFilter);
    EXPECT_NE(chart().VectorData(), filtered);
    w->mnuHighBandwidth->trigger();
    EXPECT_FALSE(w->mnuHighBandwidth->isChecked());
    EXPECT_FALSE(chart().SkipFilter);
    EXPECT_EQ(chart().VectorData(), filtered);
    // With an empty log the item still switches and shows the empty display.
    log().RemoveExposure(1);
    w->mnuHighBandwidth->trigger();
    EXPECT_TRUE(chart().SkipFilter);
    EXPECT_EQ(chart().CurrentExposure(), nullptr);
}

TEST_F(ChartInWindow, saveWaveformsAsSavesTheChartsPicture) {
    receive(record("record_v600_rf_curves.txt"));
    const std::string path = dataFile("waves.bmp");
    prompt.scriptFiles({path});
    w->mnuFileSageGraphAs->trigger();
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    EXPECT_EQ(prompt.fileDialogs[0].title, "Save As");
    QImageReader reader(QString::fromStdString(path), "BMP");
    EXPECT_EQ(reader.read().size(), chart().DataChart->size());
}

// Save Waveforms As chosen while another command holds the turn: the picture saved is the chart as
// it was at the choice, though by the command's turn a new exposure is drawn. The first save dialog
// starts in the folder the log's dialogs last used.
TEST_F(ChartInWindow, saveWaveformsAsSavesThePictureOfTheChoice) {
    const std::string logFile = dataFile("kept.xml");
    receive(record("record_v600_rf_curves.txt"));
    prompt.scriptFiles({logFile});
    ASSERT_TRUE(w->session().mnuFileSaveAs_Click());
    const QImage atChoice = chart().picture();
    Gate gate;
    w->commands().submit("hold", [&gate] { return heldAt(gate); });
    const std::string path = dataFile("waves.bmp");
    prompt.scriptFiles({path});
    w->mnuFileSageGraphAs->trigger();
    receive(record("record_v600_mas_curves.txt"));
    const QImage afterwards = chart().picture();
    ASSERT_TRUE(afterwards != atChoice) << "another exposure is drawn";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return w->commands().idle(); }, 5000));
    ASSERT_EQ(prompt.fileDialogs.size(), 2u);
    EXPECT_EQ(prompt.fileDialogs[1].fileName, "");
    EXPECT_EQ(prompt.fileDialogs[1].folder, dataFolder());
    const QImage saved = QImageReader(QString::fromStdString(path), "BMP").read();
    EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == atChoice.convertToFormat(QImage::Format_RGB32))
        << "the picture of the choice";
}

} // namespace
