// The program's sounds through Qt Multimedia: "SOUND_OK" and "SOUND_ERROR" are short WAVE files
// among the program's resources (":/sounds/<name>.wav").
#pragma once

#include "platform/sound.h"

#include <QString>
#include <map>
#include <memory>

class QSoundEffect;

namespace platform {

class QtSoundPlayer : public SoundPlayer {
  public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void play(const std::string& resName) override;

    // The resource that holds a sound; empty when the program has no sound of that name.
    static QString resourceOf(const std::string& resName);

  private:
    std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
};

} // namespace platform
