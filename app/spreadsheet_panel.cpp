#include "app/spreadsheet_panel.h"

#include "app/link_glue.h"
#include "app/main_window.h"
#include "app/value_grid.h"
#include "chart/tavo_chart.h"
#include "excel/calc/calc_backend.h"
#include "excel/columns.h"
#include "model/data.h"
#include "platform/prompt.h"
#include "platform/qt/box_button.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>

// A busy spreadsheet is waited for in steps that let the program's other work (the receive poll)
// run; after a second a small window offers to stop waiting.
class SpreadsheetPanel::Wait : public excel::BusyWait {
  public:
    explicit Wait(frmMain& w) : w_(w) {}
    bool pause(int64_t elapsedMs) override {
        // In short steps: the receive poll must not wait a whole step for its turn.
        constexpr int kStepMs = 5;
        if (elapsedMs >= 1000 && !dialog_) {
            dialog_ = std::make_unique<QProgressDialog>(
                QStringLiteral("The spreadsheet is busy. Mirelon waits for it to answer."),
                QStringLiteral("Cancel"), 0, static_cast<int>(excel::Automation::kBusyLimitMs / 100), &w_);
            dialog_->setWindowTitle(QStringLiteral("Mirelon"));
            dialog_->setMinimumDuration(0);
            dialog_->show();
            // The user's other clicks wait for the export; this one must not.
            w_.link().pump().letThrough(dialog_->windowHandle());
        }
        if (dialog_) {
            dialog_->setValue(static_cast<int>(elapsedMs / 100));
            if (dialog_->wasCanceled()) return false;
        }
        for (int waited = 0; waited < 100; waited += kStepMs)
            w_.link().pump().sleepAndPump(kStepMs);
        return !(dialog_ && dialog_->wasCanceled());
    }
    void done() override {
        w_.link().pump().letThrough(nullptr);
        dialog_.reset();
    }

  private:
    frmMain& w_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// The waveform export writes the curves the main window's chart shows.
class SpreadsheetPanel::ChartCurves : public excel::CurveChoice {
  public:
    explicit ChartCurves(const TavoChart& chart) : chart_(chart) {}
    bool DrawKvp() const override { return chart_.DrawKvp; }
    bool DrawRadiation() const override { return chart_.DrawRadiation; }
    bool DrawmA() const override { return chart_.DrawmA; }

