// The program's main window in a process of its own, for tests that end it the hard way (SIGKILL)
// and start it again. It runs on the data folder that APPDATA names, answers Yes to the recovery
// offer (every other question gets OK), starts the link on the COM setting and reports on stdout:
// "ready N" once the link is up, N being the exposures the log then holds, and "count N" after
// every change of that number, once the receive poll's tick that took the record in is over (the
// instrument sends its next record only after that).
#include "app/link_glue.h"
#include "app/main_window.h"
#include "excel/memory_sheets.h"
#include "model/data.h"
#include "support/recording_sound.h"
#include "support/scripted_prompt.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void say(const char* what, int n) {
    std::printf("%s %d\n", what, n);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    prompt.script({platform::MsgResult::Yes});
    RecordingSound silence;
    excel::MemorySpreadsheet noOffice; // never the tester's own office
    MainServices services;
    services.spreadsheet = &noOffice;
    services.prompt = &prompt;
    services.sound = &silence;
    services.devices = [] { return std::vector<ports::SerialDevice>{}; };
    frmMain w(std::move(services));
    w.show();

    // The offer comes 500 ms after start-up, when the store holds records.
    if (!pumpUntil([&] { return !w.timeTempLoad.isActive() && !w.session().recoveryPending(); }, 10000))
        return 2;
    w.boxStartStop_Click();
    if (!pumpUntil([&] { return w.mnuTavoSettings->isEnabled(); }, 10000)) return 3;
    int count = w.session().gData->ExpCount();
    say("ready", count);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int now = w.session().gData->ExpCount();
        if (now != count && w.link().engine().idle()) say("count", count = now);
    });
    watch.start(20);
    return app.exec();
}
