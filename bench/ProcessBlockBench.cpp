/*
 * Measures what the plug-in costs with no notes played: the processor is prepared once and then
 * given blocks with empty MIDI. It also supplies the main function for the benchmarks linked with
 * it.
 */
#include "BenchSupport.h"
#include "processor/Lirondo4Processor.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;

// One second of 48 kHz stereo through the whole processBlock, in 256-sample blocks.
void renderOneSecond (Lirondo4Processor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Rounds up to whole blocks: 188 of them, as 187 would stop at 47872 samples.
    for (int done = 0; done < (int) benchRate; done += benchBlock)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
}

void BM_ProcessBlockSilence (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Lirondo4Processor processor;
    processor.prepareToPlay (benchRate, benchBlock);
    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer midi;

    for (auto _ : state)
        renderOneSecond (processor, buffer, midi);

    reportRealTime (state, 1.0);
}
} // namespace

BENCHMARK (BM_ProcessBlockSilence)->Unit (benchmark::kMillisecond);

// Must appear once per program, since a second main would not link.
BENCHMARK_MAIN();
