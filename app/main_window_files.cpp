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

#include <algorithm>
#include <utility>

void frmMain::commentStored(const std::shared_ptr<clsExposure>& e) {
    if (!receivedAt(*e)) return; // in a log file already: the store holds no record of it
    const bool noted = std::any_of(commentsToStore_.begin(), commentsToStore_.end(),
                                   [&e](const std::weak_ptr<clsExposure>& w) { return w.lock() == e; });
    if (!noted) commentsToStore_.push_back(e);
    commentsToStoreTimer_.start(1000);
}

void frmMain::secureComments() {
    commentsToStoreTimer_.stop();
    for (const std::weak_ptr<clsExposure>& w : std::exchange(commentsToStore_, {}))
        if (const std::shared_ptr<clsExposure> e = w.lock(); e && link_)
            link_->arrival().secureComment(e->ExpComment, *receivedAt(*e),
                                           storedRecordKey(e->ExposureData()));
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
        const vb::Date received = receivedAt(e).value_or(storedTime(vb::Now()));
        if (link_->arrival().secureInStore(e.ExposureData(), received))
            session_->tempFile->SetLastFilePath(session_->gData->FileName());
        if (!e.ExpComment.empty())
            link_->arrival().secureComment(e.ExpComment, received, storedRecordKey(e.ExposureData()));
    };
}
