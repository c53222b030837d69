// A throw-away data folder for a test: APPDATA points at a fresh temporary folder for the
// object's lifetime, so the program's data folder (and ports.ini in it) lies inside.
#pragma once

#include "support/env_var.h"
#include "support/temp_dir.h"

#include <string>

namespace sim {

class TempDataFolder {
  public:
    TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    std::string appData() const { return root_.path().string(); }
    // The program's data folder under APPDATA (created).
    const std::string& dataFolder() const { return data_; }

  private:
    TempDir root_;
    std::string data_;
    EnvVar appData_;
};

// Sets COMn=path in section [Ports] of ports.ini in folder (created when missing), or removes
// the entry when path is empty; other entries of the file are kept. Returns the path the entry
// had before (empty when there was none).
std::string writePortsMapping(const std::string& folder, int com, const std::string& path);

} // namespace sim
