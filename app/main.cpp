#include "app/main_window.h"
#include "platform/qt/qt_prompt.h"
#include "platform/quillon_binder.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirelon"));

    // Without its helper library the program cannot check a single record: say so and stop.
    const std::string missing = quillon::checkAvailable();
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str()); // also for a start from a terminal or a script
        platform::QtPrompt().messageBox(missing, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return 1;
    }

    frmMain w;
    if (w.dataFolderInUse()) return 1; // another Mirelon works on this data folder
    w.show();
    return app.exec();
}
