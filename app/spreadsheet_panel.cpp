#include "app/spreadsheet_panel.h"

#include "app/command_queue.h"
#include "app/main_window.h"
#include "app/value_grid.h"
#include "chart/tavo_chart.h"
#include "excel/calc/calc_backend.h"
#include "excel/columns.h"
#include "model/data.h"
#include "platform/prompt.h"
#include "platform/qt/box_button.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>

#include <cassert>
#include <optional>

namespace {

bool isSentinel(const std::string& entry) {
    return entry == excel::kNoExcelFound || entry == excel::kNoBookFound || entry == excel::kNoBookSelected ||
           entry == excel::kNoSheetFound || entry == excel::kNoSheetSelected;
}

// The names a list operation gives; nullopt when the operation ended with its message; a fault
// leaves the sentinel.
std::optional<std::vector<std::string>> namesOr(const std::function<std::vector<std::string>()>& names,
                                                const char* sentinel) {
    try {
        return names();
    } catch (const excel::Aborted&) {
        return std::nullopt;
    } catch (const excel::Fault&) {
        return std::vector<std::string>{sentinel};
    }
}

} // namespace

// A busy spreadsheet is waited for on the spreadsheet's thread; after a second a small window
// (of no modality: the main window stays usable) offers to stop waiting. Window thread.
class SpreadsheetPanel::Wait {
  public:
    explicit Wait(frmMain& w) : w_(w) {}
    void setOffice(excel::OfficeBusyWait& busy) { busy_ = &busy; }
    void close() { dialog_.reset(); }

    void waiting(int wait, int64_t elapsedMs) {
        if (elapsedMs >= 1000 && (!dialog_ || shownFor_ != wait)) {
            dialog_ = std::make_unique<QProgressDialog>(
                QStringLiteral("The spreadsheet is busy. Mirelon waits for it to answer."),
                QStringLiteral("Cancel"), 0, static_cast<int>(excel::Automation::kBusyLimitMs / 100), &w_);
            dialog_->setWindowTitle(QStringLiteral("Mirelon"));
            dialog_->setWindowModality(Qt::NonModal);
            // It comes by itself, perhaps while the user types a comment: shown, not activated, so
            // no key meant for the main window presses Cancel. A click on it gives it the keys.
            dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
            dialog_->setMinimumDuration(0);
            shownFor_ = wait;
            QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(),
                             [this, wait] { busy_->cancel(wait); });
            dialog_->show();
        }
        if (dialog_ && shownFor_ == wait) dialog_->setValue(static_cast<int>(elapsedMs / 100));
    }
    void over(int wait) {
        if (shownFor_ == wait) dialog_.reset();
    }

  private:
    frmMain& w_;
    excel::OfficeBusyWait* busy_ = nullptr;
    std::unique_ptr<QProgressDialog> dialog_;
    int shownFor_ = 0;
};

// What the spreadsheet's thread works with, kept by that thread (see the header). Its members
// marked for that thread run in jobs; panel_ is used only in what they hand to the window.
class SpreadsheetPanel::Office {
  public:
    Office(SpreadsheetPanel& panel, excel::OfficeThread& jobs, excel::Backend* backend)
        : jobs(jobs), ownBackend(backend ? nullptr : std::make_unique<excel::calc::CalcBackend>()),
          backend(backend ? *backend : *ownBackend), prompt(jobs, panel.w_.prompt()),
          wait(
              jobs, [&panel](int n, int64_t elapsedMs) { panel.wait_->waiting(n, elapsedMs); },
              [&panel](int n) { panel.wait_->over(n); }),
          automation(this->backend, prompt, wait),
          exporter(automation, jobs, panel.w_.session().ctx, logOf(panel.w_.session()),
                   *panel.w_.session().xlFormats, panel, panelState(panel.w_.session())),
          panel_(&panel) {}

    excel::OfficeThread& jobs;
    const std::unique_ptr<excel::Backend> ownBackend; // LibreOffice Calc, unless a test gave one
    excel::Backend& backend;
    excel::WindowPrompt prompt;
    excel::OfficeBusyWait wait;
    excel::Automation automation;
    excel::SpreadsheetExport exporter;

    // --- on the spreadsheet's thread ---
    // The lists refreshed: the books (choosing choose when given, else keeping the entry shown)
    // unless sheetsOnly, then the sheets of the book shown. False when the spreadsheet was busy
    // (told unless quiet; the lists left alone).
    bool refreshLists(bool sheetsOnly, const std::string& choose = {}, bool quiet = false);
    void newBook();
    void readActiveCell();

  private:
    static excel::SpreadsheetExport::LogFn logOf(MainSession& s) {
        return [&s]() -> clsData& { return *s.gData; };
    }
    static excel::PanelState panelState(MainSession& s) {
        return {s.startRow, s.startCol, s.ChartDataColumn, s.ExcelConnected};
    }

