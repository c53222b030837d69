// Waveform curves of long exposures: the chart recomputes them on every redraw, so they must stay
// linear in the sample count and fast at the longest waveform an exposure can carry.
#include "model/context.h"
#include "model/exposure.h"
#include "model/waveform_abs.h"
#include "model/waveform_exposure.h"
#include "model/waveform_relative.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A 10 % ripple on a plateau, with gain indexes switching now and then.
WaveChannel signal(int32_t type, int32_t size, double level, double phase) {
    // The loop fills indexes 0 to size inclusive, so each channel holds size + 1 samples and as
    // many gain indexes.
    std::vector<double> v(static_cast<std::size_t>(size) + 1), g(v.size());
    for (int32_t i = 0; i <= size; ++i) {
        // The value stays within 10 % of level: with level 400 it swings between 360 and 440, one
        // period taking about 126 samples (2π / 0.05).
        v[static_cast<std::size_t>(i)] = level * (1 + 0.1 * std::sin(i * 0.05 + phase));
        // The gain index steps every 5,000 samples and wraps after three steps: samples 0 to 4999
        // get 0, 5000 get 1, 10000 get 2 and 15000 get 0 again.
        g[static_cast<std::size_t>(i)] = (i / 5000) % 3;
    }
    return WaveChannel(type, std::move(v), std::move(g));
}

WaveformInput rfInput(int32_t size, int32_t major, int32_t minor, int32_t sensor) {
    WaveformInput in;
    in.ExpSensor = sensor;
    in.ExpTavoFirmwareMajor = major;
    in.ExpTavoFirmwareMinor = minor;
    // Three channels, of types 0, 1 and 3, on plateaus of 400, 600 and 50; the second is shifted
    // in phase by 0.3 so that it does not repeat the first.
    in.vectors = {signal(0, size, 400, 0), signal(1, size, 600, 0.3), signal(3, size, 50, 0)};
    // All 22 factors start at 0.01, and the next line then overwrites entries 9, 10 and 16.
    in.Factors.assign(22, 0.01);
    in.Factors[9] = 50, in.Factors[10] = 20, in.Factors[16] = 1;
    in.HVLMeasured = true;
    in.HVL = 3;
    in.S = {0, 1, 1.4, 0};
    in.C = {0, 1, 1, 0};
    in.kV = 80;
    in.KRow = 1;
    in.kVLimits = {40, 60, 100, 150};
    // The first three entries of rows 0, 1 and 2 get 10, 20 and 30, one value per row.
    for (int r = 0; r < 3; ++r) {
        in.KRows[0][static_cast<std::size_t>(r)] = 10;
        in.KRows[1][static_cast<std::size_t>(r)] = 20;
        in.KRows[2][static_cast<std::size_t>(r)] = 30;
    }
    in.pK_mas = 0.0001;
    return in;
}

// The state and matrix are made once and reused by every pass. Reading cell (1, 1) through
// DoNotOptimize keeps the computation from being dropped. Items are counted per sample, so the
// reported rate and the oN fit are per sample.
template <class Op> void runCurves(benchmark::State& state, const WaveformInput& in, Op op) {
    WaveformState st;
    WaveMatrix m;
    for (auto _ : state) {
        op(in, st, m);
        benchmark::DoNotOptimize(m.cell(1, 1));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The chart's arguments: lead-in and alignment 90, default windows.
void BM_RelativeCurves(benchmark::State& state) {
    const WaveformInput in = rfInput(static_cast<int32_t>(state.range(0)), 1, 0, 0);
    runCurves(state, in, [](const WaveformInput& i, WaveformState& s, WaveMatrix& m) {
        waveform::CalculateVectors(i, s, m, 90, 90);
    });
}
void BM_AbsoluteKvFirmware430(benchmark::State& state) { // R/F low, window 36
    const WaveformInput in = rfInput(static_cast<int32_t>(state.range(0)), 4, 30, 1);
    runCurves(state, in, [](const WaveformInput& i, WaveformState& s, WaveMatrix& m) {
        waveform::CalculateVectorsAbs(i, s, m, 90, 90, 0);
    });
}
void BM_AbsoluteKvFirmware450(benchmark::State& state) { // R/F high, window 8, with the mA column
    const WaveformInput in = rfInput(static_cast<int32_t>(state.range(0)), 4, 50, 0);
    runCurves(state, in, [](const WaveformInput& i, WaveformState& s, WaveMatrix& m) {
        waveform::CalculateVectorsAbs(i, s, m, 90, 90, 0);
    });
}
void BM_AbsoluteKvFirmware600(benchmark::State& state) { // R/F low, window 36, with the mA column
    const WaveformInput in = rfInput(static_cast<int32_t>(state.range(0)), 6, 10, 1);
    runCurves(state, in, [](const WaveformInput& i, WaveformState& s, WaveMatrix& m) {
        waveform::CalculateVectorsAbs(i, s, m, 90, 90, 0);
    });
}
void BM_GainView(benchmark::State& state) {
    const WaveformInput in = rfInput(static_cast<int32_t>(state.range(0)), 6, 10, 1);
    runCurves(state, in, [](const WaveformInput& i, WaveformState& s, WaveMatrix& m) {
        waveform::CalculateVectorsGainS(i, s, m, 0, 450);
    });
}

// Range with multiplier 2 yields 12,500, the powers of 2 between (16,384, 32,768, 65,536) and
// 100,000.
#define SIZES                                                                                                \
    RangeMultiplier(2)->Range(12500, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RelativeCurves)->SIZES;
BENCHMARK(BM_AbsoluteKvFirmware430)->SIZES;
BENCHMARK(BM_AbsoluteKvFirmware450)->SIZES;
BENCHMARK(BM_AbsoluteKvFirmware600)->SIZES;
BENCHMARK(BM_GainView)->SIZES;

// Through a decoded exposure (vectors are at most 32767 samples): includes gathering the input.
void BM_DecodedExposureCurves(benchmark::State& state) {
    using namespace recordbuilder;
    // The separator is fixed to '.' before the record is built and decoded.
    vb::setDecimalSeparator('.');
    const int size = static_cast<int>(state.range(0));
    std::vector<StreamItem> s1, s2;
    // The two streams cycle through 100 to 106 and 140 to 144.
    for (int i = 0; i < size; ++i) {
        s1.push_back({100 + (i % 7)});
        s2.push_back({140 + (i % 5)});
    }
    std::string info = floatBytes({0, 1, 1.4f, 0, 1, 1, 1, 1, 0, 1, 1, 0, 80});
    info += std::string(8, '\0') + floatBytes({10, 20, 30}) + std::string(8, '\0') + floatBytes({10, 20, 30});
    const std::string rec = modern("6.10", "R/F low")
                                .add(wfsInfo(info))
                                .add(dataStream("WfsS1", size, streamBytes(s1)))
                                .add(dataStream("WfsS2", size, streamBytes(s2)))
                                .build();
    ProgramContext ctx;
    // The record is decoded once, outside the timed loop.
    const auto e = decode(rec, ctx);
    WaveMatrix m;
    for (auto _ : state) {
        // Each pass gathers the input from the decoded exposure anew, where runCurves reuses one
        // ready input.
        CalculateVectorsAbs(*e, m, 90, 90, 0);
        benchmark::DoNotOptimize(m.cell(1, 1));
    }
    // Unlike runCurves, no item count is set here, so only the time per run is reported.
    state.SetComplexityN(state.range(0));
}
// The largest size, 32,000, stays below the 32,767 samples a decoded vector can hold.
BENCHMARK(BM_DecodedExposureCurves)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
