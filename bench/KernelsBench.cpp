/*
 * Calls three kernels from the table that Lro::kernels() returns, each on fixed input built before
 * the timed loop. Every benchmark turns its iterations into a count of elements, samples or lines
 * and reports an inverted rate, which is seconds per item. That figure is the one to compare, as
 * the time per iteration covers a whole batch.
 */
#include "BenchSupport.h"
#include "engine/simd/Kernels.h"
#include "engine/voice/LoopResponse.h"

#include <cmath>
#include <vector>

// The voices' kernels on their own, at the instruction set chosen at start-up (LIRONDO4_SIMD picks a
// lower one): nanoseconds per element, the unit the line's sub-block is built from.

namespace
{
constexpr int most = 32;

void BM_KernelSaturatorIntegrals (benchmark::State& state)
{
    // The last value is the reciprocal of the slope of tanh (2.7 x + 0.3) at x = 0: 1 / (0.915 *
    // 2.7), about 0.405. It must follow any change to the first two.
    const Lro::SaturatorShape shape { 2.7, 0.3, std::tanh (0.3), 1.0 / ((1.0 - std::tanh (0.3) * std::tanh (0.3)) * 2.7) };
    double v[most], out[most];
    for (int i = 0; i < most; ++i)
        v[i] = 0.7 * std::sin (0.37 * i);
    const auto& k = Lro::kernels();
    for (auto _ : state)
    {
        k.saturatorIntegrals (v, out, most, shape);
        benchmark::DoNotOptimize (out);
        // Makes the compiler assume that memory is read here, so the kernel's stores cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["per_element"] = benchmark::Counter ((double) most * (double) state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KernelLineBlock (benchmark::State& state)
{
    std::vector<float> ring (32768);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = 0.3f * std::sin (0.05f * (float) i);
    float e[most] {}, mix[most];
    Lro::LineBlock line {};
    line.ring = ring.data();
    line.writePos = 40000;
    line.len = most;
    // The four taps start 300 samples apart, at 145.37, 445.37, 745.37 and 1045.37, and only the
    // first is given a movement.
    line.tapStart[0] = 145.37f;
    for (int j = 1; j < 4; ++j)
        line.tapStart[j] = 145.37f + 300.0f * (float) j;
    line.tapIncrement[0] = 1.0e-4f;
    line.damp = 0.06f;
    line.dcPole = 0.9993f;
    line.loopGain = 0.9999f;
    // With no offset the same reciprocal slope is simply 1 / 0.3.
    line.saturator = { 0.3, 0.0, 0.0, 1.0 / 0.3 };
    line.excitation = e;
    line.mix = mix;
    const auto& k = Lro::kernels();
    for (auto _ : state)
    {
        line.writePos = 40000; // the same sub-block again and again
        k.lineBlock (line);
        benchmark::DoNotOptimize (mix);
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter ((double) most * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KernelTuneLines (benchmark::State& state)
{
    Lro::LineTuningShared shared {};
    shared.sampleRate = 48000.0f;
    shared.damp = 0.06f;
    shared.dcPole = 1.0f - 10.0f * 3.14159265f / 48000.0f;
    // 3.3219281 is log2 (10), so this is a fall of 60 dB (a factor of 1000) spread over 30 s of
    // samples, as log2 per sample: about -6.9e-6. The released decay does the same over 0.6 s.
    shared.heldDecayLog2 = -3.0f * 3.3219281f / (30.0f * 48000.0f);
    shared.releasedDecayLog2 = -3.0f * 3.3219281f / (0.6f * 48000.0f);
    // Built from damp and dcPole, so both must be set first.
    shared.heldCircle = Lro::makeLoopCircleCurve (shared.damp, shared.dcPole, 60.0f, 48000.0f);
    shared.releasedRadiusLog2 = shared.releasedDecayLog2;
    shared.releasedPeak = 1.0f;
    Lro::LineTunings lines {};
    lines.count = 24;
    for (int b = 0; b < Lro::LineTunings::most; ++b)
        lines.cents[b] = -3300.0f + 150.0f * (float) b;
    const auto& k = Lro::kernels();
    for (auto _ : state)
    {
        k.tuneLines (shared, lines);
        benchmark::DoNotOptimize (lines);
        benchmark::ClobberMemory();
    }
    // The 24 must match lines.count, or the time per line comes out wrong.
    state.counters["per_line"] = benchmark::Counter (24.0 * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_KernelSaturatorIntegrals);
BENCHMARK (BM_KernelLineBlock);
BENCHMARK (BM_KernelTuneLines);
