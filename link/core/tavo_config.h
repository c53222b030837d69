// What the command exchange needs of the instrument's configuration record object: fill it
// from an answer, offer the Roentgen dose units or not, and give its 13 bytes for writing.
#pragma once

#include "link/core/commands.h"

class TavoConfigRecord {
  public:
    virtual ~TavoConfigRecord() = default;
    // The 13 data bytes of the read-configuration answer: rx(offset + 1) .. rx(offset + 13).
    virtual void SetFrom(const FrameBytes& rx, int32_t offset) = 0;
    virtual void FullDoseUnitMenu(bool value) = 0;
    virtual TavoTRX::ConfigBytes bytes() const = 0;
};
