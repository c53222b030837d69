// The status window's commands through the link engine, which sends them when the link is free
// (a command asked for while another waits runs after it).
#pragma once

#include "link/core/link_engine.h"
#include "link/status_services.h"

class EngineStatusCommands : public StatusCommands {
  public:
    explicit EngineStatusCommands(LinkEngine& engine) : engine_(engine) {}
    void SelectSensor(int32_t dsf) override { engine_.SelectSensor(dsf); }
    void SelectTavoMode(int32_t mode) override { engine_.SelectTavoMode(mode); }

  private:
    LinkEngine& engine_;
};
