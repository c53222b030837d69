// The received bytes as the link reads them: the serial port object's receive queue, behind a
// few bytes the link put back (what followed an exposure record in the same read).
#pragma once

#include "link/core/wscl32.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class LinkInput {
  public:
    // limit: the most bytes kept put back; of more, the oldest are dropped (text that long
    // behind a record is no record, like text longer than any record).
    LinkInput(std::unique_ptr<clsWscl32>& port, size_t limit) : port_(port), limit_(limit) {}

    int32_t count();
    uint8_t byte();                         // 0 when nothing waits
    std::string takeAll();                  // everything that waits now (empty when nothing)
    void putBack(const std::string& bytes); // read again before the queue
    // Drops waiting bytes up to the first one that keep() accepts, which stays. Only what
    // waits now is looked at.
    void dropUntil(bool (*keep)(uint8_t));
    void clear() { back_.clear(); }
    size_t putBackSize() const { return back_.size(); }

  private:
    std::unique_ptr<clsWscl32>& port_; // the link's port object, created when first needed
    size_t limit_;
    std::deque<uint8_t> back_;
};
