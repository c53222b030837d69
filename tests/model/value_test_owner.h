// A stand-in exposure for value tests: the few exposure fields and settings a value reads.
#pragma once

#include "model/context.h"
#include "model/value.h"

struct TestOwner : ValueOwner {
    int32_t firmwareMajor = 6;
    int32_t generator = 1;
    double kv = 0;
    ProgramContext* context = nullptr;

    int32_t ValueOwnerFirmwareMajor() const override { return firmwareMajor; }
    int32_t ValueOwnerGenerator() const override { return generator; }
    double ValueOwnerWfKV() const override { return kv; }
    const ProgramContext* ValueOwnerContext() const override { return context; }
};
