#include "processor/Lirondo4Processor.h"

#include "ui/Lirondo4Editor.h"

Lirondo4Processor::Lirondo4Processor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Lirondo4", Lro::createLayout())
{
    for (auto& sample : scopeRing)
        sample.store (0.0f, std::memory_order_relaxed);

    for (int row = 0; row < Lro::numParams; ++row)
        paramValues[row] = parameters.getRawParameterValue (Lro::paramSpecs[row].id);

    // Loading, not choosing: no voice reset is requested and currentProgram stays 0.
    applyProgram (Lro::factoryPrograms().front());
}

Lirondo4Processor::~Lirondo4Processor() = default;

const juce::String Lirondo4Processor::getName() const { return "Lirondo4"; }

void Lirondo4Processor::prepareToPlay (double newSampleRate, int)
{
    // Sizes, ramps and delays are all derived from the rate: one that is not a finite audio rate
    // would overflow them.
    if (! (newSampleRate > 0.0 && newSampleRate <= maxSampleRate))
        return;

    sampleRate = newSampleRate;
    Lro::prepareVoices (engine, (float) newSampleRate);
    prepareEffects();

    if (limiter.length != getLatencySamples())
        setLatencySamples (limiter.length);

    masterGain.reset (newSampleRate, 0.05);
    masterGain.setCurrentAndTargetValue (paramValues[Lro::Row::master]->load());

    std::fill (std::begin (sustained), std::end (sustained), false);
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    sustainPedal = false;
    prepared = true;
}

// Sizes and clears the chorus, reverb and limiter for `sampleRate`. With the rate unchanged their
// buffers keep their size, so this allocates nothing and may run on the audio thread.
void Lirondo4Processor::prepareEffects()
{
    Lro::prepareChorus (chorus, (float) sampleRate);
    Lro::prepareReverb (reverb, (float) sampleRate);
    Lro::prepareLimiter (limiter, sampleRate);
}

void Lirondo4Processor::releaseResources() {}

double Lirondo4Processor::getTailLengthSeconds() const { return 10.0; }
bool Lirondo4Processor::acceptsMidi() const { return true; }
bool Lirondo4Processor::producesMidi() const { return false; }

juce::AudioProcessorEditor* Lirondo4Processor::createEditor()
{
    return new Lirondo4Editor (*this);
}

bool Lirondo4Processor::hasEditor() const { return true; }

bool Lirondo4Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Lirondo4Processor();
}
