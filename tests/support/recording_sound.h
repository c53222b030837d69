// A sound player that plays nothing and only notes the sounds asked for.
#pragma once

#include "platform/sound.h"

#include <string>
#include <vector>

class RecordingSound : public platform::SoundPlayer {
  public:
    void play(const std::string& resName) override { played.push_back(resName); }
    std::vector<std::string> played;
};
