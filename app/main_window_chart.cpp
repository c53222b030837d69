// The menu items that act on the waveform chart.
#include "app/main_window.h"

void frmMain::mnuFileSageGraphAs_Click() {}

void frmMain::mnuHighBandwidth_Click() {}