    SpreadsheetPanel* const panel_;
};

// The waveform export writes the curves the main window's chart shows. Window thread.
class SpreadsheetPanel::ChartCurves : public excel::CurveChoice {
  public:
    explicit ChartCurves(const TavoChart& chart) : chart_(chart) {}
    bool DrawKvp() const override { return chart_.DrawKvp; }
    bool DrawRadiation() const override { return chart_.DrawRadiation; }
    bool DrawmA() const override { return chart_.DrawmA; }

  private:
    const TavoChart& chart_;
};

SpreadsheetPanel::SpreadsheetPanel(frmMain& window, excel::Backend* backend) : w_(window) {
    // What the spreadsheet's thread hands over runs in the window's event loop (inside the link's
    // waits too: it never waits itself); what is left of it when the panel goes is dropped.
    jobs_ = excel::OfficeThread::start([this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    });
    wait_ = std::make_unique<Wait>(w_);
    office_ = &jobs_->keep(std::make_shared<Office>(*this, *jobs_, backend));
    wait_->setOffice(office_->wait);
    MainSession& s = w_.session();
    s.ctx.excel = &office_->exporter;
    // An office left alone for safety's sake (another user's pipe...) is told of where it is met.
    // The office thread tells it; the window shows it while it is there.
    office_->backend.onRefused([&jobs = office_->jobs, &w = w_](const std::string& text) {
        jobs.toWindow([&w, text] {
            w.prompt().showMessage(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
        });
    });
    curves_ = std::make_unique<ChartCurves>(*w_.VectorDataChart);
    office_->exporter.setCurves(curves_.get());

    w_.combBooks->installEventFilter(this);
    w_.StartCell->installEventFilter(this);
    // The window opens with the keyboard in the book list (not on the New Book button before it),
    // which reads the spreadsheet's books as the window comes up.
    w_.combBooks->setFocus();
    // Any book the list comes to show, by the user's choice or the program's, brings its sheets.
    connect(w_.combBooks, &QComboBox::currentIndexChanged, this, [this] { bookShown(); });
    connect(w_.combBooks, &QComboBox::activated, this, [this] { bookShown(); });
    connect(w_.StartCell, &QLineEdit::returnPressed, this, [this] {
        office_->exporter.ApplyStartCell();
        w_.StartCell->setModified(false);
    });
    // New Book and Send are commands in their turn: the rows they write come from the log.
    connect(w_.boxInitExcel, &BoxButton::clicked, this,
            [this] { w_.command("new book", [this] { boxInitExcel_Click(); }); });
    connect(w_.boxSelectedExcel, &BoxButton::clicked, this, &SpreadsheetPanel::boxSelectedExcel_Click);
    // Send exports what the panel and the window showed at the press, in the mode the list showed.
    connect(w_.boxSendExcel, &BoxButton::clicked, this, [this] {
        const int mode = w_.combExport->currentIndex();
        const ExportPress press = pressed();
        w_.command(exportKey(mode, press), [this, press, mode] { boxSendExcel_Click(press, mode); });
    });
}

SpreadsheetPanel::~SpreadsheetPanel() {
    close();
    if (w_.session().ctx.excel == &office_->exporter) w_.session().ctx.excel = nullptr;
}

excel::SpreadsheetExport& SpreadsheetPanel::exporter() {
    return office_->exporter;
}

void SpreadsheetPanel::post(std::function<void(Office&)> job) {
    jobs_->post([&o = *office_, job = std::move(job)] { job(o); });
}

void SpreadsheetPanel::close() {
    office_->backend.onRefused({});
    // The spreadsheet's thread may be held in an office that never answers again: its call is
    // broken off, and the program does not wait for it beyond the bound.
    jobs_->stop([&backend = office_->backend] { backend.breakOff(); }, 3000);
    wait_->close();
    w_.prompt().dismissMessages();
}

void SpreadsheetPanel::resetState() {
    sheetsOf_.clear();
    sheetsFound_ = false;
}

int SpreadsheetPanel::refill(QComboBox* list, const std::vector<std::string>& entries,
                             const QString& choose) {
    const QString shown = list->currentText();
    // The list opened before its entries came (the office is asked as it opens): it opens again,
    // sized for them.
    const bool open = list->view()->isVisible();
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& n : entries)
        list->addItem(QString::fromStdString(n));
    const auto find = [list](const QString& text) {
        return list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    int found = choose.isEmpty() ? -1 : find(choose);
    if (found < 0) found = std::max(0, find(shown));
    list->setCurrentIndex(found);
    if (open) list->showPopup();
    w_.update();
    w_.DataGrid->viewport()->update();
    return found;
}

void SpreadsheetPanel::showSheets(const std::string& book, const std::vector<std::string>& sheets) {
    // Another book was chosen meanwhile: its own refresh follows.
    if (strBook() != book) return;
    refill(w_.combSheets, sheets, {});
    sheetsOf_ = book;
    sheetsFound_ = !sheets.empty() && !isSentinel(sheets.front());
}

bool SpreadsheetPanel::Office::refreshLists(bool sheetsOnly, const std::string& choose, bool quiet) {
    assert(jobs.onJobThread());
    SpreadsheetPanel* panel = panel_;
    if (automation.ExcelIsBusy() == -4) {
        if (!quiet)
            prompt.messageBox(excel::kBusyMessage, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
    }
    if (!sheetsOnly) {
        const auto books = namesOr([this] { return automation.GetBookNames(); }, excel::kNoExcelFound);
        if (!books) return false;
        const bool chosen = jobs.onWindow([&] {
            // A book the list shows again (not its first entry) switches automatic sending on.
            if (panel->refill(panel->w_.combBooks, *books, QString::fromStdString(choose)) > 0)
                panel->w_.session().ExcelConnected = true;
            return choose.empty() || panel->strBook() == choose;
        });
        if (!chosen) return false;
    }
    const std::string book = jobs.onWindow([panel] {
        panel->sheetsAsked_ = false;
        return panel->strBook();
    });
    const auto sheets = namesOr([&] { return automation.GetSheetNames(book); }, excel::kNoSheetFound);
    if (!sheets) return false;
    jobs.onWindow([&] {
        // A new book shows its first sheet; otherwise the sheet shown stays when it is there.
        if (!choose.empty() && panel->strBook() == choose) panel->w_.combSheets->clear();
        panel->showSheets(book, *sheets);
    });
    return true;
}

void SpreadsheetPanel::UpdateBooksAndSheets(bool quiet) {
    w_.SetMousePointer(11);
    post([this, quiet](Office& o) {
        o.refreshLists(false, {}, quiet);
        o.jobs.toWindow([this] {
            sheetsAsked_ = false;
            w_.SetMousePointer(0);
        });
    });
}

void SpreadsheetPanel::RefreshSheetList() {
    // One queued is enough: it reads the book shown when its turn comes.
    if (sheetsAsked_) return;
    sheetsAsked_ = true;
    post([this](Office& o) {
        o.refreshLists(true);
        o.jobs.toWindow([this] { sheetsAsked_ = false; });
    });
}

void SpreadsheetPanel::bookShown() {
    // A book the list shows (its first entry is none): arriving exposures go there from now on.
    if (w_.combBooks->currentIndex() > 0) w_.session().ExcelConnected = true;
    // Its sheets are read again also when they could not be read for it last time.
    if (strBook() != sheetsOf_ || !sheetsFound_) RefreshSheetList();
}

bool SpreadsheetPanel::chosenBookOpen() {
    const std::string book = strBook();
    const int check = ++startCheck_;
    // The lists' sentinels name no book: nothing to ask the spreadsheet.
    if (isSentinel(book)) return false;
    post([this, book, check](Office& o) {
        const bool open = !o.automation.GetBookFullName(book).empty();
        o.jobs.toWindow([this, book, check, open] {
            MainSession& s = w_.session();
            // Only for the Start it answers, while the link runs and the book is still shown.
            if (check == startCheck_ && !s.linkStopped && strBook() == book) s.ExcelConnected = open;
        });
    });
    return sheetsOf_ == book && sheetsFound_;
}

void SpreadsheetPanel::combBooks_GotFocus(bool quiet) {
    w_.session().AppLostFocus = false;
    UpdateBooksAndSheets(quiet);
}

void SpreadsheetPanel::combBooks_DropDown() {
    // While the window stays active the list is not read again on each drop-down.
    if (!w_.session().AppLostFocus) return;
    UpdateBooksAndSheets();
    w_.session().AppLostFocus = false;
}

bool SpreadsheetPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_.combBooks) {
        if (e->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            // The window coming back to the front with the focus in the list (at start-up, or
            // after one of the panel's messages) reads the lists too, but does not tell of a busy
            // spreadsheet: answering that message would bring it back at once.
            if (reason != Qt::PopupFocusReason) combBooks_GotFocus(reason == Qt::ActiveWindowFocusReason);
        }
        if (e->type() == QEvent::MouseButtonPress) combBooks_DropDown();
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
                office_->exporter.ApplyStartCell();
                w_.StartCell->setModified(false);
                applying_ = false;
            }
        }
    }
    return QObject::eventFilter(watched, e);
}

