// File menu: the exports to the spreadsheet.
#include "app/main_window.h"
#include "app/spreadsheet_panel.h"

// The three exports pass the press unchanged to the spreadsheet panel, which does all the work.
void frmMain::mnuChartToExcel_Click(const ExportPress& press) {
    spreadsheet_->ChartToExcel(press);
}

void frmMain::mnuThisToExcel_Click(const ExportPress& press) {
    spreadsheet_->ThisToExcel(press);
}

// Same for the whole log.
void frmMain::mnuAllToExcel_Click(const ExportPress& press) {
    spreadsheet_->AllToExcel(press);
}
