// The program-wide last-error record: the serial port object sets it when opening or closing
// fails; callers clear it before and test Number after.
#pragma once

#include <cstdint>
#include <string>

struct LastError {
    int32_t Number = 0;
    std::string Description;

    void Clear() {
        Number = 0;
        Description.clear();
    }
};
