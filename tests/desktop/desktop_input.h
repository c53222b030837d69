// Input as a person gives it on a desktop (tests/tools/on_desktop.sh): xdotool puts keys and clicks
// into the X server, which hands them to whichever window the window manager gave the keyboard.
#pragma once

#include <QCursor>
#include <QProcess>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace e2e {

inline bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A click at a point of w (its middle unless given).
inline bool clickAt(const QWidget* w, std::optional<QPoint> point = std::nullopt) {
    const QPoint at = w->mapToGlobal(point.value_or(w->rect().center()));
    QStringList args;
    // A move to where the pointer already is never reports itself done: --sync would wait out its
    // own time limit.
    if (QCursor::pos() != at)
        args << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x())
             << QString::number(at.y());
    args << QStringLiteral("click") << QStringLiteral("1");
    return xdotool(args);
}

} // namespace e2e
