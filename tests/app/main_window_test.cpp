#include "app/main_window.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(MainWindowShell, opensTitledMirelonAndCloses) {
    int argc = 1;
    char name[] = "test_app";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    frmMain w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mirelon"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.close());
}
