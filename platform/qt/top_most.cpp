#include "platform/qt/top_most.h"

#include <QWidget>

void SetTopMost(QWidget* w, bool& flag) {
    if (w == nullptr || !w->isWindow()) {
        flag = false;
        return;
    }
    // Changing a window flag hides a shown window; show it again where it was.
    const bool shown = w->isVisible();
    const QRect where = w->geometry();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, flag);
    if (shown) {
        w->setGeometry(where);
        w->show();
    }
    flag = true;
}
