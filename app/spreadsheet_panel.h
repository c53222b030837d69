// The main window's spreadsheet panel: the book and sheet lists, the start cell, New Book, Get
// active cell and Send, and the exports behind them and behind the File menu's items. It owns the
// spreadsheet (LibreOffice Calc of the user's profile unless a test gives another one) and the
// export that the exposure log's undo and redo and the exposure arrival call.
#pragma once

#include "excel/automation.h"
#include "excel/panel_view.h"
#include "excel/spreadsheet_export.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class frmMain;
class QComboBox;
class QProgressDialog;

class SpreadsheetPanel : public QObject, public excel::PanelView {
    Q_OBJECT
  public:
    // backend: null for LibreOffice Calc of the user's own profile.
    SpreadsheetPanel(frmMain& window, excel::Backend* backend);
    ~SpreadsheetPanel() override;

    excel::SpreadsheetExport& exporter() { return *export_; }
    excel::Automation& automation() { return *automation_; }

    // Start-up: no book remembered yet.
    void resetState();
    // False when the spreadsheet was busy (told, the list left alone).
    bool RefreshBookList();
    void RefreshSheetList();
    void UpdateBooksAndSheets();
    // Link start: automatic sending is on while the chosen book is open.
    bool chosenBookOpen();

    void boxInitExcel_Click();
    void boxSelectedExcel_Click();
    void boxSendExcel_Click();
    // The File menu's exports (Send reaches them too).
    void ChartToExcel();
    void ThisToExcel();
    void AllToExcel();

    // --- PanelView ---
    std::string strBook() override;
    std::string strSheet() override;
    std::string startCellBoxText() override;
    void setStartCellBoxText(const std::string& text) override;
    void selectStartCellBox() override;
    void showProgress(int32_t min, int32_t max, int32_t value) override;
    void setProgress(int32_t value) override;
    void hideProgress() override;
    void setMousePointer(int32_t pointer) override;
    bool highBandwidth() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    class Wait;
    class ChartCurves;
    void combBooks_GotFocus();
    void combBooks_DropDown();
    void combBooks_Click();
    void busyMessage();
    int refill(QComboBox* list, const std::function<std::vector<std::string>()>& names, const char* sentinel);

    frmMain& w_;
    std::unique_ptr<excel::Backend> ownBackend_;
    excel::Backend* backend_;
    std::unique_ptr<Wait> wait_;
    std::unique_ptr<ChartCurves> curves_;
    std::unique_ptr<excel::Automation> automation_;
    std::unique_ptr<excel::SpreadsheetExport> export_;
    bool applying_ = false;
    int rememberedIndex_ = -1;
    std::string rememberedText_;
};
