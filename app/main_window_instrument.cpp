// File > Instrument Settings: read the instrument's configuration, let the user change it, write it back.
#include "app/main_window.h"

void frmMain::mnuTavoSettings_Click() {}
