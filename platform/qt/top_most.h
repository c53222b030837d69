// Keeping a window above all other windows, or putting it back among them.
#pragma once

class QWidget;

// Places w above all non-topmost windows when flag is true, back among them when false, without
// moving or resizing it; writes back into flag whether that worked (false for no window).
void SetTopMost(QWidget* w, bool& flag);
