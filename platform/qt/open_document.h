// Opening a file with the desktop's application for its type, learning whether that worked.
// QDesktopServices reports success as soon as it has started the desktop's opener, also when the
// opener then finds no application; here the opener's own answer decides.
#pragma once

#include <QString>
#include <functional>

class QObject;
class QProcess;

// Opens path with "xdg-open" and returns at once; failed runs later, while context lives, when
// the opener ends with an error (no application for the file, none that could open it). Without
// xdg-open, Qt's own choice of opener is used and only its refusal counts as a failure. The
// opener process, which deletes itself when it ends; nullptr when it could not be started.
QProcess* openDocument(const QString& path, QObject* context, std::function<void()> failed);
