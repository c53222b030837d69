// The status window's pictures, drawn once: the two dots, the white and grey arrows and the 13
// pictures of the progress strip. Pixels in PictureMask are see-through.
#pragma once

#include <QColor>
#include <QImage>
#include <vector>

namespace statuswindow {

inline const QColor PictureMask{255, 0, 255};

// 15 x 15: green (the newest exposure is good) or orange-red (it has an error).
QImage dotPicture(bool error);
// 16 x 16 arrows: undo points left, redo right; white when the action is possible, else grey.
QImage arrowPicture(bool redo, bool possible);
// 13 pictures of 45 x 11: an empty strip, green blocks running to the right and back, empty again.
std::vector<QImage> stripPictures();

} // namespace statuswindow
