// The keyboard of a dialog whose buttons are drawn boxes: Return and Enter press the box drawn as
// the default button, Escape does what the dialog's Cancel (or, without one, its title bar's
// close) does. Only keys that reach the dialog window unused count, so a focused control that
// takes Return or Escape for itself (an open list, a box that checks its text on Return) keeps it.
#pragma once

#include <functional>

class BoxButton;
class QButtonGroup;
class QWidget;

// Lives as long as dialog. defaultButton may be null (Return then does nothing); an empty cancel
// leaves Escape to the dialog.
void bindDialogKeys(QWidget* dialog, BoxButton* defaultButton, std::function<void()> cancel);

// Tab into the option group lands on its chosen option (or, with none chosen or the chosen one
// disabled, on the first enabled one), as the group's one Tab stop; the arrows move among the
// options. Lives as long as group; give it the group's options first.
void tabToChosenOption(QButtonGroup* group);
