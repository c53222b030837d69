// A stand-in for the desktop's opener "xdg-open", first on PATH for one test: it notes the file it
// was asked to open and ends with the given exit code (0 opened, 3 no application for the file).
#pragma once

#include "env_var.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class FakeOpener {
  public:
    explicit FakeOpener(int exitCode) {
        const std::string script = dir_.file("xdg-open");
        TempDir::write(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + dir_.file("opened") + "'\nexit " +
                                   std::to_string(exitCode) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* old = std::getenv("PATH");
        path_ = std::make_unique<EnvVar>("PATH",
                                         (dir_.path().string() + ":" + (old != nullptr ? old : "")).c_str());
    }
    // The file the opener was asked to open (the file system's bytes); empty until it ran.
    std::string opened() const { return TempDir::read(dir_.file("opened")); }

  private:
    TempDir dir_;
    std::unique_ptr<EnvVar> path_;
};
