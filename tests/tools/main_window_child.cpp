// The program's main window in a process of its own, for tests that end it the hard way (SIGKILL)
// and start it again. It runs on the data folder that APPDATA names, answers Yes to every question
// (the recovery offer, the append to the last used file), starts the link on the COM setting and
// reports on stdout: "ready N" once the link is up, N being the exposures the log then holds, and
// "count N" after every change of that number, once the receive poll's tick that took the record
// in is over (the instrument sends its next record only after that). Before "ready" it reports
// "stamp I D T", "sensor I S" and "text I K" for each exposure I of the log, and before each
// "count" the newest one's: its date and time (numbers of days with all their digits, or the texts
// of a log file), its sensor code and the key of its record text. On a data folder that another program holds
// it reports "in use: " and the message shown, and ends with 4. Lines on stdin are what the user does, with
// real keys on the window: "undo" (Ctrl+Z), "redo" (Ctrl+Y), "save PATH" (Ctrl+S, PATH chosen in the Save As
// dialog) and "save" (Ctrl+S on a log that has its file); "comment TEXT", TEXT typed into the comment box of
// the exposure shown, which is then left; and "csv PATH", the log's CSV export written to PATH for the test
// to compare. Each is answered "done N" with the exposures the log then holds.
#include "app/link_glue.h"
#include "app/main_window.h"
#include "chart/tavo_chart.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "support/scripted_prompt.h"
#include "tools/child_services.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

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

std::string stampText(const ExpStamp& s) {
    if (const auto* d = std::get_if<vb::Date>(&s)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *d);
        return text;
    }
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    return "-";
}

void sayStamp(const clsData& log, int i) {
    const auto e = log.Exposure(i);
    std::printf("stamp %d %s %s\n", i, stampText(e->ExpDate).c_str(), stampText(e->ExpTime).c_str());
    std::printf("sensor %d %d\n", i, e->ExpSensor);
    std::printf("text %d %016llX\n", i, static_cast<unsigned long long>(storedRecordKey(e->ExposureData())));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    prompt.onMessage = [&prompt](const PromptCall& c) {
        if (c.buttons == platform::MsgButtons::YesNo) prompt.script({platform::MsgResult::Yes});
    };
    ChildServices services;
    frmMain w(services.services(prompt, {}));
    if (w.dataFolderInUse()) {
        std::printf("in use: %s\n", prompt.calls.empty() ? "" : prompt.calls.back().text.c_str());
        std::fflush(stdout);
        return 4;
    }
    w.show();

    // The offer comes 500 ms after start-up, when the store holds records.
    if (!pumpUntil([&] { return !w.timeTempLoad.isActive() && !w.session().recoveryPending(); }, 10000))
        return 2;
    w.boxStartStop_Click();
    if (!pumpUntil([&] { return w.mnuTavoSettings->isEnabled(); }, 10000)) return 3;
    int count = w.session().gData->ExpCount();
    for (int i = 1; i <= count; ++i)
        sayStamp(*w.session().gData, i);
    say("ready", count);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int now = w.session().gData->ExpCount();
        if (now == count || !w.link().engine().idle()) return;
        if (now > 0) sayStamp(*w.session().gData, now);
        say("count", count = now);
    });
    watch.start(20);

    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) return 5;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            // Keys for the window's commands, not for a text box: the user clicks into the chart.
            w.activateWindow();
            if (!QTest::qWaitForWindowActive(&w)) std::fprintf(stderr, "child: the window is not active\n");
            QTest::mouseClick(w.VectorDataChart, Qt::LeftButton);
            QWindow* win = w.windowHandle();
            if (line == "undo") QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
            if (line == "redo") QTest::keyClick(win, Qt::Key_Y, Qt::ControlModifier);
            if (line.rfind("save ", 0) == 0) prompt.scriptFiles({line.substr(5)});
            if (line.rfind("save", 0) == 0) QTest::keyClick(win, Qt::Key_S, Qt::ControlModifier);
            if (line.rfind("csv ", 0) == 0) w.session().gData->ExportCSV(line.substr(4));
            if (line.rfind("comment ", 0) == 0) {
                QTest::mouseClick(w.txtComment, Qt::LeftButton);
                QTest::keyClick(w.txtComment, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(w.txtComment, QString::fromStdString(line.substr(8)));
                QTest::mouseClick(w.VectorDataChart, Qt::LeftButton);
            }
            count = w.session().gData->ExpCount();
            say("done", count);
        }
    });
    return app.exec();
}
