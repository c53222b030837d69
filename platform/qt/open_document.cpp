#include "platform/qt/open_document.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

QProcess* openDocument(const QString& path, QObject* context, std::function<void()> failed) {
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    // On a desktop without an opener of its own, xdg-open runs the viewer and waits for it: the
    // process may last as long as the document is open, and what it prints is the user's to see.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, context, [failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && failed) failed();
    });
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    opener->start();
    if (opener->waitForStarted()) {
        opener->closeWriteChannel();
        return opener;
    }
    delete opener;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed) failed();
    return nullptr;
}
