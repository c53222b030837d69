/*
 * Drives the main window's exposure panes from the log. ShowExposure builds an ExposureContent and
 * copies it into grid, settings line, chart, comment box and tiles, then picks the kV notice. The
 * event filter keeps the shared focus-area integer in step with the grid, settings line and chart.
 * MouseWheel reads that area to choose zoom or pan. Window-side steps such as the caption and the
 * layout are optional callbacks, each called only when set.
 */
#include "app/exposure_display.h"

#include "app/exposure_content.h"
#include "app/large_values.h"
#include "app/value_grid.h"
#include "chart/tavo_chart.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/qt/qt_prompt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// Indexed by chartNotice's result. Entry 0 is never made visible.
const char* const kChartInfoTexts[3] = {"", "kV waveform displayed for reference only",
                                        "kV waveform not displayed"};

// Text panes may be null in DisplayPanes, so every write goes through here.
void setText(QLineEdit* box, const std::string& text) {
    if (box) box->setText(platform::toQt(text));
}

} // namespace

void darkPaneLook(QLineEdit* box) {
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(60, 60, 60));
    p.setColor(QPalette::Text, Qt::white);
    box->setPalette(p);
}

void commentPaneLook(QLineEdit* box) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(240, 240, 240));
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
}

// MouseKeys must match exactly: Shift together with any button held (for example 5, left plus
// Shift) does nothing.
WheelAction wheelAction(int32_t focusArea, int32_t MouseKeys) {
    if (focusArea != focusarea::Chart) return WheelAction::None;
    if (MouseKeys == 0) return WheelAction::Zoom;
    if (MouseKeys == 4) return WheelAction::Pan;
    return WheelAction::None;
}

// The bits combine by OR, so left and right together give 3.
int32_t mouseKeyState(bool left, bool right, bool middle, bool shift, bool ctrl) {
    return (left ? 1 : 0) | (right ? 2 : 0) | (shift ? 4 : 0) | (ctrl ? 8 : 0) | (middle ? 16 : 0);
}

DisplayPanes DisplayPanes::create(QWidget* parent) {
    DisplayPanes p;
    p.DataGrid = new ValueGridView(parent);
    p.PictureGrid = new LargeValuesView(parent);
    p.txtTavoSettings = new QLineEdit(parent);
    darkPaneLook(p.txtTavoSettings);
    p.txtComment = new QLineEdit(parent);
    commentPaneLook(p.txtComment);
    p.txtComment->setText(QString::fromLatin1(kCommentPlaceholder));
    // The notices start hidden; ShowChartInfo decides which one appears.
    for (int i = 0; i < 3; ++i) {
        p.txtChartInfo[i] = new QLineEdit(QString::fromLatin1(kChartInfoTexts[i]), parent);
        darkPaneLook(p.txtChartInfo[i]);
        p.txtChartInfo[i]->hide();
    }
    p.VectorDataChart = new TavoChart(parent);
    return p;
}

ExposureDisplay::ExposureDisplay(ProgramContext& ctx, LogSource log, DisplayPanes panes, int32_t& focusArea,
                                 QObject* parent)
    : QObject(parent), ctx_(ctx), log_(std::move(log)), panes_(panes), focusArea_(focusArea) {
    // Only the grid, the settings line and the chart widget are watched. Focus going to any other
    // pane arrives as a FocusOut of a watched pane and sets the area to None.
    for (QWidget* w : {static_cast<QWidget*>(panes_.DataGrid), static_cast<QWidget*>(panes_.txtTavoSettings),
                       panes_.VectorDataChart ? panes_.VectorDataChart->widget() : nullptr})
        if (w) w->installEventFilter(this);
    for (QLineEdit* box : panes_.txtChartInfo)
        if (box) box->setFocusPolicy(Qt::NoFocus);
}

bool ExposureDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // A menu taking the keyboard for a moment is no leaving of the pane: Edit > Copy must
        // still see which pane the user was in.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason)
            return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        int32_t area = focusarea::None;
        // Any watched object that is neither the grid nor the settings line is taken to be the
        // chart.
        if (watched == panes_.DataGrid)
            area = focusarea::Grid;
        else if (watched == panes_.txtTavoSettings)
            area = focusarea::Settings;
        else
            area = focusarea::Chart;
        // Qt sends the old pane's FocusOut before the new pane's FocusIn, so moving between two
        // watched panes ends with the new area.
        focusArea_ = event->type() == QEvent::FocusIn ? area : focusarea::None;
    }
    // The events are never swallowed; the panes still get them.
    return QObject::eventFilter(watched, event);
}