void SpreadsheetPanel::boxInitExcel_Click() {
    w_.SetMousePointer(11);
    ++newBooks_;
    post([this](Office& o) {
        o.newBook();
        o.jobs.toWindow([this] {
            --newBooks_;
            w_.SetMousePointer(0);
        });
    });
}

void SpreadsheetPanel::Office::newBook() {
    assert(jobs.onJobThread());
    const std::string made = backend.newBook();
    if (made.empty()) return;
    // The new book by its name: the spreadsheet's order of books is its own (the newest may come
    // first).
    if (!refreshLists(false, made)) return;
    jobs.onWindow([panel = panel_] {
        MainSession& s = panel->w_.session();
        s.startCol = 1;
        s.startRow = 1;
        panel->w_.StartCell->setText(QStringLiteral("A1"));
    });
}

void SpreadsheetPanel::boxSelectedExcel_Click() {
    post([](Office& o) { o.readActiveCell(); });
}

void SpreadsheetPanel::Office::readActiveCell() {
    assert(jobs.onJobThread());
    std::optional<std::pair<int32_t, int32_t>> cell;
    try {
        auto app = backend.attach();
        if (app) cell = app->activeCell();
    } catch (const excel::Fault&) {
        return; // any failure leaves everything as it was
    }
    if (!cell) return;
    jobs.onWindow([panel = panel_, &cell] {
        MainSession& s = panel->w_.session();
        s.startRow = cell->first;
        s.startCol = cell->second;
        panel->w_.StartCell->setText(QString::fromStdString(excel::startCellText(s.startCol, s.startRow)));
    });
}

