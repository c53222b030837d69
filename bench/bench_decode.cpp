// Decoding a v600 record with three waveform streams: time must grow linearly with the record.
// A stream declares its size in 16 bits, so 32,767 samples is the most one stream can carry; the
// 100,000-sample record is refused (damaged data) and is timed to show that refusing it is linear too.
// glibc hands freed memory above 128 KB back to the system between iterations, so the larger
// records also pay page faults; GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456 shows the
// decoder's own cost alone.
#include "model/context.h"
#include "model/exposure.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <benchmark/benchmark.h>

namespace {

std::string streamPayload(int samples) {
    std::vector<recordbuilder::StreamItem> items;
    items.reserve(static_cast<size_t>(samples) + static_cast<size_t>(samples) / 100 + 1);
    for (int i = 0; i < samples; ++i) {
        if (i % 100 == 0) items.push_back(recordbuilder::gain((i / 100) % 5));
        items.push_back({(i * 7) % 256});
    }
    return recordbuilder::streamBytes(items);
}

std::string v600Record(int samples) {
    const std::string payload =
        recordbuilder::floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, 2, 4, 8, 10, 20, 30, 40, 81}) +
        std::string(40, '\0');
    auto r = recordbuilder::modern("6.10", "R/F high");
    r.add("<Settings TrigDelay=\"5\" TrigLevel=\"50%\" CalcDelay=\"4 s\" kVpDelay=\"10\" "
          "GeneratorType=\"AMX4P\"/>")
        .add(recordbuilder::valueElement("kV", "kV", "80.5"))
        .add(recordbuilder::valueElement("Dose", "Gy", "1.234E-03"))
        .add(recordbuilder::wfsInfo(payload));
    const std::string stream = streamPayload(samples);
    for (const char* type : {"WfsS1", "WfsS2", "WfsS3"})
        r.add(recordbuilder::dataStream(type, samples, stream));
    return r.build();
}

void decodeRecord(benchmark::State& state, int samples, bool expectDecoded) {
    vb::setDecimalSeparator('.');
    const ProgramContext ctx;
    const std::string b = v600Record(samples);
    {
        clsExposure check;
        check.Parse(b, ctx);
        const bool decoded = !check.error() && check.VectorCount() == 3 && check.Vector(3).Size() == samples;
        if (decoded != expectDecoded) {
            state.SkipWithError("record not decoded as expected");
            return;
        }
    }
    for (auto _ : state) {
        clsExposure e;
        e.Parse(b, ctx);
        benchmark::DoNotOptimize(e.VectorCount());
    }
    state.SetComplexityN(static_cast<int64_t>(b.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.size()));
    state.counters["record_bytes"] = static_cast<double>(b.size());
}

void BM_DecodeV600ThreeStreams(benchmark::State& state) {
    decodeRecord(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_DecodeV600ThreeStreams)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(32767)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void BM_RefuseV600StreamsBeyond16Bits(benchmark::State& state) {
    decodeRecord(state, static_cast<int>(state.range(0)), false);
}
BENCHMARK(BM_RefuseV600StreamsBeyond16Bits)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
