// What a main window in a test's child process works with: the test's scripted prompt, sounds only
// recorded, never the tester's own office, and the serial devices given.
#pragma once

#include "app/main_window.h"
#include "excel/memory_sheets.h"
#include "support/recording_sound.h"
#include "support/scripted_prompt.h"

#include <vector>

class ChildServices {
  public:
    // Lives as long as the window made with services().
    MainServices services(ScriptedPrompt& prompt, std::vector<ports::SerialDevice> devices) {
        MainServices s;
        s.spreadsheet = &noOffice_;
        s.prompt = &prompt;
        s.sound = &silence_;
        s.devices = [devices = std::move(devices)] { return devices; };
        return s;
    }

  private:
    RecordingSound silence_;
    excel::MemorySpreadsheet noOffice_;
};
