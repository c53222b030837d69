#include "app/main_window.h"
#include "platform/quillon_binder.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirelon"));

    // Without its helper library the program cannot check a single record: say so and stop.
    const std::string missing = quillon::checkAvailable();
    if (!missing.empty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Mirelon"), QString::fromStdString(missing));
        return 1;
    }

    frmMain w;
    w.show();
    return app.exec();
}
