// Saving and loading exposure logs of realistic records: R/F records of the current layout with
// calibration data and three waveform streams of a 167 ms waveform (1,500 samples each, with gain
// switches). Time per exposure should stay flat from 100 to 10,000 exposures. Damaged files whose
// end tags are missing are counted and refused in time linear in their size, 1 MB as 3 MB. The
// recovery store of such records is read, and written again when its last record was cut short, in
// time linear in its size too, and hostile stores of 2 MB in one pass each. Buffers of more than
// 128 KB are fresh memory from the system at every run, and first touching it can cost more than
// reading (48 MB took 185 ms on one virtual machine);
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=2000000000:glibc.malloc.mmap_threshold=1000000000
// keeps the memory between runs and shows the reading alone.
#include "bench/realistic_record.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/store_entries.h"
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

// A recovery store of n received records: read (shape 0); read as the start reads it, its part a
// save holds, its records and its comments (shape 1); its last record cut in the middle and the
// store written again, as the next start does, then read (shape 2).
void BM_RecoveryStore(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const int shape = static_cast<int>(state.range(1));
    std::string store;
    for (int i = 0; i < n; ++i)
        store += storedRecordEntry(realisticRecord(i), 46000.5 + i / 86400.0);
    if (shape == 2) store.resize(store.size() - realisticRecord(n).size() / 2);
    for (auto _ : state) {
        if (shape == 0) {
            if (storedRecords(store).size() != static_cast<size_t>(n)) state.SkipWithError("records lost");
            continue;
        }
        const LoadedStore loaded = loadedStore(store, false);
        if (loaded.change != (shape == 2 ? StoreChange::sealed : StoreChange::none))
            state.SkipWithError("read otherwise than written");
        benchmark::DoNotOptimize(unsavedFrom(loaded.text));
        if (storedRecords(loaded.text).size() != static_cast<size_t>(n)) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(storedComments(loaded.text));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(store.size()));
}

// A valid line of this layout (its Line check holds) claiming length bytes with a check they fail.
std::string claimingLine(size_t length, int i) {
    const std::string entry = store::recordEntry("x", 46000.5 + i / 86400.0);
    std::string line = entry.substr(0, entry.find("-->\r\n") + 5);
    const std::string fields = "Received=\"" + store::stampText(46000.5 + i / 86400.0) + "\" Length=\"" +
                               std::to_string(length) + "\" Check=\"0123456789ABCDEF\"";
    const std::string head = "<!--MirelonRecord " + fields;
    return head + " Line=\"" + store::keyText(store::hash64(head)) + "\"-->\r\n";
}

// Hostile stores of about 2 MB, each read in one pass whatever it holds (one reading of this
// layout; the one of an earlier layout read and written again, as the first start does once):
// 0 markers alone; 1 lines of the right shape whose Line check fails; 2 valid lines each claiming
// the rest of the text; 3 entries nested in one another, each with an end mark after the ones it
// holds and bytes that fail its check; 4 tiny whole records; 5 a store of the oldest layout whose
// records hold lines and end marks of the earlier framed layout (written again at the first start);
// 6 markers each followed by 200 dashes (as if closing a line were near).
void BM_RecoveryStoreHostile(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    constexpr size_t kSize = 2 << 20;
    std::string text;
    if (shape == 0) {
        while (text.size() < kSize)
            text += store::kMarker;
    } else if (shape == 1) {
        const std::string bad =
            claimingLine(10, 0).replace(claimingLine(10, 0).find("Line=\"") + 6, 16, "0000000000000000");
        while (text.size() < kSize)
            text += bad;
    } else if (shape == 2) {
        std::vector<std::string> lines;
        for (size_t after = 0, i = 0; after < kSize; ++i) {
            lines.push_back(claimingLine(after, static_cast<int>(i)));
            after += lines.back().size();
        }
        for (auto l = lines.rbegin(); l != lines.rend(); ++l)
            text += *l;
    } else if (shape == 3) {
        std::string inner;
        for (int i = 0; inner.size() < kSize; ++i)
            inner = claimingLine(inner.size() + 1, i) + inner + "y" + store::endMark(0x0123456789ABCDEF);
        text = inner;
    } else if (shape == 6) {
        const std::string dashes = std::string(store::kMarker) + std::string(200, '-');
        while (text.size() < kSize)
            text += dashes;
    } else if (shape == 4) {
        for (int i = 0; text.size() < kSize; ++i)
            text += storedRecordEntry("<Tavo/>", 46000.5 + i / 86400.0);
    } else {
        const std::string old =
            "<!--MirelonRecord Received=\"2026-12-15 12:00:00.000\" Length=\"999\" "
            "Check=\"0123456789ABCDEF\"-->\r\n<!--MirelonEnd Length=\"3\" Check=\"0123456789ABCDEF\"-->\r\n";
        text = realisticRecord(0) + "<Tavo n>";
        while (text.size() < kSize)
            text += old;
        text += "</Tavo>";
    }
    for (auto _ : state) {
        // One reading of this layout; a store of an earlier layout is read and written again once.
        if (shape == 5)
            benchmark::DoNotOptimize(loadedStore(text, true));
        else
            benchmark::DoNotOptimize(readStore(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["store_MB"] = static_cast<double>(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_RecoveryStoreHostile)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryStore)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({100, 2})
    ->Args({5000, 2})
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
