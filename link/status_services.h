// What the instrument status window needs of the rest of the program: the two commands it sends
// to the instrument, and the main window's log and refresh. Tests give recording fakes.
#pragma once

#include "model/data.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// The main window's command functions that the selectors use. Each goes to the instrument in its
// turn, after what runs or waits before it; the newest choice counts. Their outcome is not tested: a
// failed command leaves the selectors showing the user's choice.
class StatusCommands {
  public:
    virtual ~StatusCommands() = default;
    // sent: called once the selection's command has ended, answered or not (not when it was
    // dropped).
    virtual void SelectSensor(int32_t dsf, std::function<void()> sent = {}) = 0;
    virtual void SelectTavoMode(int32_t mode) = 0;
};

// The main window as the status window sees it.
class StatusHost {
  public:
    virtual ~StatusHost() = default;
    // The exposure log in use (the main window replaces it on New and Open).
    virtual clsData& gData() = 0;
    // Takes back the newest exposure, or brings back the one last taken back, as the Exposure menu
    // does; a spreadsheet that refuses throws. meant: the exposure it would take back or bring back
    // when the arrow was clicked (UndoTarget, RedoTarget); nothing happens when another one has
    // come to the top by the command's turn.
    virtual void UndoExp(const clsData::ExpRef& meant) {
        if (meant && gData().UndoTarget() == meant) gData().UndoExp();
    }
    virtual void RedoExp(const clsData::ExpRef& meant) {
        if (meant && gData().RedoTarget() == meant) gData().RedoExp();
    }
    // A user's command of the window (undo, redo): fn runs in the command's turn, once, never
    // inside another command (key: what makes two of them the same command).
    virtual void command(const std::string& /*key*/, std::function<void()> fn) { fn(); }
    // The key of Undo or Redo (command "undo" or "redo") clicked to take back or bring back meant:
    // the arrow and the main window's item are one command, and a click that means another
    // exposure is another command.
    virtual std::string undoRedoKey(const char* command, const clsData::ExpRef& meant) = 0;
    // Shows the newest exposure after an undo or redo.
    virtual void Update_Data() = 0;
    // The user closed the status window: uncheck View > status.
    virtual void statusWindowClosed() {}
    // Gives a window the program's icon "AAA".
    virtual void SetIcon(QWidget* /*window*/) {}
};
