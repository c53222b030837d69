// The waveform chart: shows the radiation, kV and mA curves of one exposure against time on the
// plotting surface, with zoom and pan over the time axis (keys, the host's wheel, a menu item), a
// context menu that picks the pair of curves, grid, legend and time labels, two measuring
// cursors, and copies of the picture to the clipboard and to a bitmap file.
//
// The control core lives in tavo_chart.cpp, the three views in chart_views.cpp, the measuring
// cursors in chart_cursors.cpp, copy and save in chart_picture.cpp.
#pragma once

#include "chart/chart_view.h"
#include "chart/plot_surface.h"
#include "chart/zoom_window.h"
#include "model/waveform_matrix.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class clsData;
class clsExposure;
class QAction;
class QMenu;
struct ProgramContext;
namespace platform {
class Prompt;
}

// The two measuring cursors: where each was pressed (twips from the chart's left edge) and the
// chart row of the data point hit; 0 = not placed.
struct CursorRecord {
    int32_t AX = 0, ARow = 0;
    int32_t BX = 0, BRow = 0;
    bool operator==(const CursorRecord&) const = default;
};

class TavoChart : public QWidget, public ChartView {
    Q_OBJECT
  public:
    explicit TavoChart(QWidget* parent = nullptr);
    ~TavoChart() override;

    // What the chart reads of the program: the log whose selected exposure the cursors measure
    // (the current one, asked for each time), the settings (DisplayReferenceKv) and the prompts
    // of the save command. Each may stay unset: the cursors then measure the exposure shown, the
    // settings count as defaults and saving shows no dialog.
    void setLog(std::function<const clsData*()> log) { log_ = std::move(log); }
    void setSettings(const ProgramContext* settings) { settings_ = settings; }
    void setPrompt(platform::Prompt* prompt) { prompt_ = prompt; }
    // The folder the save dialog starts in before a name was chosen there (unset: the home folder).
    void setDialogFolder(std::function<std::string()> folder) { dialogFolder_ = std::move(folder); }

    // Options; they take effect at the next redraw.
    bool ShowXLabels = true;
    bool ShowYLabels = false; // kept for the host; the chart does not read it
    bool DrawmA = false;
    bool DrawKvp = true;
    bool DrawRadiation = true;
    bool ShowPrimaryGrid = true;
    bool ShowSecondaryGrid = false;
    bool ShowLegend = false;
    bool SkipFilter = false;

    // The host's commands.
    QWidget* widget() override { return this; }
    void Clear() override;
    void ResetCursors() override;
    // Draws both cursors as they stand; with refreshchart the chart first drops earlier drawings.
    void RepaintCursors(bool refreshchart = true);
    void DrawChart(std::shared_ptr<clsExposure> Exposure, bool GainS = false) override;
    bool IsZoomed() const { return zoom_.IsZoomed(); }
    void DrawChartRadiation();
    void rmnuChartCopy_Click() override;
    void MousePointer(int32_t pointer);
    void ZoomChart(int32_t steps) override;
    void PanChart(int32_t steps) override;
    void rmnuChartSave_Click() override;
    QImage picture() override;
    void savePicture(const QImage& picture) override;
    void setSkipFilter(bool on) override { SkipFilter = on; }
    void setMousePointer(int32_t pointer) override { MousePointer(pointer); }

    // The inner chart and the context menu with its items.
    PlotSurface* DataChart = nullptr;
    QMenu* rmnuChartRightClick = nullptr;
    QAction *rmnuChartCopy = nullptr, *rmnuChartSave = nullptr, *rmnuShowXLabels = nullptr,
            *rmnuShowLegend = nullptr, *rmnuShowPrimaryGrid = nullptr, *rmnuShowSecondaryGrid = nullptr,
            *rmnuRadiationkv = nullptr, *rmnumARadiation = nullptr, *rmnukVmA = nullptr,
            *rmnuDrawKvp = nullptr, *rmnuDrawRadiation = nullptr, *rmnuDrawmA = nullptr,
            *rmnuUnZoomAll = nullptr;

    // State, for the host's tools and tests.
    const std::shared_ptr<clsExposure>& CurrentExposure() const { return exposure_; }
    bool GainView() const { return gainView_; }
    int32_t LeadRows() const { return leadRows_; }
    const WaveMatrix& VectorData() const { return vectorData_; }
    const ZoomWindow& zoom() const { return zoom_; }
    const CursorRecord& cursors() const { return cursors_; }
    // The trace of the last placing press (never shown).
    const std::string& Text1() const { return text1_; }
    // The name the save dialog offers (the one chosen last time).
    const std::string& lastSaveName() const { return saveName_; }

    // The context menu's items (the hidden ones have no way to be chosen but these).
    void rmnuShowXLabels_Click() { toggleAndRedraw(ShowXLabels); }
    void rmnuShowLegend_Click() { toggleAndRedraw(ShowLegend); }
    void rmnuShowPrimaryGrid_Click() { toggleAndRedraw(ShowPrimaryGrid); }
    void rmnuShowSecondaryGrid_Click() { toggleAndRedraw(ShowSecondaryGrid); }
    void rmnuRadiationkv_Click() { choosePair(true, true, false, true); }
    void rmnumARadiation_Click() { choosePair(true, false, true, false); }
    void rmnukVmA_Click() { choosePair(false, true, true, false); }
    void rmnuDrawKvp_Click() { choosePair(DrawRadiation, !DrawKvp, DrawmA, false); }
    void rmnuDrawRadiation_Click() { choosePair(!DrawRadiation, DrawKvp, DrawmA, false); }
    void rmnuDrawmA_Click() { choosePair(DrawRadiation, DrawKvp, !DrawmA, false); }
    void rmnuUnZoomAll_Click();

    // The handlers of the inner chart's mouse events: Button 1 left, 2 right, 4 middle; Shift 1
    // Shift, 2 Ctrl, 4 Alt; X and Y in twips from the chart's top-left corner.
    void DataChart_MouseDown(int32_t Button, int32_t Shift, double X, double Y);
    void DataChart_MouseUp(int32_t Button, int32_t Shift, double X, double Y);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // The backdrop of the chart, empty or showing a view.
    static constexpr QColor kBackdrop{243, 243, 243};

    void createMenu();
    void RedrawChart();
    void ApplyGridAndLegend();
    // The label, legend and grid items: toggle, then these three steps.
    void toggleAndRedraw(bool& option);
    // The curve items: the pair, a redraw and the cursors again.
    void choosePair(bool radiation, bool kvp, bool ma, bool hourglass);
    // Views.
    void commonStart();
    void commonEnd(int32_t divisions);
    void SetRowLabels();
    void DrawChartmA();
    void DrawChartGainIndex();
    // An empty chart (no exposure, or one without waveforms) names no axis.
    void ClearAxisTitles();
    bool kvCurveShown() const;
    // The exposure the cursors measure: the log's selected one, or the one shown without a log.
    const clsExposure* measuredExposure() const;

    std::function<const clsData*()> log_;
    std::function<std::string()> dialogFolder_;
    const ProgramContext* settings_ = nullptr;
    platform::Prompt* prompt_ = nullptr;

    std::shared_ptr<clsExposure> exposure_;
    int32_t leadRows_ = 0;
    WaveMatrix vectorData_;
    WaveMatrix chartMatrix_;
    ZoomWindow zoom_;
    bool gainView_ = false;
    CursorRecord cursors_;
    std::string text1_;
    std::string saveName_;
};
