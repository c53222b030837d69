/*
 * Builds the program's sans-serif font at a given size and weight, with a fallback family listed
 * second.
 */
#include "platform/qt/program_fonts.h"

namespace platform {

QFont sansFont(qreal points, bool bold) {
    QFont f;
    f.setFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace platform
