/*
 * Holds the status window behind a QPointer, creates it when needed and forwards the link's status
 * calls to it. Some calls load the window if it is missing, RateValue acts only on a visible
 * window, and timeDelay_Stop and RefreshStatus act only on a loaded one.
 */
#include "link/status_instance.h"

#include "link/status_window.h"

StatusWindowInstance::StatusWindowInstance(StatusHost& host, StatusCommands& commands)
    : host_(host), commands_(commands) {}

StatusWindowInstance::~StatusWindowInstance() {
    // The user's close may already have unloaded the window. QPointer then gives null, and
    // deleting null does nothing.
    delete window_.data();
}

frmStatus& StatusWindowInstance::window() {
    if (window_.isNull()) {
        window_ = new frmStatus(host_, commands_);
        // Closing unloads the window; QPointer then reads null and the next use loads it anew.
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *window_;
}

frmStatus* StatusWindowInstance::loaded() const {
    return window_.data();
}

bool StatusWindowInstance::visible() const {
    return !window_.isNull() && window_->isVisible();
}

void StatusWindowInstance::CtrlEnabled() {
    window().CtrlEnabled();
}

void StatusWindowInstance::SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) {
    window().SelectSensorInit(dsfs, Selected, EdVariant);
}

void StatusWindowInstance::ChangeTavoModeBits(int32_t mode) {
    window().ChangeTavoModeBits(mode);
}

void StatusWindowInstance::SelectSensorId(int32_t id) {
    window().SelectSensorId(id);
}

void StatusWindowInstance::RateValue(const std::string& value) {
    frmStatus& w = window();
    // Loads the window hidden if it is missing, but only a visible window shows the rate.
    if (w.isVisible()) w.RateValue(value);
}

void StatusWindowInstance::timeDelay_Stop() {
    if (frmStatus* w = loaded()) w->timeDelay_Stop();
}

void StatusWindowInstance::RefreshStatus(bool ComR, bool RxR, int32_t delay) {
    if (frmStatus* w = loaded()) w->RefreshStatus(ComR, RxR, delay);
}
