// Fakes of what the status window needs: a host with its own log, and commands that record
// what the window sends.
#pragma once

#include "link/status_logic.h"
#include "link/status_services.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"

#include <memory>
#include <vector>

namespace linktest {

class FakeHost : public StatusHost {
  public:
    FakeHost() : log(std::make_unique<clsData>(ctx)) { log->UndoRedoMirelon = true; }
    clsData& gData() override { return *log; }
    void Update_Data() override { ++updates; }
    void statusWindowClosed() override { ++closed; }

    // Appends an exposure as a received one (undo possible for it).
    void addExposure(bool error) {
        auto e = std::make_shared<clsExposure>();
        e->error(error);
        log->data.push_back(e);
    }
    // Appends exposures through the log's own intake, so undo and redo apply to them.
    void receive(bool error) {
        // A record that cannot be decoded is kept as an exposure in error; any well-formed
        // record would do for a good one, but the mark only reads the error flag.
        log->ParseData("not a record", false, true);
        log->data.back()->error(error);
    }

    ProgramContext ctx;
    std::unique_ptr<clsData> log;
    int updates = 0;
    int closed = 0;
};

class RecordingCommands : public StatusCommands {
  public:
    void SelectSensor(int32_t dsf) override { sent.push_back({statuswindow::Command::SelectSensor, dsf}); }
    void SelectTavoMode(int32_t mode) override {
        sent.push_back({statuswindow::Command::SelectTavoMode, mode});
    }

    // The frames the commands put on the line.
    std::vector<FrameBytes> frames() const {
        std::vector<FrameBytes> out;
        for (const auto& c : sent)
            out.push_back(statuswindow::CommandFrame(c));
        return out;
    }

    std::vector<statuswindow::Command> sent;
};

} // namespace linktest
