// Texts a box gets at run time shown whole, as the fixed captions are: the box's font shrinks
// from its own size in quarter points until the text fits without scrolling, and grows back when
// the text gets shorter.
#pragma once

class QLineEdit;

// From now on, for every text box shows. The smallest size is minPoints.
void keepTextWhole(QLineEdit* box, double minPoints = 5.5);
