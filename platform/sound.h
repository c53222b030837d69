// Short sounds the program plays by resource name ("SOUND_OK", "SOUND_ERROR"), without waiting.
#pragma once

#include <string>

namespace platform {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once; an unknown name or a machine without audio plays nothing.
    virtual void play(const std::string& resName) = 0;
};

} // namespace platform
