/*
 * Builds the program's icon from embedded PNG resources in 16, 32 and 48 pixel sizes and sets it
 * on a widget's window and, when asked, on the topmost owning window as well.
 */
#include "app/window_icon.h"

#include <QFile>
#include <QWidget>

QIcon programIcon(const std::string& resName) {
    QIcon icon;
    for (int s : {16, 32, 48}) {
        const QString path = QStringLiteral(":/icons/%1_%2.png").arg(QString::fromStdString(resName)).arg(s);
        if (QFile::exists(path)) icon.addFile(path, QSize(s, s));
    }
    return icon;
}

void SetIcon(QWidget* w, const std::string& resName, bool alsoOwner) {
    if (w == nullptr) return;
    // A missing resource clears the icon, as a failed load always did.
    const QIcon icon = programIcon(resName);
    QWidget* self = w->window();
    if (alsoOwner) {
        QWidget* top = self;
        while (top->parentWidget() != nullptr)
            top = top->parentWidget()->window();
        top->setWindowIcon(icon);
    }
    self->setWindowIcon(icon);
}
