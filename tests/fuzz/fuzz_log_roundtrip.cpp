// Saving a log and opening it again must give back every exposure as it was: the same number of
// exposures, each in the same error state with the same values, waveforms (kinds, lengths, samples
// and gain indexes), calibration data, comment and time; and a second save must be byte for byte
// the first. The input is either a log file (first byte even), opened and then saved twice, or
// (first byte odd) a comment and records as received, separated by NUL bytes.
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/numbers.h"
#include "run_folder.h"
#include "support/same_exposure.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramContext& context() {
    static ProgramContext ctx; // the reader sets the generator and distance switches in it
    return ctx;
}

std::unique_ptr<clsData> open(const std::string& path) {
    auto log = std::make_unique<clsData>(context());
    log->FileName(path);
    int32_t left = log->LoadDataFromFile();
    for (int32_t guard = 0; left >= 1 && guard < 100000; ++guard)
        left = log->LoadExpFromFile(true);
    return log;
}

std::string save(clsData& log, const std::string& name) {
    const std::string path = runFolder() + "/" + name;
    log.FileName(path);
    if (!log.SaveDataToFile()) std::abort();
    return readFile(path);
}

[[noreturn]] void fail(const std::string& what, int32_t i) {
    std::fprintf(stderr, "round trip changed %s of exposure %d\n", what.c_str(), i);
    std::abort();
}

// The parts of a received input: a comment, then the records.
std::vector<std::string> split(const std::string& in) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t nul = in.find('\0', start);
        parts.push_back(in.substr(start, nul == std::string::npos ? nul : nul - start));
        if (nul == std::string::npos) return parts;
        start = nul + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Before anything is stamped: the clock stands still from here (the file's own date and time
    // must not change between the two saves).
    runFolder();
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<clsData> log;
    if ((data[0] & 1) == 0) {
        // A log file, perhaps damaged or written by another program: what its reading gave must
        // come back whole from the program's own save of it.
        const std::string path = runFolder() + "/in.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(in.data(), static_cast<std::streamsize>(in.size()));
        log = open(path);
        if (log->ExpCount() == 0) return 0;
    } else {
        log = std::make_unique<clsData>(context());
        const std::vector<std::string> parts = split(in);
        if (parts.size() < 2) return 0;
        for (size_t i = 1; i < parts.size() && i < 20; ++i) {
            const int32_t before = log->ExpCount();
            log->ParseData(parts[i], true); // as records arrive from the instrument
            for (int32_t n = before + 1; n <= log->ExpCount(); ++n)
                log->Exposure(n)->ExpComment = parts[0];
        }
    }

    const std::string first = save(*log, "first.xml");
    auto back = open(runFolder() + "/first.xml");
    if (!back->LoadedWhole()) fail("the whole file", 0);
    if (back->ExpCount() != log->ExpCount()) fail("the count", back->ExpCount());
    for (int32_t i = 1; i <= log->ExpCount(); ++i) {
        const std::string what = sameexposure::difference(*log->Exposure(i), *back->Exposure(i));
        if (!what.empty()) fail(what, i);
    }
    const std::string second = save(*back, "second.xml");
    if (second != first) fail("the file", 0);
    return 0;
}
