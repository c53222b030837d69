// Stands in for the waveform chart: a dark pane that remembers what it was asked to do.
#pragma once

#include "app/chart_view.h"

#include <QWidget>

class ChartPlaceholder : public QWidget, public ChartView {
    Q_OBJECT
  public:
    explicit ChartPlaceholder(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void Clear() override;
    void ResetCursors() override { ++resets; }
    void DrawChart(const clsExposure& Exposure, bool GainS) override;
    void ZoomChart(int32_t steps) override { zoomed += steps; }
    void PanChart(int32_t steps) override { panned += steps; }

    // What happened so far.
    const clsExposure* drawn = nullptr;
    bool drawnGainS = false;
    int32_t resets = 0, zoomed = 0, panned = 0;
};
