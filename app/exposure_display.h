// Shows one exposure of the log in the main window's panes: value grid, large-value tiles,
// settings line, chart with its kV notices, and comment box; keeps track of which pane has the
// keyboard focus and turns wheel turns over the focused chart into zoom and pan.
#pragma once

#include "app/log_source.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class ChartView;
class LargeValuesView;
class NameReplacements;
class QLineEdit;
class QWidget;
class ValueGridView;
struct ProgramContext;

// The panes the display fills. The window creates and places them; create() makes a set of its
// own (for tests and tools). Every member but the grid and the tiles may be null.
struct DisplayPanes {
    ValueGridView* DataGrid = nullptr;
    LargeValuesView* PictureGrid = nullptr;
    QLineEdit* txtTavoSettings = nullptr;
    QLineEdit* txtComment = nullptr;
    std::array<QLineEdit*, 3> txtChartInfo{};
    ChartView* VectorDataChart = nullptr;
    QWidget* boxStartStop = nullptr; // takes the focus from the grid while the grid is rebuilt

    // A complete set as children of parent, with the waveform chart and no start/stop button.
    static DisplayPanes create(QWidget* parent);
};

// The looks of the text panes: the settings line and the kV notices read-only, white on the
// window's background; the comment box dark on light grey. The notices are read, not used:
// the keyboard passes them by.
void darkPaneLook(QLineEdit* box);
void commentPaneLook(QLineEdit* box);

// The focus area: which pane has the keyboard focus.
namespace focusarea {
constexpr int32_t None = 0;
constexpr int32_t Grid = 1;
constexpr int32_t Chart = 2;
constexpr int32_t Settings = 3;
} // namespace focusarea

// What a wheel turn does: only over a focused chart, zoom without keys and pan with Shift.
enum class WheelAction { None, Zoom, Pan };
WheelAction wheelAction(int32_t focusArea, int32_t MouseKeys);
// The MK_* key state of a wheel message: buttons 1 left, 2 right, 16 middle; 4 Shift, 8 Ctrl.
int32_t mouseKeyState(bool left, bool right, bool middle, bool shift, bool ctrl);

class ExposureDisplay : public QObject {
    Q_OBJECT
  public:
    // focusArea: the window's focus area, kept up to date by the panes' focus events.
    ExposureDisplay(ProgramContext& ctx, LogSource log, DisplayPanes panes, int32_t& focusArea,
                    QObject* parent = nullptr);

    void setNames(const NameReplacements* names) { names_ = names; }
    const DisplayPanes& panes() const { return panes_; }

    // Selects the newest exposure and shows it, then lays the window out again.
    void Update_Data();
    // Shows exposure index (1-based) and leaves the selection alone; an empty log shows nothing.
    void ShowExposure(int32_t index);
    // Shows no exposure: empties chart, grid, tiles and settings line; the comment box shows its
    // placeholder.
    void clearPanes();
    // Makes notice i (1 or 2) the only visible one; 0 hides all. text is not used.
    void ShowChartInfo(int32_t i, const std::string& text = {});
    void MouseWheel(int32_t MouseKeys, int32_t Rotation, int32_t xPos, int32_t yPos);
    // The hidden debug check box: redraws the chart with raw signals and gains.
    void chkDbgGainS_Click(bool checked);
    bool GainS() const { return gainS_; }
    // The key state of the last wheel message (the hidden debug box's text).
    int32_t lastMouseKeys() const { return lastMouseKeys_; }

    // What the window does for these steps; each may stay empty.
    std::function<void()> UpdateExposureStatus;
    std::function<void()> ArrangeControls;
    std::function<void()> DisplayCaption;
    std::function<void(int32_t)> SetMousePointer;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pointer(int32_t p) {
        if (SetMousePointer) SetMousePointer(p);
    }

    ProgramContext& ctx_;
    LogSource log_;
    DisplayPanes panes_;
    int32_t& focusArea_;
    const NameReplacements* names_ = nullptr;
    bool gainS_ = false;
    int32_t lastMouseKeys_ = 0;
};
