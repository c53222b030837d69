// The menu items that act on the waveform chart.
#include "app/exposure_display.h"
#include "app/main_window.h"
#include "model/data.h"

void frmMain::mnuFileSageGraphAs_Click() {
    VectorDataChart->rmnuChartSave_Click();
}

void frmMain::mnuHighBandwidth_Click() {
    highBandwidth_ = !highBandwidth_;
    mnuHighBandwidth->setChecked(highBandwidth_);
    VectorDataChart->setSkipFilter(highBandwidth_);
    const clsData& log = *session_->gData;
    // A selection a removal left behind shows nothing until the next Update_Data.
    if (log.ExpCount() <= 0 || (log.ExpSelected() >= 1 && log.ExpSelected() <= log.ExpCount()))
        display_->ShowExposure(log.ExpSelected());
}
