#pragma once

#include <benchmark/benchmark.h>

// Reports a benchmark that renders `audioSeconds` of sound per iteration as a real-time factor:
// seconds of audio rendered per second of wall time on one thread (higher is better).
inline void reportRealTime (benchmark::State& state, double audioSeconds)
{
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
