/*
 * Records the chart calls it receives instead of drawing. DrawChart keeps a pointer to the
 * exposure, not a copy, so drawn stays readable only while that exposure lives.
 */
#include "app/chart_placeholder.h"

ChartPlaceholder::ChartPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VectorDataChart"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    setPalette(p);
}

void ChartPlaceholder::Clear() {
    drawn = nullptr;
    update();
}

void ChartPlaceholder::DrawChart(const clsExposure& Exposure, bool GainS) {
    drawn = &Exposure;
    drawnGainS = GainS;
    update();
}
