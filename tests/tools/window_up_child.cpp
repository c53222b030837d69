// The program's main window in a process of its own, for tests whose program may hang at the start
// (a pipe at one of its files) or must run where the test cannot (another process namespace). It
// runs on the data folder that APPDATA (or HOME) names, with one serial device, /dev/ttyS0, and
// reports on stdout: "told: TEXT" for each message shown (line breaks written as \r and \n), "up"
// once the window is shown on the screen, and "closed" once it has closed. Lines on stdin are
// what the user does: "close" closes the window as the user does; "open PATH" and "save as PATH"
// choose File > Open and File > Save As with PATH chosen in the dialog, and "test exposure" Help >
// Test Exposure; each of these is answered "done N" (N the exposures the log then holds) once its
// command has ended. On a data folder that another program holds it reports "in use: " and the
// message shown, and ends with 4.
#include "app/command_queue.h"
#include "app/main_window.h"
#include "model/data.h"
#include "support/scripted_prompt.h"
#include "tools/child_services.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    prompt.onMessage = [](const PromptCall& c) { say("told: " + escaped(c.text)); };
    ChildServices services;
    frmMain w(services.services(prompt, {{"/dev/ttyS0", "platform-ttyS0", "Serial port", false, 1}}));
    if (w.dataFolderInUse()) {
        say("in use: " + (prompt.calls.empty() ? std::string() : escaped(prompt.calls.back().text)));
        return 4;
    }
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 600000)) return 2;
    say("up");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) { // nobody to say "close": the window stays until the process is ended
            input.setEnabled(false);
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "close") {
                w.close();
                say("closed");
                app.quit();
                return;
            }
            if (line.starts_with("open ")) {
                prompt.scriptFiles({line.substr(5)});
                w.mnuFileOpen->trigger();
            } else if (line.starts_with("save as ")) {
                prompt.scriptFiles({line.substr(8)});
                w.mnuFileSaveAs->trigger();
            } else if (line == "test exposure") {
                w.mnuTestExposure->trigger();
            } else {
                continue;
            }
            // The command over, and what it told (a failure is told a few turns after its end).
            input.setEnabled(false);
            for (int turn = 0; turn < 10; ++turn) {
                if (!QTest::qWaitFor([&] { return w.commands().idle(); }, 600000))
                    std::fprintf(stderr, "child: a command did not end\n");
                QCoreApplication::processEvents();
            }
            input.setEnabled(true);
            say("done " + std::to_string(w.session().gData->ExpCount()));
        }
    });
    return app.exec();
}
