// File menu: the commands on the exposure log's file (New, Open and the recent files; Save and
// Save As run in the session, which closing and recovery share).
#include "app/main_window.h"

void frmMain::mnuFileNew_Click() {}

void frmMain::mnuFileOpen_Click() {}

void frmMain::mnuFileRecent_Click(int32_t) {}
