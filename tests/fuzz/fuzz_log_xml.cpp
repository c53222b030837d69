// Feeds arbitrary bytes to the XML exposure-log reader as a file, then saves what was read and
// exports it as CSV: a damaged or hostile log must never crash the program or read out of bounds.
#include "model/context.h"
#include "model/data.h"
#include "run_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ProgramContext ctx; // the reader sets the generator and distance switches in it
    const std::string in = runFolder() + "/in.xml";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    clsData log(ctx);
    log.FileName(in);
    int32_t left = log.LoadDataFromFile();
    for (int32_t guard = 0; left >= 1 && guard < 10000; ++guard)
        left = log.LoadExpFromFile(true);
    (void)log.AsCSV();
    log.FileName(runFolder() + "/out.xml");
    log.SaveDataToFile();
    return 0;
}