void SpreadsheetPanel::boxSendExcel_Click(const ExportPress& press, int mode) {
    switch (mode) {
    case 0:
        return ChartToExcel(press);
    case 1:
        return ThisToExcel(press);
    case 2:
        return AllToExcel(press);
    default:
        return;
    }
}

ExportPress SpreadsheetPanel::pressed() {
    const MainSession& s = w_.session();
    const clsData& log = *s.gData;
    ExportPress press;
    // A log being read shows no exposure until it stands, and one about to be replaced shows what
    // goes: the press means what shows once the command before it is over.
    if (!w_.logBeingReplaced()) {
        if (const int32_t n = log.ExpSelected(); n >= 1 && n <= log.ExpCount()) {
            press.shown = log.Exposure(n);
            press.position = n;
        }
        press.log = s.logNumber();
    }
    // New Book puts its book into the lists and the start cell at its A1 when its job has run: a
    // press meanwhile means that book. A placeholder ("No Excel Found" while the lists are read)
    // is no book: the lists are read at the turn too.
    const std::string book = strBook(), sheet = strSheet();
    const bool newBook = newBooks_ > 0 || w_.commands().has("new book");
    if (!newBook && !isSentinel(book) && !isSentinel(sheet)) press.to = excel::Destination{book, sheet};
    return press;
}

const char* SpreadsheetPanel::exportName(int mode) {
    switch (mode) {
    case 0:
        return "chart to excel";
    case 1:
        return "this to excel";
    case 2:
        return "all to excel";
    default:
        return "send";
    }
}

std::string SpreadsheetPanel::exportKey(int mode, const ExportPress& press) {
    std::string key = exportName(mode);
    if (mode == 2)
        key += press.log ? " log " + std::to_string(*press.log) : " the log shown then";
    else
        key += press.shown ? " " + frmMain::exposureKey(press.position, press.shown.get())
                           : " the exposure shown then";
    key += press.to ? " to " + press.to->book + " / " + press.to->sheet : " to the book shown then";
    return key;
}

namespace {
// The exposure an export acts on in its turn: the one its press saw, where the log holds it now
// (0: the log holds it no more), or the one shown now for a press that saw none.
int32_t exposureOfTurn(const clsData& log, const ExportPress& press) {
    if (press.shown) return log.PositionOf(press.shown);
    const int32_t n = log.ExpSelected();
    return n >= 1 && n <= log.ExpCount() ? n : 0;
}
} // namespace

void SpreadsheetPanel::ChartToExcel(const ExportPress& press) {
    const clsData& log = *w_.session().gData;
    const int32_t n = exposureOfTurn(log, press);
    // An empty log is told; an exposure removed meanwhile is exported no more.
    if (n >= 1 || (!press.shown && log.ExpCount() == 0)) exporter().ExportChartToSheet(n, press.to);
}

void SpreadsheetPanel::ThisToExcel(const ExportPress& press) {
    const int32_t n = exposureOfTurn(*w_.session().gData, press);
    if (n >= 1) exporter().DataToExcel(n, true, press.to);
}

void SpreadsheetPanel::AllToExcel(const ExportPress& press) {
    if (!press.log || w_.session().logNumber() == *press.log) exporter().ExportAllExposures(true, press.to);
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
    // Rows written while the user types a start cell leave the typing alone: leaving the box (or
    // Return) applies it.
    if (w_.StartCell->hasFocus() && w_.StartCell->isModified()) return;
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
