/*
 * Plays sounds kept among the program's resources by name, creating one QSoundEffect per name on
 * its first use and keeping it in effects_ for later calls.
 */
#include "platform/qt/sound_player.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace platform {

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

QString QtSoundPlayer::resourceOf(const std::string& resName) {
    const QString path =
        QStringLiteral(":/sounds/") + QString::fromStdString(resName) + QStringLiteral(".wav");
    return QFile::exists(path) ? path : QString();
}

void QtSoundPlayer::play(const std::string& resName) {
    auto it = effects_.find(resName);
    if (it == effects_.end()) {
        const QString path = resourceOf(resName);
        // A name without a resource plays nothing and is not cached, so it is looked up again on
        // every call.
        if (path.isEmpty()) return;
        // Loaded once and kept: the next exposure's sound starts without delay.
        auto effect = std::make_unique<QSoundEffect>();
        // ":/sounds/x.wav" becomes the resource URL "qrc:/sounds/x.wav".
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
        it = effects_.emplace(resName, std::move(effect)).first;
    }
    it->second->play();
}

} // namespace platform