void ExposureDisplay::Update_Data() {
    clsData& data = log_();
    // Selects the newest exposure (the last index), or 0 when the log is empty. The status is
    // updated before showing and the layout is done after.
    data.ExpSelected(data.ExpCount() > 0 ? data.ExpCount() : 0);
    if (UpdateExposureStatus) UpdateExposureStatus();
    ShowExposure(data.ExpSelected());
    if (ArrangeControls) ArrangeControls();
}

void ExposureDisplay::ShowExposure(int32_t index) {
    clsData& data = log_();
    ChartView* chart = panes_.VectorDataChart;
    // Hiding the notices first means neither an empty log nor a failure later on leaves a notice
    // from the previous exposure visible.
    ShowChartInfo(0);
    if (data.ExpCount() <= 0) {
        clearPanes();
        return;
    }
    pointer(11);
    const auto e = data.Exposure(index);
    if (chart) chart->ResetCursors();
    if (focusArea_ == focusarea::Grid) {
        // The grid is about to be rebuilt under the user's hands.
        if (panes_.boxStartStop)
            panes_.boxStartStop->setFocus();
        else
            panes_.DataGrid->clearFocus();
        // Set here directly, so the wheel and Copy see no pane while the grid is rebuilt.
        focusArea_ = focusarea::None;
    }

    // All texts are built before any pane is touched.
    const ExposureContent content = exposureContent(*e, ctx_, names_);
    panes_.DataGrid->setRows(content.rows);
    setText(panes_.txtTavoSettings, content.settings);
    if (chart) chart->DrawChart(e, gainS_);
    // The notice reads the kV range check, which drawing the chart has just made.
    ShowChartInfo(chartNotice(*e, ctx_.DisplayReferenceKv));
    setText(panes_.txtComment, content.comment);
    panes_.PictureGrid->setTiles(content.tiles);
    if (DisplayCaption) DisplayCaption();
    pointer(0);
}

void ExposureDisplay::clearPanes() {
    if (ChartView* chart = panes_.VectorDataChart) chart->Clear();
    // The placeholder written here is the same text exposureContent uses for an empty comment.
    panes_.DataGrid->clearAll();
    panes_.PictureGrid->setTiles({});
    setText(panes_.txtComment, kCommentPlaceholder);
    setText(panes_.txtTavoSettings, "");
}

void ExposureDisplay::ShowChartInfo(int32_t i, const std::string&) {
    for (int32_t j = 0; j < static_cast<int32_t>(panes_.txtChartInfo.size()); ++j) {
        QLineEdit* box = panes_.txtChartInfo[static_cast<size_t>(j)];
        if (!box) continue;
        // Any i outside 1 to 2, including 0, leaves every box hidden. With i = 2, only the third
        // box shows.
        box->hide();
        box->setVisible(j == i && j > 0);
    }
}

void ExposureDisplay::MouseWheel(int32_t MouseKeys, int32_t Rotation, int32_t, int32_t) {
    // The key state is recorded even without a chart, for the debug box.
    lastMouseKeys_ = MouseKeys;
    ChartView* chart = panes_.VectorDataChart;
    if (!chart) return;
    switch (wheelAction(focusArea_, MouseKeys)) {
    case WheelAction::Zoom:
        chart->ZoomChart(Rotation);
        break;
    case WheelAction::Pan:
        chart->PanChart(Rotation);
        break;
    case WheelAction::None:
        break;
    }
}

void ExposureDisplay::chkDbgGainS_Click(bool checked) {
    gainS_ = checked;
    const clsData& data = log_();
    // A selection a removal left behind shows nothing until the next Update_Data.
    if (data.ExpCount() <= 0 || (data.ExpSelected() >= 1 && data.ExpSelected() <= data.ExpCount()))
        ShowExposure(data.ExpSelected());
}
