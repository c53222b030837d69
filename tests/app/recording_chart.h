// A chart that only remembers what the display asked of it, for tests of the display's own steps.
#pragma once

#include "app/chart_view.h"
#include "app/exposure_display.h"

#include <QWidget>

class RecordingChart : public QWidget, public ChartView {
  public:
    explicit RecordingChart(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

    QWidget* widget() override { return this; }
    void Clear() override { drawn = nullptr; }
    void ResetCursors() override { ++resets; }
    void DrawChart(std::shared_ptr<clsExposure> Exposure, bool GainS) override {
        drawn = Exposure.get();
        drawnGainS = GainS;
    }
    void ZoomChart(int32_t steps) override { zoomed += steps; }
    void PanChart(int32_t steps) override { panned += steps; }

    // Puts a recording chart in place of the panes' own.
    static DisplayPanes into(DisplayPanes panes, QWidget* parent) {
        delete panes.VectorDataChart->widget();
        panes.VectorDataChart = new RecordingChart(parent);
        return panes;
    }

    const clsExposure* drawn = nullptr;
    bool drawnGainS = false;
    int32_t resets = 0, zoomed = 0, panned = 0;
};
