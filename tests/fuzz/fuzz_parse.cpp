// Feeds arbitrary bytes to the record decoder: it must never crash, read out of bounds or let an
// exception escape, whatever the record holds.
#include "model/context.h"
#include "model/exposure.h"
#include "model/values.h"
#include "model/vector.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ProgramContext ctx;
    const std::string b(reinterpret_cast<const char*>(data), size);
    for (bool checkCrc : {true, false}) {
        clsExposure e;
        e.Parse(b, ctx, false, checkCrc, 0);
        // Touch what the views read after decoding.
        (void)e.SettingsStr(true, ";");
        (void)e.ExposureData();
        for (int32_t i = 1; i <= e.VectorCount(); ++i)
            for (int32_t k = 0; k <= e.Vector(i).Size(); ++k)
                (void)e.Vector(i).value(k);
        (void)e.Values().Count();
    }
    return 0;
}
