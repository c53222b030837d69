#include "app/main_window.h"

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Mirelon"));
    resize(834, 606); // 12510 x 9090 twips at 15 twips per pixel
}
