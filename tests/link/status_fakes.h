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
    std::string undoRedoKey(const char* command, const clsData::ExpRef&) override { return command; }

    // Takes in one exposure through the log's own intake, so undo and redo apply to it. The
    // text is no record (the log keeps it as damaged data); the mark reads only the error flag.
    void receive(bool error) {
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
    void SelectSensor(int32_t dsf, std::function<void()> done = {}) override {
        sent.push_back({statuswindow::Command::SelectSensor, dsf});
        if (done) done();
    }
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
