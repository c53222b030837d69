// File menu: the exports to the spreadsheet.
#include "app/main_window.h"
#include "app/spreadsheet_panel.h"

void frmMain::mnuChartToExcel_Click() {
    spreadsheet_->ChartToExcel();
}

void frmMain::mnuThisToExcel_Click() {
    spreadsheet_->ThisToExcel();
}

void frmMain::mnuAllToExcel_Click() {
    spreadsheet_->AllToExcel();
}
