// The text of one live value event (class 0x11, code 0x21) as the status window shows it.
#pragma once

#include "link/core/frames.h"

#include <string>

namespace TavoTRX {

// rx: the frame without STX, counted from 1 (data byte k is element 4 + k). skipNextReading is
// set after every exposure record; the first dose or rate reading of kind 3, 4 or 6 after it is
// not shown (" - ") and clears it. A frame too short for its readings, an unknown kind and a
// reading that is not a finite number show " - ".
std::string LiveValueText(const FrameBytes& rx, bool& skipNextReading);

} // namespace TavoTRX
