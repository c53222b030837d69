// The one QApplication of the link window tests, made on first use (offscreen unless the
// environment asks for another platform) and kept for the whole test program.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <functional>

namespace linktest {

inline void ensureQtApp() {
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_link";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives until the program ends
    }
}

// As the first member of a fixture, so that the application exists before its widgets.
struct QtAppGuard {
    QtAppGuard() { ensureQtApp(); }
};

// Runs the event loop until done() holds; false when timeout passes first.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace linktest
