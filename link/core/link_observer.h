// What the link hands to the main window and the instrument status window. Every call comes on
// the user-interface thread; the defaults do nothing, so a window overrides what it shows.
#pragma once

#include "link/core/commands.h"

#include <cstdint>
#include <string>

class LinkObserver {
  public:
    virtual ~LinkObserver() = default;

    // --- main window ---
    // Start succeeded (true) or Stop ran (false): Start/Stop button and menu caption, and
    // automatic sending to the spreadsheet (on at Start when the chosen book is open, off at Stop).
    virtual void linkStateChanged(bool /*started*/) {}
    // The first status-bar panel ("Started waiting for data", or "" at Stop).
    virtual void statusPanelText(const std::string& /*text*/) {}
    virtual void portListEnabled(bool /*enabled*/) {}
    // The instrument-settings menu item; also repaints the Start/Stop button's connected look.
    virtual void tavoSettingsEnabled(bool /*enabled*/) {}
    virtual void clearUndoRedo() {}
    // RefreshStatusAndUndoMenus: the status window and the Undo/Redo menu items.
    virtual void refreshStatus() {}
    virtual void setMousePointer(int /*pointer*/) {} // 11 hourglass, 0 default
    // A complete exposure record (bytes as they came, up to and including "</Tavo>"). Answer it
    // (LinkEngine::answerRecord) and return false when it was answered NAK, so the link waits
    // for the instrument to send it again; true when acknowledged or not answered.
    virtual bool ProcessIncomingExposure(const std::string& /*record*/) { return true; }
    // Record collection ended: show the newest exposure.
    virtual void Update_Data() {}
    // One of the link's timers changed: apply them to the window's timers.
    virtual void timersChanged() {}
    // Start could not open the port: the message box's text and title (the information icon).
    virtual void startFailed(const std::string& /*text*/, const std::string& /*title*/) {}
    // The open port's line failed (the device went away): the link has stopped; text tells why.
    virtual void lineLost(const std::string& /*text*/) {}
    // A sequence of the link's own (name: the handshake the instrument asked for) ended by an
    // exception, which said what (empty for one that is no std::exception). Told as a command's
    // failure is; the link has gone on.
    virtual void sequenceFailed(const std::string& /*name*/, const std::string& /*what*/) {}

    // --- instrument status window ---
    // Sensor list emptied, selectors disabled (Stop, mode events).
    virtual void CtrlEnabled() {}
    // The handshake's sensor list (from element 1), the current sensor (-1 when it could not be
    // read) and the base unit's sensor variant.
    virtual void SelectSensorInit(const SensorIdList& /*dsfs*/, int32_t /*Selected*/, int32_t /*EdVariant*/) {
    }
    virtual void ChangeTavoModeBits(int32_t /*mode*/) {}
    virtual void SelectSensorId(int32_t /*id*/) {} // the instrument's sensor event
    // A live reading's text; shown only while the status window is visible.
    virtual void RateValue(const std::string& /*value*/) {}
    // The instrument's delay-end event; acts only on a loaded status window.
    virtual void timeDelay_Stop() {}
};
