// The program's fonts. Its windows were laid out in twips for the Windows fonts Arial, Times New
// Roman and Courier New; the Liberation families (Debian's fonts-liberation2) have the same
// advance widths, so captions fit their controls as laid out. Asked for by their fontconfig
// names, with the Windows name behind them for machines that have that instead.
#pragma once

#include <QFont>
#include <QStringList>

namespace platform {

// Arial's stand-in at the given size.
QFont sansFont(qreal points, bool bold = false);

} // namespace platform
