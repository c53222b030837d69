// The main window's menu bar and the handlers of its items (the log-file, instrument, chart and
// spreadsheet items live in their own files).
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/chart_view.h"
#include "app/command_queue.h"
#include "app/exposure_display.h"
#include "app/fdd_dialog.h"
#include "app/link_glue.h"
#include "app/manual_window.h"
#include "app/navigator.h"
#include "app/settings_dialog.h"
#include "app/spreadsheet_panel.h"
#include "model/data.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/open_file.h"
#include "platform/prompt.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/qt_prompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <filesystem>
#include <optional>

namespace {
QAction* item(QMenu* menu, const QString& text, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}
QAction* separator(QMenu* menu, bool visible = true) {
    QAction* a = menu->addSeparator();
    a->setVisible(visible);
    return a;
}

// The grid's selected block as the clipboard gets it: cells separated by TAB, rows by CR LF,
// every blank removed.
QString gridClip(const QTableWidget& grid) {
    int top = grid.currentRow(), bottom = top, left = grid.currentColumn(), right = left;
    const QList<QTableWidgetSelectionRange> ranges = grid.selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.front().topRow(), bottom = ranges.front().bottomRow();
        left = ranges.front().leftColumn(), right = ranges.front().rightColumn();
    }
    if (top < 0 || left < 0) return {};
    QString clip;
    for (int r = top; r <= bottom; ++r) {
        if (r > top) clip += QLatin1Char('\r');
        for (int c = left; c <= right; ++c) {
            if (c > left) clip += QLatin1Char('\t');
            if (const QTableWidgetItem* it = grid.item(r, c)) clip += it->text();
        }
    }
    clip.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    clip.remove(QLatin1Char(' '));
    return clip;
}

// The file's bytes; empty when it cannot be read or is no regular file.
std::string readWholeFile(const std::string& path) {
    try {
        return platform::readChosenFile(path).value_or("");
    } catch (const platform::RefusedFile&) {
        return "";
    }
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A path of the file system (UTF-8) in a message, which takes the program's code page.
std::string pathText(const std::string& path) {
    return platform::fromQt(QString::fromStdString(path));
}

// Centres a dialog on the screen of its owner.
void centreOnScreen(QWidget* dialog, const QWidget* owner) {
    const QScreen* screen =
        owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect g = screen->geometry();
    dialog->move(g.x() + (g.width() - dialog->width()) / 2, g.y() + (g.height() - dialog->height()) / 2);
}

} // namespace