  private:
    const TavoChart& chart_;
};

SpreadsheetPanel::SpreadsheetPanel(frmMain& window, excel::Backend* backend) : w_(window), backend_(backend) {
    if (!backend_) {
        excel::calc::CalcOptions o;
        // New Book waits for a starting office while the program's other work goes on.
        o.startWait = [this](int) {
            for (int waited = 0; waited < 100; waited += 5)
                w_.link().pump().sleepAndPump(5);
            return true;
        };
        ownBackend_ = std::make_unique<excel::calc::CalcBackend>(o);
        backend_ = ownBackend_.get();
    }
    // While the spreadsheet works on a call the window and the link go on.
    backend_->setPumpEvents([this] { w_.link().pump().sleepAndPump(0); });
    MainSession& s = w_.session();
    wait_ = std::make_unique<Wait>(w_);
    automation_ = std::make_unique<excel::Automation>(*backend_, w_.prompt(), *wait_);
    export_ = std::make_unique<excel::SpreadsheetExport>(
        *automation_, s.ctx, [&s]() -> clsData& { return *s.gData; }, *s.xlFormats, *this,
        excel::PanelState{s.startRow, s.startCol, s.ChartDataColumn, s.ExcelConnected});
    s.ctx.excel = export_.get();
    curves_ = std::make_unique<ChartCurves>(*w_.VectorDataChart);
    export_->setCurves(curves_.get());
    // The automatic exports of arriving exposures run from the event loop, after the tick.
    export_->setLater([this](std::function<void()> f) { w_.link().pump().post(std::move(f)); });

    w_.combBooks->installEventFilter(this);
    w_.StartCell->installEventFilter(this);
    connect(w_.combBooks, &QComboBox::activated, this, [this] { combBooks_Click(); });
    connect(w_.StartCell, &QLineEdit::returnPressed, this, [this] { export_->ApplyStartCell(); });
    // New Book and Send wait for a log-file command: the rows they write come from the log.
    connect(w_.boxInitExcel, &BoxButton::clicked, this,
            [this] { w_.afterFileCommand([this] { boxInitExcel_Click(); }); });
    connect(w_.boxSelectedExcel, &BoxButton::clicked, this, &SpreadsheetPanel::boxSelectedExcel_Click);
    connect(w_.boxSendExcel, &BoxButton::clicked, this,
            [this] { w_.afterFileCommand([this] { boxSendExcel_Click(); }); });
}

SpreadsheetPanel::~SpreadsheetPanel() {
    if (w_.session().ctx.excel == export_.get()) w_.session().ctx.excel = nullptr;
}

void SpreadsheetPanel::resetState() {
    rememberedIndex_ = -1;
    rememberedText_.clear();
}

void SpreadsheetPanel::busyMessage() {
    w_.prompt().messageBox(excel::kBusyMessage, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                           "Mirelon");
}

// Fills a list with names, keeping the entry chosen before when it is there again (else the first);
// the index chosen, or -1 when the spreadsheet could not be asked (the list is left alone).
int SpreadsheetPanel::refill(QComboBox* list, const std::function<std::vector<std::string>()>& names,
                             const char* sentinel) {
    if (automation_->ExcelIsBusy() == -4) {
        busyMessage();
        return -1;
    }
    std::vector<std::string> entries;
    try {
        entries = names();
    } catch (const excel::Aborted&) {
        return -1;
    } catch (const excel::Fault&) {
        entries = {sentinel};
    }
    const QString chosen = list->currentText();
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& n : entries)
        list->addItem(QString::fromStdString(n));
    const int found = std::max(0, list->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
    list->setCurrentIndex(found);
    w_.update();
    w_.DataGrid->viewport()->update();
    return found;
}

bool SpreadsheetPanel::RefreshBookList() {
    const int found = refill(
        w_.combBooks, [this] { return automation_->GetBookNames(); }, excel::kNoExcelFound);
    if (found > 0) w_.session().ExcelConnected = true;
    return found >= 0;
}

void SpreadsheetPanel::RefreshSheetList() {
    refill(
        w_.combSheets, [this] { return automation_->GetSheetNames(strBook()); }, excel::kNoSheetFound);
}

void SpreadsheetPanel::UpdateBooksAndSheets() {
    w_.SetMousePointer(11);
    // A busy spreadsheet was told once; asking again for the sheets would only tell it again.
    if (RefreshBookList()) RefreshSheetList();
    w_.SetMousePointer(0);
}

bool SpreadsheetPanel::chosenBookOpen() {
    return !automation_->GetBookFullName(strBook()).empty();
}

void SpreadsheetPanel::combBooks_GotFocus() {
    w_.session().AppLostFocus = false;
    UpdateBooksAndSheets();
}

void SpreadsheetPanel::combBooks_DropDown() {
    // While the window stays active the list is not read again on each drop-down.
    if (!w_.session().AppLostFocus) return;
    UpdateBooksAndSheets();
    w_.session().AppLostFocus = false;
}

void SpreadsheetPanel::combBooks_Click() {
    // Only the user's choices come here (the list's activation, by mouse or keyboard); the
    // program's own selections do not. The list's pop-up takes the focus while it is open, so a
    // focus flag cannot tell them apart.
    const int index = w_.combBooks->currentIndex();
    const std::string text = strBook();
    if (index != rememberedIndex_) {
        RefreshSheetList();
        rememberedIndex_ = index;
        rememberedText_ = text;
    } else if (text != rememberedText_) {
        RefreshSheetList();
        rememberedText_ = text;
    }
}

bool SpreadsheetPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_.combBooks) {
        if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            combBooks_GotFocus();
        else if (e->type() == QEvent::MouseButtonPress)
            combBooks_DropDown();
    } else if (watched == w_.StartCell) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            if (t.size() == 1 && t[0].unicode() < 128 && (t[0].isPrint() || t[0] == QChar(8))) {
                const auto key = excel::startCellKey(static_cast<char>(t[0].unicode()),
                                                     static_cast<int>(w_.StartCell->text().size()),
                                                     w_.StartCell->hasSelectedText());
                if (!key) return true;
                if (*key != t[0].unicode() && *key != excel::kBackspace) {
                    w_.StartCell->insert(QString(QChar(*key)));
                    return true;
                }
            } else if (t.size() == 1 && t[0].isPrint()) {
                return true; // letters beyond A-Z never make a cell
            }
        } else if (e->type() == QEvent::FocusOut && !applying_) {
            // Leaving the box applies it; the message box of an invalid text takes the focus
            // itself, which is no second leaving.
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                applying_ = true;
                export_->ApplyStartCell();
                applying_ = false;
            }
        }
    }
    return QObject::eventFilter(watched, e);
}

