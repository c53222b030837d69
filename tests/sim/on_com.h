// Starting the simulated instrument for a test that reaches it through quillon's serial
// functions, as the program does: without libquillon.so such a test has nothing to check.
#pragma once

#include "sim/instrument.h"

#include <functional>
#include <memory>
#include <string>

namespace sim {

// Empty when quillon's serial functions can be bound; else why not (the test skips with it).
std::string quillonMissing();

// An instrument started on COM com, its pty mapped in ports.ini of dataFolder; change sets
// the other options first.
std::unique_ptr<Instrument> startOnCom(int com, const std::string& dataFolder,
                                       const std::function<void(Instrument::Options&)>& change = {});

} // namespace sim
