// File menu: the commands on the exposure log's file (the work lives in the session, which
// closing and recovery share) and what they need of the window: clearing the display and the
// progress bar of a long open.
#include "app/main_window.h"

#include "app/exposure_arrival.h"
#include "app/exposure_display.h"
#include "app/link_glue.h"
#include "link/status_window.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "model/temp_file.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

void frmMain::mnuFileNew_Click() {
    session_->mnuFileNew_Click();
}

void frmMain::mnuFileOpen_Click() {
    session_->mnuFileOpen_Click();
}

void frmMain::mnuFileRecent_Click(int32_t Index) {
    session_->mnuFileRecent_Click(Index);
}

void frmMain::ClearDisplay() {
    // Nothing of the old log stays on screen: not its settings line, not a comment to type into.
    display_->clearPanes();
    for (QLabel* p : sbPanels)
        p->clear();
    txtExposure->clear();
    imgBack[0]->hide();
    imgForward[0]->hide();
    imgBack[1]->show();
    imgForward[1]->show();
}

void frmMain::warnWhenLinkIdle(const std::string& text) {
    QTimer::singleShot(20, this, [this, text] {
        if (link_ && !link_->engine().idle()) {
            warnWhenLinkIdle(text);
            return;
        }
        prompt_->messageBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
    });
}

void frmMain::bindFileCommands() {
    MainSession& s = *session_;
    s.ClearDisplay = [this] { ClearDisplay(); };
    s.ProgressShow = [this](int32_t n) {
        pbStatusBarProgress->setRange(1, n);
        pbStatusBarProgress->setValue(1);
        pbStatusBarProgress->show();
    };
    s.ProgressValue = [this](int32_t v) { pbStatusBarProgress->setValue(v); };
    s.ProgressHide = [this] { pbStatusBarProgress->hide(); };
    s.ResetStatusWindow = [this] {
        if (link_ && CountLoadedForms(QStringLiteral("frmStatus")) > 0)
            if (frmStatus* f = link_->status().loaded()) f->ResetFrm();
    };
    s.HideChartInfo = [this] { display_->ShowChartInfo(0); };
    s.Form_Resize = [this] { ArrangeControls(); };
    s.SecureExposure = [this](const clsExposure& e) {
        const auto* day = std::get_if<vb::Date>(&e.ExpDate);
        const auto* time = std::get_if<vb::Date>(&e.ExpTime);
        const vb::Date received = storedTime(day && time ? *day + *time : vb::Now());
        if (link_->arrival().secureInStore(e.ExposureData(), received))
            session_->tempFile->SetLastFilePath(session_->gData->FileName());
    };
    // From the event loop, once the command's handler has returned.
    s.FileCommandEnded = [this] { QTimer::singleShot(0, this, [this] { runWaitingCommands(); }); };
}
