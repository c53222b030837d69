/*
 * Shows an exposure's waveforms on a PlotSurface and lets the user zoom, pan and pick what is
 * drawn through arrow keys and a right-click menu. DrawChart stores the exposure, resets the zoom,
 * fills vectorData_ and leadRows_ for the sensor type, then calls RedrawChart. RedrawChart turns
 * repainting off, drops every series and row label, lets the view that fits the sensor and gain
 * mode rebuild the chart, then repaints. The exposure, the gain mode, the zoom window, the Draw
 * and Show flags and the cursor record are shared by all handlers. Any zoom, pan or option change
 * resets the cursors before redrawing, because a refresh removes overlay drawings.
 */
#include "chart/tavo_chart.h"

#include "model/exposure.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>

namespace {

// Twips per pixel of the chart window: mouse positions reach the handlers in twips.
constexpr double kTwipsPerPixel = 15;

// Maps a Qt button to the codes 1, 2 and 4 that the handlers compare against; any other button
// gives 0.
int32_t vbButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Builds a bit mask with Shift as 1, Control as 2 and Alt as 4; for example, Shift with Alt gives
// 5.
int32_t vbShift(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

TavoChart::TavoChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VectorDataChart"));
    setFocusPolicy(Qt::StrongFocus);
    DataChart = new PlotSurface(this);
    DataChart->setObjectName(QStringLiteral("DataChart"));
    // The arrow keys must reach the chart's own key handler whichever part was clicked.
    DataChart->setFocusPolicy(Qt::StrongFocus);
    DataChart->setFocusProxy(this);
    // Pixel positions from the surface are scaled to twips, so a press at (10, 4) reaches
    // DataChart_MouseDown as (150, 60).
    connect(DataChart, &PlotSurface::mousePressed, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPointF pos) {
                DataChart_MouseDown(vbButton(b), vbShift(m), pos.x() * kTwipsPerPixel,
                                    pos.y() * kTwipsPerPixel);
            });
    connect(DataChart, &PlotSurface::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPointF pos, QPoint global) {
                // Only a right-button release gets through, and DataChart_MouseUp runs first so
                // the menu ticks match the current flags before the menu pops up.
                if (vbButton(b) != 2) return;
                DataChart_MouseUp(2, vbShift(m), pos.x() * kTwipsPerPixel, pos.y() * kTwipsPerPixel);
                rmnuChartRightClick->popup(global);
            });
    createMenu();

    // The surface starts with a 1x1 matrix, so it has data to draw before any exposure arrives,
    // and its grid and legend follow the flags' initial values.
    DataChart->setBackdrop(kBackdrop);
    ApplyGridAndLegend();
    DataChart->setChartData(WaveMatrix(1, 1));
}

TavoChart::~TavoChart() = default;

