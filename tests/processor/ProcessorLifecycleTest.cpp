/*
 * Checks the processor around normal playback: its fixed answers to a host, its bus layouts, its
 * state after construction, and the edges of prepareToPlay and processBlock. Plain queries use a
 * bare Lirondo4Processor, while tests that play notes go through ProcessorHarness. A valid
 * preparation sets the sample rate, the limiter length and the latency that matches it, stops the
 * voices, forgets keys and pedal, and takes the volume as it stands. Until one has happened,
 * processing gives silence.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

TEST (ProcessorLifecycle, IdentityAndFixedAnswers)
{
    Lirondo4Processor processor;
    EXPECT_EQ (processor.getName(), "Lirondo4");
    EXPECT_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getParameters().size(), Lro::numParams);
}

TEST (ProcessorLifecycle, OneStereoOutputNamedOutputAndNoInput)
{
    Lirondo4Processor processor;
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    auto* bus = processor.getBus (false, 0);
    EXPECT_EQ (bus->getName(), "Output");
    EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (bus->isEnabled());

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    // The processor is asked directly from here on, because JUCE's checkBusesLayoutSupported also
    // compares bus counts and would refuse the added input by itself. The processor's own answer
    // does not change with that input.
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (processor.isBusesLayoutSupported (mono));
    // A layout without any bus has no output to look at, and must be refused rather than accepted
    // by default.
    EXPECT_FALSE (processor.isBusesLayoutSupported (juce::AudioProcessor::BusesLayout {}));
}

TEST (ProcessorLifecycle, StartsWithTheSoundAtRest)
{
    Lirondo4Processor processor;
    // The rate below already reads 48000 at this point, so it is a starting value and no sign that
    // the processor has been prepared. The latency of 0 shows that it has not.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.sampleRate, 48000.0);
    EXPECT_EQ (processor.currentProgram, 0);
    EXPECT_EQ (processor.character, "Any");
    EXPECT_TRUE (processor.factory);
    EXPECT_EQ (processor.voiceResetCount.load(), 0);
    EXPECT_TRUE (processor.shapeChanged.load());
    EXPECT_EQ (processor.displayBlock.note, -1);
    EXPECT_EQ (processor.scopeWritePos.load(), 0);
    // Parameter values are read through these pointers, so the constructor has to fill in every
    // row.
    for (int row = 0; row < Lro::numParams; ++row)
        ASSERT_NE (processor.paramValues[row], nullptr);
}

TEST (ProcessorLifecycle, LatencyFollowsTheLimiterLength)
{
    // The latency is 1.5 ms in whole samples: 48000 * 0.0015 = 72, and 44100 * 0.0015 = 66.15
    // gives 66.
    const std::pair<double, int> cases[] = { { 44100, 66 }, { 48000, 72 }, { 88200, 132 }, { 96000, 144 }, { 192000, 288 } };
    for (const auto& [rate, latency] : cases)
    {
        Lirondo4Processor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), latency) << rate;
        EXPECT_EQ (processor.limiter.length, latency);
        EXPECT_EQ (processor.sampleRate, rate);
    }
}

TEST (ProcessorLifecycle, LatencyIsReportedOnlyWhenItChanges)
{
    struct Counter : juce::AudioProcessorListener
    {
        int latencyChanges = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // JUCE uses this one callback for several kinds of change, so only those flagged as a
            // latency change are counted.
            latencyChanges += details.latencyChanged ? 1 : 0;
        }
    } counter;

    Lirondo4Processor processor;
    processor.addListener (&counter);
    // Going from 0 to 66 samples is the first change. A new block size at the same rate keeps 66
    // and reports nothing, and 48000 then gives 72, the second change.
    processor.prepareToPlay (44100, 512);
    EXPECT_EQ (counter.latencyChanges, 1);
    processor.prepareToPlay (44100, 256);
    EXPECT_EQ (counter.latencyChanges, 1);
    processor.prepareToPlay (48000, 256);
    EXPECT_EQ (counter.latencyChanges, 2);
    EXPECT_EQ (processor.getLatencySamples(), 72);
    processor.removeListener (&counter);
}

TEST (ProcessorLifecycle, BadPreparationsAreIgnored)
{
    Lirondo4Processor processor;
    // None of these rates may replace the starting rate or set a latency. NaN needs care in the
    // rate check, because a comparison such as rate <= 0 is false for it.
    processor.prepareToPlay (0.0, 512);
    processor.prepareToPlay (-44100.0, 512);
    processor.prepareToPlay (std::nan (""), 512);
    processor.prepareToPlay (std::numeric_limits<double>::infinity(), 512);
    processor.prepareToPlay (2.0e6, 512);
    EXPECT_EQ (processor.sampleRate, 48000.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorLifecycle, ProcessingBeforePrepareIsSilent)
{
    // Rate 0 is one that prepareToPlay ignores, so the processor is still unprepared when the
    // block arrives.
    ProcessorHarness host (0.0);
    host.buffer.setSize (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (host.buffer.getWritePointer (ch), 0.5f, 512);
    host.noteOn (60);
    host.run (512);
    EXPECT_EQ (host.buffer.getMagnitude (0, 512), 0.0f);
}

TEST (ProcessorLifecycle, FewerThanTwoChannelsIsSilentButItsNotesStillStartAndEnd)
{
    ProcessorHarness host;
    juce::AudioBuffer<float> mono (1, 256);
    // The channel starts at 0.5, so it reads as silent only if the processor clears it, even
    // though it does not render into it.
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    host->processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (host->keyDown[60]);

    // The note-off in a block without channels must not be lost, or the note hangs.
    juce::AudioBuffer<float> none (0, 256);
    // Only the note-off may be in this block, whatever the first call left in the buffer.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    host->processBlock (none, midi);
    EXPECT_FALSE (host->keyDown[60]);
    // The gate is checked rather than active, since a released voice may still be fading out.
    for (const auto& voice : host->engine.voices)
        EXPECT_FALSE (voice.gate);

    // A reset request is acted on too.
    host->voiceResetCount += 1;
    midi.clear();
    host->processBlock (mono, midi);
    for (const auto& voice : host->engine.voices)
        EXPECT_FALSE (voice.active);
    // Raising the count makes a request, and the request is handled once voiceResetSeen has caught
    // up with it.
    EXPECT_EQ (host->voiceResetSeen, host->voiceResetCount.load());
}

TEST (ProcessorLifecycle, PrepareStopsVoicesAndForgetsThePedalButKeepsTheDisplay)
{
    ProcessorHarness host;
    host.controller (64, 127);
    host.noteOn (60);
    host.noteOn (62);
    // 60 stays held while 62 is released under the pedal, so the preparation has a held key, a
    // sustained key and a pedal to forget.
    host.noteOff (62, 10);
    host.run (256);
    EXPECT_TRUE (host->keyDown[60]);
    EXPECT_TRUE (host->sustained[62]);
    EXPECT_TRUE (host->sustainPedal);
    const int ringPos = host->scopeWritePos.load();

    host->prepareToPlay (44100, 512);
    EXPECT_FALSE (host->keyDown[60]);
    EXPECT_FALSE (host->sustained[62]);
    EXPECT_FALSE (host->sustainPedal);
    // The scope position belongs to the display, so it stays where the block before the
    // preparation left it.
    EXPECT_EQ (host->scopeWritePos.load(), ringPos);
    for (const auto& voice : host->engine.voices)
        EXPECT_FALSE (voice.active);
}

TEST (ProcessorLifecycle, PrepareTakesTheCurrentVolumeWithoutRamp)
{
    ProcessorHarness host;
    host.setParam (Lro::Row::master, 1.5f);
    // Preparing again puts the gain at 1.5 at once; without that, the next block would glide there
    // from the earlier volume.
    host->prepareToPlay (48000, 512);
    EXPECT_FLOAT_EQ (host->masterGain.getCurrentValue(), 1.5f);
    EXPECT_FALSE (host->masterGain.isSmoothing());
}
