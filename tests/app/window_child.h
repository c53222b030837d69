// The program's main window in a process of its own (tools/window_up_child.cpp), for tests whose
// program may hang at the start, must run where the test cannot, or under limits of its own.
#pragma once

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A bound for waits that must end, not a speed: a child's window comes up in well under a second
// on an idle machine.
inline constexpr int kBoundMs = 30000;

inline const QString kWindowChild = QStringLiteral(MIRELON_BIN_DIR "/mirelon-window-child");

// The window in a process of its own (tools/window_up_child.cpp), with the environment given, or
// a program that runs it: what it tells, and whether it is up.
class WindowChild {
  public:
    // inChild, when given, runs in the child process before its program starts (a limit set).
    explicit WindowChild(const QProcessEnvironment& env, const QString& program = kWindowChild,
                         const QStringList& arguments = {}, std::function<void()> inChild = {}) {
        process_.setProcessEnvironment(env);
        if (inChild) process_.setChildProcessModifier(inChild);
        process_.start(program, arguments);
        clock_.start();
    }
    ~WindowChild() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kBoundMs);
    }

    // Waits, at most kBoundMs, for the line to have come so many times; the ms it took, -1 when it
    // did not.
    qint64 waitForLine(const std::string& line, long times = 1) {
        if (!waitFor([&] { return std::count(lines_.begin(), lines_.end(), line) >= times; })) return -1;
        return clock_.elapsed();
    }
    // Waits for a message that holds text.
    bool waitForTold(const std::string& text) {
        return waitFor([&] { return toldWith(text); });
    }
    // A line on the child's stdin (what the user does, see window_up_child.cpp).
    void tell(const std::string& line) { process_.write(QByteArray::fromStdString(line + "\n")); }
    qint64 pid() const { return process_.processId(); }
    bool close() {
        process_.write("close\n");
        return waitForLine("closed") >= 0 && process_.waitForFinished(kBoundMs);
    }
    // Closes it and waits for the program to end.
    bool end() {
        process_.write("close\n");
        return process_.waitForFinished(kBoundMs);
    }
    // The messages told so far, their line breaks restored.
    std::vector<std::string> told() const {
        std::vector<std::string> out;
        for (const std::string& l : lines_)
            if (l.starts_with("told: ")) out.push_back(unescaped(l.substr(6)));
        return out;
    }
    std::string output() const {
        std::string all;
        for (const std::string& l : lines_)
            all += l + "\n";
        return all;
    }

  private:
    bool toldWith(const std::string& text) const {
        for (const std::string& t : told())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (process_.canReadLine())
                lines_.push_back(process_.readLine().trimmed().toStdString());
            if (done()) return true;
            if (t.elapsed() > kBoundMs) return false;
            if (process_.state() == QProcess::NotRunning && !process_.canReadLine()) return done();
            process_.waitForReadyRead(100);
        }
    }
    static std::string unescaped(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
                out += text[++i] == 'r' ? '\r' : '\n';
                continue;
            }
            out += text[i];
        }
        return out;
    }

    QProcess process_;
    QElapsedTimer clock_;
    std::vector<std::string> lines_;
};

inline QProcessEnvironment withAppData(const std::string& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), QString::fromStdString(folder));
    return env;
}
