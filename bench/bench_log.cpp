// Saving and loading exposure logs of realistic records: R/F records of the current layout with
// calibration data and three waveform streams of a 167 ms waveform (1,500 samples each, with gain
// switches). Time per exposure should stay flat from 100 to 10,000 exposures. Damaged files whose
// end tags are missing are counted and refused in time linear in their size, 1 MB as 3 MB. The
// recovery store of such records is read, and sealed when its last record was cut short, in time
// linear in its size too (beyond about 20 MB the allocator handing memory back to the system between
// runs shows; GLIBC_TUNABLES=glibc.malloc.trim_threshold=2000000000 takes that out).
#include "bench/realistic_record.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace recordbuilder;
using benchrecords::realisticRecord;

// A log of n received exposures, made once per size.
struct Logs {
    ProgramContext ctx;
    TempDir dir;
    std::map<int, std::unique_ptr<clsData>> received;

    clsData& log(int n) {
        auto& slot = received[n];
        if (!slot) {
            slot = std::make_unique<clsData>(ctx);
            for (int i = 0; i < n; ++i)
                slot->ParseData(realisticRecord(i));
            slot->FileName(dir.file("log" + std::to_string(n) + ".xml"));
        }
        return *slot;
    }
};

Logs& logs() {
    static Logs l;
    return l;
}

