// A main window on temporary folders: APPDATA and the program folder point at fresh folders, the
// prompts are scripted, the serial devices are given and sounds are only recorded.
#pragma once

#include "app/main_window.h"
#ifndef Q_MOC_RUN // the meta-object compiler cannot read the coroutine headers
#include "app/command_queue.h"
#endif
#include "excel/memory_sheets.h"
#include "support/record_builder.h"
#include "support/recording_sound.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class MainWindowFixture : public ::testing::Test {
  protected:
    TempDir appData;
    TempDir programDir;
    ScriptedPrompt prompt;
    RecordingSound sound;
    std::vector<ports::SerialDevice> devices{{"/dev/ttyS0", "platform-ttyS0", "Serial port", false, 1},
                                             {"/dev/ttyS2", "platform-ttyS2", "Serial port", false, 3}};
    excel::MemorySpreadsheet noOffice;
    std::unique_ptr<frmMain> w;
    std::optional<std::string> oldAppData;

    void SetUp() override {
        if (const char* v = std::getenv("APPDATA")) oldAppData = v;
        ::setenv("APPDATA", appData.path().c_str(), 1);
        std::filesystem::create_directories(dataFolder());
    }
    void TearDown() override {
        w.reset();
        if (oldAppData)
            ::setenv("APPDATA", oldAppData->c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }

    std::string dataFolder() const { return appData.file("Ostrana/Mirelon"); }
    std::string dataFile(const std::string& name) const { return dataFolder() + "/" + name; }

    // spreadsheet: null for one that is not running (never the tester's own office);
    // programFolder: empty for programDir.
    frmMain& start(excel::Backend* spreadsheet = nullptr, const std::string& programFolder = {}) {
        MainServices s;
        s.spreadsheet = spreadsheet ? spreadsheet : &noOffice;
        s.prompt = &prompt;
        s.sound = &sound;
        s.programFolder = programFolder.empty() ? programDir.path().string() : programFolder;
        s.devices = [this] { return devices; };
        w.reset(); // one program per data folder: the one before ends first
        w = std::make_unique<frmMain>(std::move(s));
        return *w;
    }

    // Pumps the event loop until the commands given have ended: an open, for one, reads on from
    // the event loop once it has had its slice of time, which a busy machine may cut short anywhere.
    bool commandsDone() {
        return QTest::qWaitFor([this] { return w->commands().idle(); }, 30000);
    }

    static std::string record(const char* name) { return recordbuilder::readFixture(name); }
};
