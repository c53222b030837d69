// The main window's menu bar and the handlers of its items (the log-file, instrument, chart and
// spreadsheet items live in their own files).
#include "app/main_window.h"

#include "model/data.h"
#include "platform/qt/qt_prompt.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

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
} // namespace

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();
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

    // The commands closing and recovery already need.
    connect(mnuFileSave, &QAction::triggered, this, [this] { session_->mnuFileSave_Click(); });
    connect(mnuFileSaveAs, &QAction::triggered, this, [this] { session_->mnuFileSaveAs_Click(); });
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
        if (!a->isSeparator()) a->setText(platform::toQt(items[i].caption));
        a->setVisible(items[i].visible);
    }
}

void frmMain::connectMenuHandlers() {
    const auto on = [this](QAction* a, void (frmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(mnuFileNew, &frmMain::mnuFileNew_Click);
    on(mnuFileOpen, &frmMain::mnuFileOpen_Click);
    connect(this, &frmMain::recentFileChosen, this, [this](int i) { mnuFileRecent_Click(i); });
    on(mnuFileSageGraphAs, &frmMain::mnuFileSageGraphAs_Click);
    on(mnuChartToExcel, &frmMain::mnuChartToExcel_Click);
    on(mnuThisToExcel, &frmMain::mnuThisToExcel_Click);
    on(mnuAllToExcel, &frmMain::mnuAllToExcel_Click);
    on(mnuFilePrint, &frmMain::mnuFilePrint_Click);
    on(mnuFileSettings, &frmMain::mnuFileSettings_Click);
    on(mnuTavoSettings, &frmMain::mnuTavoSettings_Click);
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmMain::mnuEdit_Click);
    on(mnuEditCopy, &frmMain::mnuEditCopy_Click);
    on(mnuExposureRemove, &frmMain::mnuExposureRemove_Click);
    connect(mnuMeasure, &QMenu::aboutToShow, this, &frmMain::mnuMeasure_Click);
    on(mnuMeasureFDD, &frmMain::mnuMeasureFDD_Click);
    on(mnuHighBandwidth, &frmMain::mnuHighBandwidth_Click);
    on(mnuHelpAbout, &frmMain::mnuHelpAbout_Click);
    on(mnuTestExposure, &frmMain::mnuTestExposure_Click);
    on(mnuHelpFile, &frmMain::mnuHelpFile_Click);
}

void frmMain::mnuFilePrint_Click() {}
void frmMain::mnuFileSettings_Click() {}
void frmMain::mnuEdit_Click() {}
void frmMain::mnuEditCopy_Click() {}
void frmMain::mnuExposureRemove_Click() {}
void frmMain::mnuMeasure_Click() {}
void frmMain::mnuMeasureFDD_Click() {}
void frmMain::mnuHelpAbout_Click() {}
void frmMain::mnuTestExposure_Click() {}
void frmMain::mnuHelpFile_Click() {}
