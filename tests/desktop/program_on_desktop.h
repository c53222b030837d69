// The whole program against the simulated instrument on a desktop (tests/tools/on_desktop.sh), on
// a day on which the R/F fixture's detector is freshly calibrated (its exposures bring no warning)
// and detector 77 is not.
#pragma once

#include "app/e2e_fixture.h"
#include "platform/numbers.h"

#include <QGuiApplication>

namespace e2e {

class ProgramOnDesktop : public ProgramOnSim {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_FAIL() << "runs on an X server with a window manager (tests/tools/on_desktop.sh), not on "
                         << QGuiApplication::platformName().toStdString();
        vb::setClock([] { return vb::DateSerial(2024, 6, 1) + 0.5; });
        ProgramOnSim::SetUp();
    }
    void TearDown() override {
        ProgramOnSim::TearDown();
        vb::setClock(nullptr);
    }
};

} // namespace e2e
