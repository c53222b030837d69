// The menu items that act on the waveform chart.
#include "app/main_window.h"

void frmMain::mnuFileSageGraphAs_Click(const QImage& picture) {
    VectorDataChart->savePicture(picture);
}

void frmMain::mnuHighBandwidth_Click() {
    highBandwidth_ = !highBandwidth_;
    mnuHighBandwidth->setChecked(highBandwidth_);
    VectorDataChart->setSkipFilter(highBandwidth_);
    showSelectedExposure();
}
