/*
 * Measures the cost of eight sounding voices, with a factory-like and a worst-case setting from
 * configureVoicesBench. One processor serves all iterations, so each chord is struck on the state
 * that the last one left. The result is given both as a real-time factor and as time per voice and
 * sample, which can be compared across chord lengths.
 */
#include "BenchSupport.h"
#include "VoicesBenchSettings.h"
#include "processor/Lirondo4Processor.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double voicesRate = 48000.0;
constexpr int voicesBlock = 256;
constexpr double heldSeconds = 10.0;

// Eight voices struck together and held for ten seconds, through the whole processBlock.
void runHeldChord (benchmark::State& state, bool worst)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Lirondo4Processor processor;
    processor.prepareToPlay (voicesRate, voicesBlock);
    configureVoicesBench (processor, worst);
    juce::AudioBuffer<float> buffer (2, voicesBlock);
    juce::MidiBuffer midi;
    // 480000 samples make exactly 1875 blocks of 256.
    const int blocks = (int) (heldSeconds * voicesRate) / voicesBlock;

    for (auto _ : state)
    {
        midi.clear();
        for (int note : benchChord)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            // Without this the chord would be struck again in every block.
            midi.clear();
        }
        // The release takes one more block, which is timed but not counted in the audio length.
        for (int note : benchChord)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double audioSeconds = blocks * voicesBlock / voicesRate;
    reportRealTime (state, audioSeconds);
    // Eight voices over 480000 samples make 3.84 million per iteration.
    const double voiceSamples = (double) Lro::numVoices * blocks * voicesBlock * (double) state.iterations();
    // Seconds per voice-sample, printed with an SI prefix (n for nanoseconds).
    state.counters["per_voice_sample"] = benchmark::Counter (voiceSamples,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VoicesHeldChordFactoryLike (benchmark::State& state) { runHeldChord (state, false); }
void BM_VoicesHeldChordWorstCase (benchmark::State& state) { runHeldChord (state, true); }
} // namespace

BENCHMARK (BM_VoicesHeldChordFactoryLike)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_VoicesHeldChordWorstCase)->Unit (benchmark::kMillisecond)->Iterations (3);
