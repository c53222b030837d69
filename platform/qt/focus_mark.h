// Where the keyboard is: a ring in a warm light colour just outside the control that has the
// focus, drawn over the window's dark background, so it shows the same on a drawn box button,
// a grey list, a light text box and the chart. The window's own controls draw nothing for it.
#pragma once

#include <QColor>

class QMenuBar;

// The ring's colour and width in pixels; it lies around the control, touching its edges.
QColor focusMarkColour();
constexpr int kFocusMarkWidth = 2;

// Marks the focused control of whichever window of the program has the keyboard, from now on
// (calling it again changes nothing). The ring follows the control when it moves, and is not
// drawn while no window of the program is active or an open drop-down list has the keyboard (a
// menu leaves it where the keyboard comes back to).
void showFocusMarks();

// Draws the title of bar that has the keyboard (after Alt, or after Escape out of a menu opened
// from it) as the title of an open menu is drawn; the style marks it only while its menu is open.
void markMenuBarKeyboard(QMenuBar* bar);
