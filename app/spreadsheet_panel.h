// The main window's spreadsheet panel: the book and sheet lists, the start cell, New Book, Get
// active cell and Send, and the exports behind them and behind the File menu's items. It owns the
// spreadsheet (LibreOffice Calc of the user's profile unless a test gives another one), the thread
// that talks to it, and the export that the exposure log's undo and redo and the exposure arrival
// call.
//
// Nothing here waits for the spreadsheet: every refresh of the lists, New Book, Get active cell,
// the check at Start and every export is a job on the spreadsheet's thread, and the panel shows
// what each one brings back when it comes. The sheet list always follows the book the list shows,
// and so do the rows of arriving exposures.
//
// Threads: the panel lives on the window's thread, and every member of it runs there. What the
// jobs work with (Office: the spreadsheet the panel made, the automation, the office side's prompt
// and busy wait, the export) the spreadsheet's thread keeps with itself, so that a job coming back
// from the office after the window closed and was destroyed finds it; a job reaches the panel only
// through what it hands to the window, which does nothing once the panel closed.
#pragma once

#include "excel/automation.h"
#include "excel/office_jobs.h"
#include "excel/panel_view.h"
#include "excel/spreadsheet_export.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class clsExposure;
class frmMain;
class QComboBox;

// What a press of an export (Send, or one of the File menu's) meant, taken when it was pressed:
// the exposure shown, the log shown, and the book and sheet the lists showed. In its turn the
// export acts on that exposure or log alone: when the log has been replaced meanwhile (New,
// Open), on nothing. What the press could not see is what shows at its turn: the exposure and log
// of a press that saw no exposure (an empty log, or one being read or about to be replaced), the
// book and sheet of a press that saw a placeholder in the lists or came while New Book makes its
// book. The start cell is the running one of its turn, so it always belongs with the book.
struct ExportPress {
    std::shared_ptr<clsExposure> shown;   // none: the one shown at the turn
    int32_t position = 0;                 // shown's place in the log at the press
    std::optional<uint64_t> log;          // MainSession::logNumber(); none: the turn's
    std::optional<excel::Destination> to; // none: the lists' at the turn
};

class SpreadsheetPanel : public QObject, public excel::PanelView {
    Q_OBJECT
  public:
    // backend: null for LibreOffice Calc of the user's own profile.
    SpreadsheetPanel(frmMain& window, excel::Backend* backend);
    ~SpreadsheetPanel() override;

    excel::SpreadsheetExport& exporter();
    // The spreadsheet's thread, with what it keeps; it may outlive the panel.
    const std::shared_ptr<excel::OfficeThread>& officeThread() const { return jobs_; }

    // Start-up: no book remembered yet.
    void resetState();
    // Both lists afresh; quiet: a busy spreadsheet is not told (the lists stay as they are).
    void UpdateBooksAndSheets(bool quiet = false);
    void RefreshSheetList();
    // Link start: whether the chosen book is open, as far as the panel knows now (it showed the
    // book's sheets); the office is asked again, and automatic sending follows its answer.
    bool chosenBookOpen();

    void boxInitExcel_Click();
    void boxSelectedExcel_Click();
    // Send with the export list's entry mode (0 waveforms, 1 this exposure, 2 all) chosen.
    void boxSendExcel_Click(const ExportPress& press, int mode);
    // What an export pressed now means.
    ExportPress pressed();
    // The command of an export: Send in mode 0, 1 or 2 is the File menu's "chart to excel",
    // "this to excel" or "all to excel". Its key carries what the press means, so that two
    // presses meaning the same are one command and two meaning different things are two.
    static const char* exportName(int mode);
    static std::string exportKey(int mode, const ExportPress& press);
    // The File menu's exports (Send reaches them too).
    void ChartToExcel(const ExportPress& press);
    void ThisToExcel(const ExportPress& press);
    void AllToExcel(const ExportPress& press);

    // Work for the spreadsheet waits or runs.
    bool busy() const { return !jobs_->idle(); }
    // The program closes: the spreadsheet is asked nothing more, the work under way is broken off
    // (its thread is waited for a few seconds at most) and the panel's boxes go.
    void close();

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
    class Office;
    class ChartCurves;
    void combBooks_GotFocus(bool quiet);
    void combBooks_DropDown();
    void bookShown();
    // Hands work over to the spreadsheet's thread; it runs with what that thread keeps.
    void post(std::function<void(Office&)> job);

    // --- on the window, for the jobs ---
    // Fills the list with entries and shows choose (else the entry shown before, else the first);
    // the index shown.
    int refill(QComboBox* list, const std::vector<std::string>& entries, const QString& choose);
    void showSheets(const std::string& book, const std::vector<std::string>& sheets);

    frmMain& w_;
    std::shared_ptr<excel::OfficeThread> jobs_;
    Office* office_ = nullptr; // kept by jobs_
    std::unique_ptr<Wait> wait_;
    std::unique_ptr<ChartCurves> curves_;
    bool applying_ = false;
    // The book whose sheets the sheet list holds, and whether it held any (the book was open).
    std::string sheetsOf_;
    bool sheetsFound_ = false;
    bool sheetsAsked_ = false;
    // The latest check of the chosen book at Start.
    int startCheck_ = 0;
    // New Book's jobs handed to the spreadsheet's thread and not yet back.
    int newBooks_ = 0;
};
