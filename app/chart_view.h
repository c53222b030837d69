// What the exposure display asks of the waveform chart. The chart widget implements it; until
// the chart exists a placeholder stands in.
#pragma once

#include <cstdint>

class clsExposure;
class QWidget;

class ChartView {
  public:
    virtual ~ChartView() = default;
    virtual QWidget* widget() = 0;
    virtual void Clear() = 0;
    virtual void ResetCursors() = 0;
    // Draws the exposure's waveforms; GainS: the raw channel signals with their gains instead.
    virtual void DrawChart(const clsExposure& Exposure, bool GainS) = 0;
    // Wheel steps, signed, as the wheel gives them (120 per notch).
    virtual void ZoomChart(int32_t steps) = 0;
    virtual void PanChart(int32_t steps) = 0;
    // Edit > Copy with the chart focused, and File > Save Waveforms As.
    virtual void rmnuChartCopy_Click() {}
    virtual void rmnuChartSave_Click() {}
    // High Bandwidth: the filter argument of the absolute waveforms (takes effect at the next draw).
    virtual void setSkipFilter(bool) {}
    // 11 hourglass, 0 default.
    virtual void setMousePointer(int32_t) {}
};
