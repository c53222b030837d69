// The main window shell; start-up, menus and panes are filled in by the main-window code.
#pragma once

#include <QMainWindow>

class frmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmMain(QWidget* parent = nullptr);
};