void SpreadsheetPanel::boxInitExcel_Click() {
    w_.SetMousePointer(11);
    const std::string made = backend_->newBook();
    w_.SetMousePointer(0);
    if (made.empty()) return;
    UpdateBooksAndSheets();
    // The new book by its name: the spreadsheet's order of books is its own (the newest may come
    // first).
    const int index =
        w_.combBooks->findText(QString::fromStdString(made), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return;
    w_.combBooks->setCurrentIndex(index);
    UpdateBooksAndSheets();
    w_.combSheets->setCurrentIndex(0);
    UpdateBooksAndSheets();
    MainSession& s = w_.session();
    s.startCol = 1;
    s.startRow = 1;
    w_.StartCell->setText(QStringLiteral("A1"));
}

void SpreadsheetPanel::boxSelectedExcel_Click() {
    std::optional<std::pair<int32_t, int32_t>> cell;
    try {
        auto app = backend_->attach();
        if (app) cell = app->activeCell();
    } catch (const excel::Fault&) {
        return; // any failure leaves everything as it was
    }
    if (!cell) return;
    MainSession& s = w_.session();
    s.startRow = cell->first;
    s.startCol = cell->second;
    w_.StartCell->setText(QString::fromStdString(excel::startCellText(s.startCol, s.startRow)));
}

void SpreadsheetPanel::boxSendExcel_Click() {
    switch (w_.combExport->currentIndex()) {
    case 0:
        return ChartToExcel();
    case 1:
        return ThisToExcel();
    case 2:
        return AllToExcel();
    default:
        return;
    }
}

void SpreadsheetPanel::ChartToExcel() {
    export_->ExportChartToSheet(w_.session().gData->ExpSelected());
}

void SpreadsheetPanel::ThisToExcel() {
    const clsData& log = *w_.session().gData;
    if (log.ExpCount() > 0) export_->DataToExcel(log.ExpSelected(), true, false);
}

void SpreadsheetPanel::AllToExcel() {
    export_->ExportAllExposures(true);
}

std::string SpreadsheetPanel::strBook() {
    return w_.combBooks->currentText().toStdString();
}

std::string SpreadsheetPanel::strSheet() {
    return w_.combSheets->currentText().toStdString();
}

std::string SpreadsheetPanel::startCellBoxText() {
    return w_.StartCell->text().toStdString();
}

void SpreadsheetPanel::setStartCellBoxText(const std::string& text) {
    w_.StartCell->setText(QString::fromStdString(text));
}

void SpreadsheetPanel::selectStartCellBox() {
    w_.StartCell->setFocus();
    w_.StartCell->selectAll();
}

void SpreadsheetPanel::showProgress(int32_t min, int32_t max, int32_t value) {
    w_.pbStatusBarProgress->setRange(min, max);
    w_.pbStatusBarProgress->setValue(value);
    w_.pbStatusBarProgress->show();
}

void SpreadsheetPanel::setProgress(int32_t value) {
    w_.pbStatusBarProgress->setValue(value);
}

void SpreadsheetPanel::hideProgress() {
    w_.pbStatusBarProgress->hide();
}

void SpreadsheetPanel::setMousePointer(int32_t pointer) {
    w_.SetMousePointer(pointer);
}

bool SpreadsheetPanel::highBandwidth() {
    return w_.mnuHighBandwidth != nullptr && w_.mnuHighBandwidth->isChecked();
}
