// Small pictures of the main window drawn at run time: the connection dots and the navigator
// arrows (active and grey).
#pragma once

#include <QPixmap>

// A 15 x 15 dot: green while connected, orange-red otherwise, on the window's background.
QPixmap connectionPicture(bool on);
// A navigator arrow 50 x 25 pixels; grey when inactive.
QPixmap arrowPicture(bool forward, bool active);
