#include "BenchSupport.h"
#include "engine/sound/Audition.h"
#include "engine/sound/FactoryPrograms.h"

namespace
{
double candidateSeconds (const Lro::FactoryProgram& program)
{
    const float tail = Lro::auditionTailSeconds (program.values[Lro::Row::vR], program.values[Lro::Row::mix]);
    const auto length = Lro::auditionLength (Lro::auditionHoldSeconds, tail);
    return 2.0 * (double) (length.blocks * Lro::auditionBlock) / Lro::auditionRate;
}

// One randomiser candidate: the chord audition and the single-note audition of factory program 0,
// through a chain built for the two. A ten-candidate search takes ten of these, so about 100 ms each
// keeps it near one second.
void BM_AuditionCandidate (benchmark::State& state)
{
    const auto& program = Lro::factoryPrograms()[0];

    for (auto _ : state)
    {
        const auto measures = Lro::judgeSound (program.values, program.shape, false);
        benchmark::DoNotOptimize (measures);
    }

    reportRealTime (state, candidateSeconds (program));
}

// The same candidate as a randomiser job auditions it after its first: through the job's kept chain.
void BM_AuditionCandidateOnAKeptChain (benchmark::State& state)
{
    const auto& program = Lro::factoryPrograms()[0];
    Lro::AuditionChain chain;

    for (auto _ : state)
    {
        const auto measures = Lro::judgeSound (program.values, program.shape, false, nullptr, &chain);
        benchmark::DoNotOptimize (measures);
    }

    reportRealTime (state, candidateSeconds (program));
}
} // namespace

BENCHMARK (BM_AuditionCandidate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AuditionCandidateOnAKeptChain)->Unit (benchmark::kMillisecond);
