#include "BenchSupport.h"
#include "VoicesBenchSettings.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

// The block in which eight notes start together, against the blocks of a held chord: whether a chord's
// note-on costs a block more than a steady one. Each iteration holds one chord long enough to fill
// every line's ring, then strikes a new chord on all eight voices at once (stealing them) at the start
// of a block. The iteration's time is that block's; the counters give the steady block and the ratio.

namespace
{
constexpr double noteOnRate = 48000.0;

double secondsOf (Lirondo4Processor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto start = std::chrono::steady_clock::now();
    processor.processBlock (buffer, midi);
    const auto end = std::chrono::steady_clock::now();
    midi.clear();
    return std::chrono::duration<double> (end - start).count();
}

void runNoteOn (benchmark::State& state, bool worst)
{
    const int blockSize = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    Lirondo4Processor processor;
    processor.prepareToPlay (noteOnRate, blockSize);
    configureVoicesBench (processor, worst);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // A held note fills its rings (32768 samples) in 0.68 s.
    const int fillBlocks = (int) (0.8 * noteOnRate) / blockSize;
    const int steadyBlocks = 64;

    std::vector<double> steady;
    double worstStart = 0.0, nextSum = 0.0;
    int transpose = 0;
    for (auto _ : state)
    {
        for (int note : benchChord)
            midi.addEvent (juce::MidiMessage::noteOn (1, note + transpose, (juce::uint8) 100), 0);
        for (int b = 0; b < fillBlocks; ++b)
            secondsOf (processor, buffer, midi);
        for (int b = 0; b < steadyBlocks; ++b)
            steady.push_back (secondsOf (processor, buffer, midi));

        // The next chord, a semitone up, steals every voice at the block's first sample.
        transpose = (transpose + 1) % 12;
        for (int note : benchChord)
            midi.addEvent (juce::MidiMessage::noteOn (1, note + transpose, (juce::uint8) 100), 0);
        const double start = secondsOf (processor, buffer, midi);
        worstStart = std::max (worstStart, start);
        state.SetIterationTime (start);
        nextSum += secondsOf (processor, buffer, midi);
        for (int note : benchChord)
            midi.addEvent (juce::MidiMessage::noteOff (1, note + transpose), 0);
    }

    std::nth_element (steady.begin(), steady.begin() + (long) steady.size() / 2, steady.end());
    const double steadyMedian = steady[steady.size() / 2];
    state.counters["steady_us"] = 1.0e6 * steadyMedian;
    state.counters["worst_note_on_us"] = 1.0e6 * worstStart;
    state.counters["worst_over_steady"] = worstStart / steadyMedian;
    // The block after: the strike excites the lines for a few milliseconds, which a held chord no longer does.
    state.counters["next_us"] = 1.0e6 * nextSum / (double) state.iterations();
}

void BM_NoteOnBlockFactoryLike (benchmark::State& state) { runNoteOn (state, false); }
void BM_NoteOnBlockWorstCase (benchmark::State& state) { runNoteOn (state, true); }
} // namespace

BENCHMARK (BM_NoteOnBlockFactoryLike)->Arg (64)->Arg (256)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (12);
BENCHMARK (BM_NoteOnBlockWorstCase)->Arg (64)->Arg (256)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (12);
