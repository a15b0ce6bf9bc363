#include "BenchSupport.h"
#include "processor/Lirondo4Processor.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double voicesRate = 48000.0;
constexpr int voicesBlock = 256;
constexpr double heldSeconds = 10.0;
constexpr int chord[Lro::numVoices] = { 36, 43, 48, 55, 60, 64, 67, 72 };

void setPlain (Lirondo4Processor& processor, int row, float value)
{
    auto* param = processor.parameters.getParameter (Lro::paramSpecs[row].id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Table defaults with three lines and six partials; `worst` adds 32 partials, the bow and taps that the
// envelope and both shape LFOs keep moving.
void configure (Lirondo4Processor& processor, bool worst)
{
    namespace Row = Lro::Row;
    for (int row = 0; row < Lro::numParams; ++row)
        setPlain (processor, row, Lro::paramSpecs[row].def);
    setPlain (processor, Row::lines, 3.0f);
    setPlain (processor, Row::partials, 6.0f);
    if (worst)
    {
        setPlain (processor, Row::partials, 32.0f);
        setPlain (processor, Row::bow, 0.6f);
        for (int row : { Row::move2, Row::move3, Row::move4 })
            setPlain (processor, row, 1.0f);
        setPlain (processor, Row::lfoAAmt, 0.6f);
        setPlain (processor, Row::lfoBAmt, 0.6f);
        setPlain (processor, Row::couple, 0.5f);
        setPlain (processor, Row::swirl, 0.5f);
    }

    const juce::SpinLock::ScopedLockType lock (processor.shapeLock);
    for (int n = 0; n < Lro::numBars; ++n)
        processor.sharedShape.barsA[n] = processor.sharedShape.barsB[n] = 1.0f / (float) (n + 1);
    for (int k = 0; k < Lro::curvePoints; ++k)
    {
        processor.sharedShape.curveOT[2 * k] = processor.sharedShape.curveF[2 * k] = (float) (k - 5);
        processor.sharedShape.curveOT[2 * k + 1] = processor.sharedShape.curveF[2 * k + 1] = 0.0f;
    }
    processor.shapeChanged = true;
}

// Eight voices struck together and held for ten seconds, through the whole processBlock.
void runHeldChord (benchmark::State& state, bool worst)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Lirondo4Processor processor;
    processor.prepareToPlay (voicesRate, voicesBlock);
    configure (processor, worst);
    juce::AudioBuffer<float> buffer (2, voicesBlock);
    juce::MidiBuffer midi;
    const int blocks = (int) (heldSeconds * voicesRate) / voicesBlock;

    for (auto _ : state)
    {
        midi.clear();
        for (int note : chord)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
        for (int note : chord)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    const double audioSeconds = blocks * voicesBlock / voicesRate;
    reportRealTime (state, audioSeconds);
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
