// The program's one status window. It is made, hidden, at the first use of any of its
// operations; the user's close unloads it and the next use makes it anew with fresh state. The
// link's calls for the window (LinkObserver's status half) come here, so each one gets the
// window's rule: made when missing, or acting only on a loaded or a visible window.
#pragma once

#include "link/core/commands.h"

#include <QPointer>
#include <cstdint>
#include <string>

class frmStatus;
class StatusCommands;
class StatusHost;

class StatusWindowInstance {
  public:
    // host and commands must outlive this object.
    StatusWindowInstance(StatusHost& host, StatusCommands& commands);
    ~StatusWindowInstance(); // unloads the window
    StatusWindowInstance(const StatusWindowInstance&) = delete;
    StatusWindowInstance& operator=(const StatusWindowInstance&) = delete;

    // The window, loaded (hidden) when it is not.
    frmStatus& window();
    // The window when loaded (hidden included), else null.
    frmStatus* loaded() const;
    bool visible() const;

    void CtrlEnabled();
    void SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant);
    void ChangeTavoModeBits(int32_t mode);
    void SelectSensorId(int32_t id);
    // Shown only while the window is visible.
    void RateValue(const std::string& value);
    // Only a loaded window acts on these.
    void timeDelay_Stop();
    void RefreshStatus(bool ComR, bool RxR, int32_t delay);

  private:
    StatusHost& host_;
    StatusCommands& commands_;
    QPointer<frmStatus> window_;
};
