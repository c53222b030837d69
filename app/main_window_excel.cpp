// File menu: the exports to the spreadsheet.
#include "app/main_window.h"

void frmMain::mnuChartToExcel_Click() {}

void frmMain::mnuThisToExcel_Click() {}

void frmMain::mnuAllToExcel_Click() {}

void frmMain::ExportChartToSheet(int32_t) {}