// Some items are created hidden (the radiation grid and the three single-curve Draw items), yet
// their handlers are still connected.
void TavoChart::createMenu() {
    rmnuChartRightClick = new QMenu(QStringLiteral("ChartRightClick"), this);
    QMenu* m = rmnuChartRightClick;
    // Adds one action to the menu; by default it cannot be checked and is visible.
    const auto item = [m](const QString& text, bool checkable = false, bool visible = true) {
        QAction* a = m->addAction(text);
        a->setCheckable(checkable);
        a->setVisible(visible);
        return a;
    };
    rmnuChartCopy = item(QStringLiteral("Copy Waveforms"));
    rmnuChartSave = item(QStringLiteral("Save Waveforms As..."));
    m->addSeparator();
    rmnuShowXLabels = item(QStringLiteral("Show X Labels"), true);
    rmnuShowLegend = item(QStringLiteral("Show Legend"), true);
    rmnuShowPrimaryGrid = item(QStringLiteral("Show Grid"), true);
    rmnuShowSecondaryGrid = item(QStringLiteral("Show Radiation Grid"), true, false);
    m->addSeparator();
    rmnuRadiationkv = item(QStringLiteral("kV and Radiation"), true);
    rmnumARadiation = item(QStringLiteral("Radiation and mA"), true);
    rmnukVmA = item(QStringLiteral("mA and kV"), true);
    rmnuDrawKvp = item(QStringLiteral("Draw kV"), true, false);
    rmnuDrawRadiation = item(QStringLiteral("Draw Radiation"), true, false);
    rmnuDrawmA = item(QStringLiteral("Draw mA"), true, false);
    m->addSeparator();
    rmnuUnZoomAll = item(QStringLiteral("UnZoom all"));
    // The design-time ticks; a right click sets them anew.
    for (QAction* a : {rmnuShowXLabels, rmnuShowPrimaryGrid, rmnuRadiationkv, rmnuDrawKvp, rmnuDrawRadiation})
        a->setChecked(true);

    // Connects an action's triggered signal to a parameterless member handler.
    const auto on = [this](QAction* a, void (TavoChart::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(rmnuChartCopy, &TavoChart::rmnuChartCopy_Click);
    on(rmnuChartSave, &TavoChart::rmnuChartSave_Click);
    on(rmnuShowXLabels, &TavoChart::rmnuShowXLabels_Click);
    on(rmnuShowLegend, &TavoChart::rmnuShowLegend_Click);
    on(rmnuShowPrimaryGrid, &TavoChart::rmnuShowPrimaryGrid_Click);
    on(rmnuShowSecondaryGrid, &TavoChart::rmnuShowSecondaryGrid_Click);
    on(rmnuRadiationkv, &TavoChart::rmnuRadiationkv_Click);
    on(rmnumARadiation, &TavoChart::rmnumARadiation_Click);
    on(rmnukVmA, &TavoChart::rmnukVmA_Click);
    on(rmnuDrawKvp, &TavoChart::rmnuDrawKvp_Click);
    on(rmnuDrawRadiation, &TavoChart::rmnuDrawRadiation_Click);
    on(rmnuDrawmA, &TavoChart::rmnuDrawmA_Click);
    on(rmnuUnZoomAll, &TavoChart::rmnuUnZoomAll_Click);
}

// Replaces the data with a 1x2 placeholder and forgets the exposure, so a later RedrawChart takes
// its no-exposure branch and only clears the titles.
void TavoChart::Clear() {
    DataChart->setChartData(WaveMatrix(1, 2));
    DataChart->setRowLabels(nullptr); // the times were those of the exposure shown
    ClearAxisTitles();
    leadRows_ = 0;
    zoom_ = ZoomWindow{};
    exposure_.reset();
    ResetCursors();
}

void TavoChart::ClearAxisTitles() {
    for (ChartAxis a : {ChartAxis::X, ChartAxis::Y, ChartAxis::Y2})
        DataChart->axis(a).Title.clear();
}

void TavoChart::ResetCursors() {
    // Clears the saved cursor positions as well as the overlay that draws them.
    cursors_ = CursorRecord{};
    // No cursor shows until the user places one again.
    DataChart->clearOverlay();
}

// A null exposure goes to Clear instead. Every new exposure starts unzoomed.
void TavoChart::DrawChart(std::shared_ptr<clsExposure> Exposure, bool GainS) {
    if (!Exposure) return Clear();
    exposure_ = std::move(Exposure);
    gainView_ = GainS;
    zoom_.ZoomRows = 0;
    zoom_.ZoomStart = 0;
    clsExposure& e = *exposure_;
    // The filter flag is passed only to the CalculateVectorsAbs variants.
    const int32_t Filter = SkipFilter ? 1 : 0;
    if (gainView_) {
        if (e.ExpSensor == sensor::mAs) {
            // The number of lead rows depends on the sensor: 450 for an mAs sensor and 90 for the
            // others.
            leadRows_ = 450;
            e.CalculateVectorsGainS(vectorData_, 0, 90);
        } else {
            leadRows_ = 90;
            e.CalculateVectorsGainS(vectorData_, 0, 450);
        }
    } else {
        switch (e.ExpSensor) {
        case sensor::RfHigh:
        case sensor::RfLow:
        case sensor::Mammography:
        case sensor::None:
            leadRows_ = 90;
            if (e.IsV123())
                e.CalculateVectorsAbs(vectorData_, 90, 90, Filter);
            else
                e.CalculateVectors(vectorData_, 90, 90);
            break;
        case sensor::mAs:
            leadRows_ = 450;
            e.CalculateVectorsAbs(vectorData_, 450, 450, Filter);
            break;
        default:
            break; // no waveforms: the matrix stays as it was and no view shows it
        }
    }
    RedrawChart();
}

void TavoChart::RedrawChart() {
    // An exposure without an mA curve can only show kV and radiation; the choice stays so.
    if (exposure_ && exposure_->pK_mas == 0) {
        DrawmA = false;
        DrawKvp = true;
        DrawRadiation = true;
    }
    // Turning off repainting stops the column reset and the view build below from being drawn one
    // step at a time.
    DataChart->setRepaint(false);
    // Drops every series so that each view adds only the columns it draws.
    DataChart->setColumnCount(0);
    // The view labels its rows anew; without a view no times of an earlier exposure stay.
    DataChart->setRowLabels(nullptr);
    if (exposure_) {
        if (gainView_) {
            DrawChartGainIndex();
        } else {
            switch (exposure_->ExpSensor) {
            case sensor::RfHigh:
            case sensor::RfLow:
            case sensor::Mammography:
            case sensor::None:
                DrawChartRadiation();
                break;
            case sensor::mAs:
                DrawChartmA();
                break;
            default:
                ClearAxisTitles(); // a light reading: no curves, and no titles of the one before
                break;
            }
        }
    } else {
        ClearAxisTitles();
    }
    DataChart->setRepaint(true);
    // Refresh also removes overlay drawings, so callers that keep cursors must draw them again
    // afterwards.
    DataChart->Refresh();
}

// The X grid stays on if either the primary or the secondary grid is on; for example, with only
// the secondary grid on, Y has no major grid while Y2 and X are drawn solid.
void TavoChart::ApplyGridAndLegend() {
    ChartAxisSettings& y = DataChart->axis(ChartAxis::Y);
    y.MajorGrid = ShowPrimaryGrid ? ChartPen::Solid : ChartPen::None;
    y.MinorGridWidth = ShowPrimaryGrid ? 1 : 0;
    ChartAxisSettings& y2 = DataChart->axis(ChartAxis::Y2);
    y2.MajorGrid = y2.MinorGrid = ShowSecondaryGrid ? ChartPen::Solid : ChartPen::None;
    ChartAxisSettings& x = DataChart->axis(ChartAxis::X);
    const bool xGrid = ShowPrimaryGrid || ShowSecondaryGrid;
    x.MajorGrid = xGrid ? ChartPen::Solid : ChartPen::None;
    x.MinorGridWidth = xGrid ? 1 : 0;
    DataChart->setShowLegend(ShowLegend);
}

void TavoChart::ZoomChart(int32_t steps) {
    // Zooming needs an exposure and more than 10 rows. The cursors are reset because their
    // positions refer to the old row window.
    if (!exposure_ || DataChart->RowCount() <= 10) return;
    zoomStep(zoom_, steps);
    ResetCursors();
    RedrawChart();
}

void TavoChart::PanChart(int32_t steps) {
    // Panning additionally requires the chart to be zoomed already.
    if (!exposure_ || DataChart->RowCount() <= 10 || !IsZoomed()) return;
    panStep(zoom_, steps);
    ResetCursors();
    RedrawChart();
}

void TavoChart::rmnuUnZoomAll_Click() {
    unzoomAll(zoom_);
    ResetCursors();
    RedrawChart();
}

// After the flag is flipped, all grid and legend settings are applied again from the flags, not
// just the one that changed.
void TavoChart::toggleAndRedraw(bool& option) {
    option = !option;
    ApplyGridAndLegend();
    ResetCursors();
    RedrawChart();
}

// Sets the three Draw flags together; RedrawChart may still override them when the exposure has no
// mA curve. Cursors are drawn again afterwards because the redraw's refresh removed them.
void TavoChart::choosePair(bool radiation, bool kvp, bool ma, bool hourglass) {
    DrawRadiation = radiation;
    DrawKvp = kvp;
    DrawmA = ma;
    if (hourglass) MousePointer(11);
    RedrawChart();
    if (hourglass) MousePointer(0);
    RepaintCursors(true);
}

void TavoChart::MousePointer(int32_t pointer) {
    // Only code 11 shows the wait cursor; any other value restores the default cursor.
    if (pointer == 11)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TavoChart::keyPressEvent(QKeyEvent* e) {
    // Up and Down step the zoom by +1 and -1, Right and Left pan by +1 and -1. The event is
    // accepted only for these four keys.
    switch (e->key()) {
    case Qt::Key_Up:
        ZoomChart(1);
        break;
    case Qt::Key_Down:
        ZoomChart(-1);
        break;
    case Qt::Key_Right:
        PanChart(1);
        break;
    case Qt::Key_Left:
        PanChart(-1);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TavoChart::resizeEvent(QResizeEvent* e) {
    // The plot surface always fills the whole widget.
    DataChart->setGeometry(QRect(QPoint(0, 0), e->size()));
    QWidget::resizeEvent(e);
}

void TavoChart::DataChart_MouseUp(int32_t Button, int32_t, double, double) {
    // Each pair item is ticked only when both of its flags are set; for example, with radiation
    // and kV on and mA off, only "kV and Radiation" is ticked.
    if (Button != 2) return;
    rmnuDrawmA->setChecked(DrawmA);
    rmnuDrawKvp->setChecked(DrawKvp);
    rmnuDrawRadiation->setChecked(DrawRadiation);
    rmnuRadiationkv->setChecked(DrawRadiation && DrawKvp);
    rmnumARadiation->setChecked(DrawRadiation && DrawmA);
    rmnukVmA->setChecked(DrawKvp && DrawmA);
    // Without an exposure, the enabled state of the two mA pair items stays as it was last set.
    if (exposure_) {
        const bool hasmA = exposure_->pK_mas != 0;
        rmnumARadiation->setEnabled(hasmA);
        rmnukVmA->setEnabled(hasmA);
    }
    rmnuShowXLabels->setChecked(ShowXLabels);
    rmnuShowPrimaryGrid->setChecked(ShowPrimaryGrid);
    rmnuShowSecondaryGrid->setChecked(ShowSecondaryGrid);
    rmnuShowLegend->setChecked(ShowLegend);
}