const char* const frmMain::ManualProblem = "There were a problem opening the Mirelon Manual file:";

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();
    markMenuBarKeyboard(bar);
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFileNew = item(mnuFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = item(mnuFile, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave = item(mnuFile, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = item(mnuFile, QStringLiteral("Save &As..."));
    mnuFileSageGraphAs = item(mnuFile, QStringLiteral("Save Waveforms As..."));
    separator(mnuFile);
    mnuChartToExcel =
        item(mnuFile, QStringLiteral("Export Waveforms to &Excel"), QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuThisToExcel = item(mnuFile, QStringLiteral("Export this Exposure to Excel"));
    mnuAllToExcel = item(mnuFile, QStringLiteral("Export all Exposures to Excel"));
    separator(mnuFile, false);
    mnuFilePrint = item(mnuFile, QStringLiteral("Print"));
    mnuFilePrint->setVisible(false);
    separator(mnuFile);
    mnuFileStat = item(mnuFile, QStringLiteral("S&tart Communication"), QKeySequence(Qt::CTRL | Qt::Key_T));
    separator(mnuFile);
    mnuFileSettings = item(mnuFile, QStringLiteral("Se&ttings..."));
    mnuTavoSettings = item(mnuFile, QStringLiteral("Instrument Settings..."));
    // The recent-file group: its separator, five path items and a closing separator.
    for (int i = 0; i <= 6; ++i) {
        QAction* a = (i == 0 || i == 6) ? mnuFile->addSeparator() : mnuFile->addAction(QString());
        a->setVisible(i == 0);
        if (i >= 1 && i <= 5) connect(a, &QAction::triggered, this, [this, i] { emit recentFileChosen(i); });
        mnuFileRecent.push_back(a);
    }
    mnuFileExit = item(mnuFile, QStringLiteral("E&xit"));

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEditCopy = item(mnuEdit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));

    mnuExposure = bar->addMenu(QStringLiteral("E&xposure"));
    mnuExposureRemove =
        item(mnuExposure, QStringLiteral("Remove  this Exposure"), QKeySequence(Qt::CTRL | Qt::Key_R));
    separator(mnuExposure);
    mnuExposureUndo = item(mnuExposure, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuExposureRedo = item(mnuExposure, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Navigation items never shown and without a command: the arrows and the + and - keys do this.
    separator(mnuExposure, false);
    for (const char* text : {"First", "Previous  Ctrl +-", "Next  Ctrl ++", "Last"})
        item(mnuExposure, QString::fromLatin1(text))->setVisible(false);

    mnuMeasure = bar->addMenu(QStringLiteral("&Measure"));
    mnuMeasureFDD = item(mnuMeasure, QStringLiteral("FDD Compensation..."));
    mnuMeasureFDD->setCheckable(true);
    mnuHighBandwidth = item(mnuMeasure, QStringLiteral("High Bandwidth"));
    mnuHighBandwidth->setCheckable(true);

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuViewChart = item(mnuView, QStringLiteral("Waveforms"));
    mnuViewSettings = item(mnuView, QStringLiteral("Exposure Settings"));
    mnuViewComment = item(mnuView, QStringLiteral("Comment"));
    for (QAction* a : {mnuViewChart, mnuViewSettings, mnuViewComment})
        a->setCheckable(true);
    separator(mnuView);
    mnuViewStatus = item(mnuView, QStringLiteral("Status Window"));
    mnuViewStatus->setCheckable(true);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuTestExposure = item(mnuHelp, QStringLiteral("Test E&xposure"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuHelpFile = item(mnuHelp, QStringLiteral("Mirelon Manual (pdf)"));
    mnuHelpContents = item(mnuHelp, QStringLiteral("&Contents"));
    mnuHelpContents->setVisible(false);
    mnuHelpAbout = item(mnuHelp, QStringLiteral("&About "));

    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    // The three view items decide the layout; each lays the window out again.
    connect(mnuViewChart, &QAction::triggered, this, [this](bool on) {
        session_->viewChart = on;
        ArrangeControls();
    });
    connect(mnuViewSettings, &QAction::triggered, this, [this](bool on) {
        session_->viewSettings = on;
        txtTavoSettings->setVisible(on);
        ArrangeControls();
    });
    connect(mnuViewComment, &QAction::triggered, this, [this](bool on) {
        session_->viewComment = on;
        txtComment->setVisible(on);
        ArrangeControls();
    });
}

void frmMain::showRecentMenu() {
    const RecentMenuItems& items = session_->recentMenu;
    for (size_t i = 1; i < mnuFileRecent.size() && i < items.size(); ++i) {
        QAction* a = mnuFileRecent[i];
        if (!a->isSeparator()) a->setText(platform::pathToQt(items[i].caption));
        a->setVisible(items[i].visible);
    }
}

void frmMain::connectMenuHandlers() {
    const auto on = [this](QAction* a, void (frmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // The commands that read or change the log, the settings or the instrument: each once, in its
    // turn. Copy, the chart's bandwidth, About and the manual only show.
    const auto queued = [this](QAction* a, const char* key, void (frmMain::*handler)()) {
        connect(a, &QAction::triggered, this,
                [this, key, handler] { command(key, [this, handler] { (this->*handler)(); }); });
    };
    MainSession& s = *session_;
    connect(mnuFileNew, &QAction::triggered, this,
            [this, &s] { command("new", [&s] { s.mnuFileNew_Click(); }); });
    connect(mnuFileOpen, &QAction::triggered, this,
            [this, &s] { commands_->submit("open", [&s] { return s.mnuFileOpen_Click(); }); });
    // The item's file as the menu showed it: by the command's turn an open before it may have
    // moved its own file to the top. The path is the command: another file is another command.
    connect(this, &frmMain::recentFileChosen, this, [this, &s](int i) {
        const std::optional<std::string> path = s.recentPath(i);
        if (!path) return;
        commands_->submit("recent " + *path, [&s, path = *path] { return s.mnuFileRecent_Click(path); });
    });
    // Save and Save As save the log shown at the press: one that New or Open has replaced by their
    // turn is no longer there to save (that command asked about it), and neither is one whose
    // replacement was being read at the press. Presses for different logs are different commands.
    const auto savesLogShown = [this, &s](QAction* a, const char* name, bool (MainSession::*save)()) {
        connect(a, &QAction::triggered, this, [this, &s, name, save] {
            const uint64_t log = s.logShown();
            command(std::string(name) + " log " + std::to_string(log), [&s, save, log] {
                if (s.logNumber() == log) (s.*save)();
            });
        });
    };
    savesLogShown(mnuFileSave, "save", &MainSession::mnuFileSave_Click);
    savesLogShown(mnuFileSaveAs, "save as", &MainSession::mnuFileSaveAs_Click);
    // The waveforms as the chart showed them at the press, whatever has arrived by the turn.
    connect(mnuFileSageGraphAs, &QAction::triggered, this, [this] {
        command("save graph as",
                [this, picture = VectorDataChart->picture()] { mnuFileSageGraphAs_Click(picture); });
    });
    // The exports of what was shown, to the book and sheet the panel showed, at the press; the
    // same as Send in the mode of the same number.
    const auto exports = [this](QAction* a, int mode, void (frmMain::*handler)(const ExportPress&)) {
        connect(a, &QAction::triggered, this, [this, mode, handler] {
            const ExportPress press = spreadsheet_->pressed();
            command(SpreadsheetPanel::exportKey(mode, press),
                    [this, handler, press] { (this->*handler)(press); });
        });
    };
    exports(mnuChartToExcel, 0, &frmMain::mnuChartToExcel_Click);
    exports(mnuThisToExcel, 1, &frmMain::mnuThisToExcel_Click);
    exports(mnuAllToExcel, 2, &frmMain::mnuAllToExcel_Click);
    queued(mnuFilePrint, "print", &frmMain::mnuFilePrint_Click);
    queued(mnuFileSettings, "settings", &frmMain::mnuFileSettings_Click);
    connect(mnuTavoSettings, &QAction::triggered, this, &frmMain::mnuTavoSettings_Click);
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmMain::mnuEdit_Click);
    // Shortcuts reach a disabled item never: between openings the item stays enabled, and the
    // handler itself does nothing without a focused pane.
    connect(mnuEdit, &QMenu::aboutToHide, this, [this] { mnuEditCopy->setEnabled(true); });
    on(mnuEditCopy, &frmMain::mnuEditCopy_Click);
    // Remove aims at the exposure on screen when it is pressed: by its turn a log opened meanwhile
    // may have replaced it, and then nothing is removed.
    connect(mnuExposureRemove, &QAction::triggered, this, [this] {
        const clsData& log = *session_->gData;
        const int32_t n = log.ExpSelected();
        if (n < 1 || n > log.ExpCount()) return;
        const std::shared_ptr<clsExposure> shown = log.Exposure(n);
        command("remove " + exposureKey(n, shown.get()), [this, shown] { mnuExposureRemove_Click(shown); });
    });
    connect(mnuMeasure, &QMenu::aboutToShow, this, &frmMain::mnuMeasure_Click);
    queued(mnuMeasureFDD, "fdd", &frmMain::mnuMeasureFDD_Click);
    on(mnuHighBandwidth, &frmMain::mnuHighBandwidth_Click);
    on(mnuHelpAbout, &frmMain::mnuHelpAbout_Click);
    queued(mnuTestExposure, "test exposure", &frmMain::mnuTestExposure_Click);
    on(mnuHelpFile, &frmMain::mnuHelpFile_Click);
}

void frmMain::showSelectedExposure() {
    const clsData& log = *session_->gData;
    const int32_t n = log.ExpSelected();
    // A selection a removal left behind shows nothing until the next Update_Data.
    if (log.ExpCount() == 0 || (n >= 1 && n <= log.ExpCount())) display_->ShowExposure(n);
}

void frmMain::mnuFilePrint_Click() {
    // The item is never shown; its dialog prints nothing.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.exec();
}

void frmMain::mnuFileSettings_Click() {
    MainSession& s = *session_;
    SettingsDialogServices services{&s.ctx, &s.settings, prompt_, s.deviceSource, s.dataFolder};
    services.portInUse = !s.linkStopped;
    services.portInUseName = platform::fromQt(comboboxPorts->currentText());
    {
        frmSettings dialog(std::move(services), this);
        centreOnScreen(&dialog, this);
        dialog.exec();
    }
    showSelectedExposure();
    RefreshPortList();
}

void frmMain::mnuEdit_Click() {
    mnuEditCopy->setEnabled(session_->focusArea != focusarea::None);
}

void frmMain::mnuEditCopy_Click() {
    const int32_t count = session_->gData->ExpCount();
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (session_->focusArea) {
    case focusarea::Chart:
        if (count > 0) static_cast<ChartView*>(VectorDataChart)->rmnuChartCopy_Click();
        break;
    case focusarea::Grid:
        if (count > 0) {
            clipboard->clear();
            clipboard->setText(gridClip(*DataGrid));
        }
        break;
    case focusarea::Settings:
        clipboard->clear();
        clipboard->setText(txtTavoSettings->selectedText());
        break;
    default:
        break;
    }
}

void frmMain::mnuExposureRemove_Click(const std::shared_ptr<clsExposure>& shown) {
    clsData& log = *session_->gData;
    const int32_t n = log.PositionOf(shown);
    if (n < 1) return;
    log.RemoveExposure(n);
    if (log.ExpSelected() > log.ExpCount()) log.ExpSelected(log.ExpCount());
    navigator_->UpdateExposureStatus();
    showSelectedExposure();
    // Removing clears the undo history: the Undo and Redo items say so at once, link or not.
    RefreshStatusAndUndoMenus(0);
}

void frmMain::mnuMeasure_Click() {
    mnuMeasureFDD->setChecked(session_->ctx.gFDDCompensation);
}

void frmMain::mnuMeasureFDD_Click() {
    {
        // Made anew each time: opening a log file changes the distances behind a kept dialog's back.
        frmFDDCompensation dialog(session_->ctx, *prompt_, this);
        dialog.exec();
    }
    mnuMeasureFDD->setChecked(session_->ctx.gFDDCompensation);
    showSelectedExposure();
}

void frmMain::mnuHelpAbout_Click() {
    frmAbout dialog(WebSiteAddress(session_->settings), this);
    dialog.exec();
}

void frmMain::mnuTestExposure_Click() {
    LoadTestExposure();
}

void frmMain::mnuHelpFile_Click() {
    const std::string path = session_->programFolder + "/Mirelon_Manual.pdf";
    const auto problem = [this, path](const std::string& advice) {
        prompt_->messageBox(std::string(ManualProblem) + "\r\n" + pathText(path) + "\r\n\r\n" + advice,
                            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
    };
    // The program shows the manual itself: only the file can be missing, no viewer.
    if (!isFile(path)) {
        problem("File not found");
        return;
    }
    if (!manual_) manual_ = std::make_unique<frmManual>(this);
    if (const auto reason = manual_->showManual(QString::fromStdString(path))) problem(*reason);
}

void frmMain::LoadTestExposure() {
    MainSession& s = *session_;
    const std::string path = s.programFolder + "/TestExposure.txt";
    if (!isFile(path)) return;
    const std::string record = readWholeFile(path);

    // Into the recovery file at once, as a received record goes (the exposure is in the log only).
    ExposureArrival& arrival = link_->arrival();
    const vb::Date received = storedTime(vb::Now());
    if (arrival.secureInStore(record, received)) s.tempFile->SetLastFilePath(s.gData->FileName());
    s.gData->ParseData(record, chkDbgCrc->isChecked(), true, received);
    Update_Data();
    arrival.announceNewest();
    RefreshStatusAndUndoMenus(0);
}
