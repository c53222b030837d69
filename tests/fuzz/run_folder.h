// The folder where a fuzz target writes its files: a folder of the working directory whose name is
// the same in every run, so that a run with the same seed and corpus does the very same things (the
// fuzzer learns from the texts the code compares, paths among them). CI gives each run a fresh
// working directory; the folder is removed when the run ends (a failing run leaves it to look at).
// Runs keep to one date and time too: files written hold the date.
#pragma once

#include "platform/numbers.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& runFolder() {
    // Never destroyed: the exit handler still needs it.
    static const std::string* dir = [] {
        auto* name = new std::string("fuzz-run-files");
        std::filesystem::create_directories(*name);
        std::atexit([] { std::filesystem::remove_all(runFolder()); });
        vb::setClock([] { return vb::DateSerial(2026, 3, 4) + vb::TimeSerial(13, 14, 15); });
        return name;
    }();
    return *dir;
}
