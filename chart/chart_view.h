// What the main window and the exposure display ask of the waveform chart. It lives with the
// chart because the chart cannot look up into the application; the chart widget implements it,
// and tests put a recording fake in its place.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

class clsExposure;
class QWidget;

class ChartView {
  public:
    virtual ~ChartView() = default;
    virtual QWidget* widget() = 0;
    virtual void Clear() = 0;
    virtual void ResetCursors() = 0;
    // Draws the exposure's waveforms; GainS: the raw channel signals with their gains instead.
    // The chart keeps the exposure and writes the kV range check of the calculation back to it.
    virtual void DrawChart(std::shared_ptr<clsExposure> Exposure, bool GainS = false) = 0;
    // Wheel steps, signed, as the wheel gives them (120 per notch); only the sign counts.
    virtual void ZoomChart(int32_t steps) = 0;
    virtual void PanChart(int32_t steps) = 0;
    // Edit > Copy with the chart focused, and File > Save Waveforms As (which is
    // savePicture(picture()): the picture is taken when the item is chosen, before the dialog).
    virtual void rmnuChartCopy_Click() {}
    virtual void rmnuChartSave_Click() {}
    virtual QImage picture() { return {}; }
    virtual void savePicture(const QImage& /*picture*/) {}
    // High Bandwidth: the filter argument of the absolute waveforms (takes effect at the next draw).
    virtual void setSkipFilter(bool) {}
    // 11 hourglass, 0 default.
    virtual void setMousePointer(int32_t) {}
};
