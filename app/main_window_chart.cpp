// The menu items that act on the waveform chart.
#include "app/main_window.h"

void frmMain::mnuFileSageGraphAs_Click() {
    VectorDataChart->rmnuChartSave_Click();
}

void frmMain::mnuHighBandwidth_Click() {
    highBandwidth_ = !highBandwidth_;
    mnuHighBandwidth->setChecked(highBandwidth_);
    VectorDataChart->setSkipFilter(highBandwidth_);
    showSelectedExposure();
}
