// The link's time: the program's steady clock, or a test loop's clock that can skip the waits
// of a long test.
#pragma once

#include <chrono>

class LinkClock {
  public:
    virtual ~LinkClock() = default;
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};
