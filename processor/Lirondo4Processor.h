#pragma once

#include "engine/effects/Chorus.h"
#include "engine/sound/FactoryPrograms.h"
#include "engine/text/ParamTable.h"
#include "engine/sound/PatchSnapshot.h"
#include "engine/effects/PeakLimiter.h"
#include "engine/effects/Reverb.h"
#include "engine/sound/ShapeData.h"
#include "engine/voice/Voice.h"
#include "processor/DisplayBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

class Lirondo4Processor : public juce::AudioProcessor
{
public:
    Lirondo4Processor();
    ~Lirondo4Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Whole sounds in and out, on the message thread. Each change ends with writeExtraState.
    void applyProgram (const Lro::FactoryProgram& program);
    Lro::PatchSnapshot captureSnapshot() const;
    void applySnapshot (const Lro::PatchSnapshot& snapshot);
    void selectTone (int index);

    // Shape, tone, names, factory flag and program between the processor and the state tree.
    void writeExtraState();
    void readExtraState();

    // Tells the host the current value of all 80 parameters; message thread only. setCurrentProgram
    // asks for it, and whatever else chooses a program where the host may not have heard can call it.
    void announceParameters();

    // The sound's descriptors for the message thread, while a host may save or restore the state on
    // a thread of its own: every read and write takes the state lock. Writers call writeExtraState.
    int32_t getTone() const;
    juce::String getPatchName() const;
    bool isFactory() const;
    void setTone (int32_t newTone);
    void setPatchName (const juce::String& newName);
    void setFactory (bool isFactorySound);

    static constexpr int scopeSize = 8192;

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    // Written by the audio thread with relaxed stores, read by the editor for display only.
    std::atomic<float> scopeRing[scopeSize];
    std::atomic<int32_t> scopeWritePos { 0 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    Lro::VoiceEngine engine;
    float blockParams[Lro::numParams] {};
    Lro::ChorusState chorus;
    Lro::ReverbState reverb;
    Lro::PeakLimiter limiter;
    std::atomic<float>* paramValues[Lro::numParams] {};
    // Written by the message thread under shapeLock, which then sets shapeChanged; taken by the audio
    // thread with a single try-lock.
    Lro::ShapeData sharedShape {};
    Lro::ShapeData audioShape {};
    juce::SpinLock shapeLock;
    std::atomic<bool> shapeChanged { true };
    // Refreshed by the audio thread only when a single try-lock succeeds; copied by the editor's timer.
    Lro::DisplayBlock displayBlock;
    juce::SpinLock displayLock;
    int32_t displayCountdown = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain;
    bool sustained[128] {};
    bool keyDown[128] {};
    bool sustainPedal = false;
    int32_t currentProgram = 0;
    int32_t tone = 0;
    juce::String patchName;
    juce::String character { "Any" };
    bool factory = true;
    double sampleRate = 48000.0;
    // Incremented by the message thread; the audio thread silences every voice when it sees a change.
    std::atomic<int32_t> voiceResetCount { 0 };
    int32_t voiceResetSeen = 0;
    float levelSmoothed = 0.0f;

    // The editor's copy of the shape, and its hand-off to the audio thread, under shapeLock.
    Lro::ShapeData copySharedShape() const;
    void handOffShape (const Lro::ShapeData& shape);

    // The highest sample rate prepareToPlay accepts; anything above it (or not finite) is ignored.
    static constexpr double maxSampleRate = 1.0e6;

private:
    void handleMidi (const juce::uint8* data, int numBytes);
    void releaseNote (int note);
    void silenceAll();
    void publishOutput (const float* left, const float* right, int n);
    void refreshDisplay (int n);
    void prepareEffects();
    void recoverFromNonFiniteOutput();
    void setRow (int row, float plainValue);
    void setSound (const Lro::ShapeData& shape, int32_t newTone, const juce::String& name,
                   const juce::String& newCharacter, bool isFactorySound);

    bool prepared = false; // processBlock renders nothing until the first prepareToPlay

    // Serialises the state tree and the sound descriptors between the host's state calls and the
    // message thread. Never taken on the audio thread.
    juce::CriticalSection stateLock;

    // Runs announceParameters on the message thread, whichever thread asked.
    struct ParameterAnnouncer : juce::AsyncUpdater
    {
        explicit ParameterAnnouncer (Lirondo4Processor& p) : processor (p) {}
        void handleAsyncUpdate() override { processor.announceParameters(); }
        Lirondo4Processor& processor;
    } parameterAnnouncer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lirondo4Processor)
};