void BM_SaveLog(benchmark::State& state) {
    clsData& log = logs().log(static_cast<int>(state.range(0)));
    if (log.Exposure(1)->error() || log.Exposure(1)->VectorCount() != 3)
        state.SkipWithError(("records do not decode: " + log.Exposure(1)->ErrorString()).c_str());
    for (auto _ : state) {
        if (!log.SaveDataToFile()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(log.FileName())) / 1e6;
}

void BM_LoadLog(benchmark::State& state) {
    clsData& source = logs().log(static_cast<int>(state.range(0)));
    source.SaveDataToFile();
    for (auto _ : state) {
        auto log = std::make_unique<clsData>(logs().ctx);
        log->FileName(source.FileName());
        int32_t left = log->LoadDataFromFile();
        while (left >= 1)
            left = log->LoadExpFromFile(true);
        if (log->ExpCount() != state.range(0)) state.SkipWithError("not every exposure was read");
        state.PauseTiming(); // freeing the log is not part of loading
        log.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// The same records received one by one: the decoding share of loading, for comparison.
void BM_ReceiveRecords(benchmark::State& state) {
    std::vector<std::string> records;
    for (int i = 0; i < state.range(0); ++i)
        records.push_back(realisticRecord(i));
    for (auto _ : state) {
        auto log = std::make_unique<clsData>(logs().ctx);
        for (const auto& r : records)
            log->ParseData(r);
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// A damaged file of about mb megabytes without end tags: bare start tags (shape 0), or a log of
// realistic records whose end tags were lost (shape 1). Opening reads what stands before the
// damage and refuses the rest.
std::string damagedFile(int mb, int shape) {
    clsData& source = logs().log(100);
    source.SaveDataToFile();
    const std::string whole = TempDir::read(source.FileName());
    const size_t body = whole.find("<TavoExposure ");
    std::string text = whole.substr(0, body);
    const size_t size = static_cast<size_t>(mb) << 20;
    if (shape == 0) {
        while (text.size() < size)
            text += "<TavoExposure ";
    } else {
        std::string elements = whole.substr(body);
        for (size_t p = elements.find("</TavoExposure>"); p != std::string::npos;
             p = elements.find("</TavoExposure>", p))
            elements.erase(p, 15);
        while (text.size() < size)
            text += elements;
    }
    const std::string path =
        logs().dir.file("damaged" + std::to_string(mb) + "_" + std::to_string(shape) + ".xml");
    TempDir::write(path, text);
    return path;
}

void BM_OpenDamagedLog(benchmark::State& state) {
    const std::string path = damagedFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ProgramContext quiet; // the damage message goes nowhere
    for (auto _ : state) {
        clsData log(quiet);
        log.FileName(path);
        int32_t left = log.LoadDataFromFile();
        while (left >= 1)
            left = log.LoadExpFromFile(true);
        if (log.LoadedWhole()) state.SkipWithError("a damaged file was read whole");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// A recovery store of n received records; sealed: its last record cut in the middle, and the store
// sealed as the next start does.
void BM_RecoveryStore(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const bool cut = state.range(1) != 0;
    std::string store;
    for (int i = 0; i < n; ++i)
        store += storedRecordEntry(realisticRecord(i), 46000.5 + i / 86400.0);
    if (cut) store.resize(store.size() - realisticRecord(n).size() / 2);
    for (auto _ : state) {
        if (cut) {
            const auto sealed = sealedStore(store);
            if (!sealed || storedRecords(*sealed).size() != static_cast<size_t>(n))
                state.SkipWithError("not sealed");
        } else if (storedRecords(store).size() != static_cast<size_t>(n)) {
            state.SkipWithError("records lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(store.size()));
    state.SetComplexityN(n);
}

// What the start-up and the recovery read of a store: its seal, the part no save holds, its
// records and its comments.
void readStoreAsTheStartDoes(benchmark::State& state, const std::string& store) {
    const auto sealed = sealedStore(store);
    const std::string& text = sealed ? *sealed : store;
    benchmark::DoNotOptimize(unsavedFrom(text));
    if (storedRecords(text).empty()) state.SkipWithError("no record read");
    benchmark::DoNotOptimize(storedComments(text));
}

// An entry line of a record received at noon, with a wrong check, claiming length bytes.
std::string lookAlikeLine(size_t length) {
    return "<!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"" + std::to_string(length) +
           "\" Check=\"0123456789ABCDEF\"-->\r\n";
}

std::string lookAlikeMark(size_t length) {
    return "<!--MirelonEnd Length=\"" + std::to_string(length) + "\" Check=\"0123456789ABCDEF\"-->\r\n";
}

// n look-alike entry lines, each claiming the bytes from its end to the end of the text (shape 0),
// or each framed with its end mark around the ones after it (shape 1).
std::string lookAlikes(size_t n, int shape) {
    std::vector<size_t> lengths(n);
    size_t after = 0;
    for (size_t i = n; i-- > 0;) {
        lengths[i] = after;
        after += lookAlikeLine(after).size() + (shape == 1 ? lookAlikeMark(after).size() : 0);
    }
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += lookAlikeLine(lengths[i]);
    if (shape == 1)
        for (size_t i = n; i-- > 0;)
            text += lookAlikeMark(lengths[i]);
    return text;
}

// A damaged store of n look-alike entry lines (about 100 bytes each). Shapes 0 and 1: a store of
// received records whose middle one is broken (a byte of it changed), the look-alikes after it;
// shape 2: a store of the oldest layout (records one after the other) whose last record holds
// them. Read in time linear in its size, like a store of real records.
void BM_RecoveryStoreLookAlikes(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const int shape = static_cast<int>(state.range(1));
    std::string store;
    if (shape == 2) {
        store = realisticRecord(0) + realisticRecord(1);
        const std::string last = realisticRecord(2);
        const size_t tag = last.find("<Tavo ");
        store += last.substr(0, tag + 6) + lookAlikes(n, 1) + last.substr(tag + 6);
    } else {
        std::string broken = storedRecordEntry(realisticRecord(1), 46000.5);
        broken[broken.size() / 2] ^= 1;
        store = storedRecordEntry(realisticRecord(0), 46000.5) + broken + lookAlikes(n, shape);
    }
    for (auto _ : state)
        readStoreAsTheStartDoes(state, store);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(store.size()));
    state.counters["store_MB"] = static_cast<double>(store.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_RecoveryStoreLookAlikes)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({20000, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryStore)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({3000, 0})
    ->Args({5000, 0})
    ->Args({100, 1})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveRecords)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveLog)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadLog)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_OpenDamagedLog)
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);
