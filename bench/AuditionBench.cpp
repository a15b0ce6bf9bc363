#include "BenchSupport.h"
#include "engine/sound/Audition.h"
#include "engine/sound/FactoryPrograms.h"

namespace
{
// One randomiser candidate: the chord audition and the single-note audition of factory program 0. A
// ten-candidate search takes ten of these, so about 100 ms each keeps it near one second.
void BM_AuditionCandidate (benchmark::State& state)
{
    const auto& program = Lro::factoryPrograms()[0];
    const float tail = Lro::auditionTailSeconds (program.values[Lro::Row::vR], program.values[Lro::Row::mix]);
    const auto length = Lro::auditionLength (Lro::auditionHoldSeconds, tail);

    for (auto _ : state)
    {
        const auto measures = Lro::judgeSound (program.values, program.shape, false);
        benchmark::DoNotOptimize (measures);
    }

    reportRealTime (state, 2.0 * (double) (length.blocks * Lro::auditionBlock) / Lro::auditionRate);
}
} // namespace

BENCHMARK (BM_AuditionCandidate)->Unit (benchmark::kMillisecond);
