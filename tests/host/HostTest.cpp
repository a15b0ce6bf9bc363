#include "host/HostChecks.h"
#include "host/HostedForms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace
{
using LroHost::Form;

using HostedPlugin = LroHost::FormTest;

TEST_P (HostedPlugin, IdentityIsAnInstrumentByTovena)
{
    LroHost::Checker checks;
    LroHost::checkIdentity (checks, description);
    EXPECT_EQ (checks.failed, 0);
    EXPECT_EQ (instance->getName(), "Lirondo4");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_P (HostedPlugin, OneStereoOutputBusAndNoInput)
{
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_P (HostedPlugin, EightyAutomatableParametersWithTheirNamesAndTexts)
{
    const auto byName = LroHost::tableParametersByName (*instance);

    EXPECT_EQ (byName.size(), (size_t) Lro::numParams);
    for (int row = 0; row < Lro::numParams; ++row)
    {
        const auto& spec = Lro::paramSpecs[row];
        const auto found = byName.find (spec.name);
        ASSERT_NE (found, byName.end()) << spec.name;
        auto* param = found->second;
        EXPECT_TRUE (param->isAutomatable()) << spec.id;

        const juce::NormalisableRange<float> range { spec.min, spec.max, spec.integer ? 1.0f : 0.0f,
                                                     spec.logSkew ? Lro::logSkewFor (spec) : 1.0f };
        const float value = range.convertFrom0to1 (param->getValue());
        const auto text = param->getCurrentValueAsText();

        if (GetParam() == Form::vst3)
        {
            const auto expected = row == Lro::Row::sieve ? Lro::partialSetNames[juce::roundToInt (value)]
                                                         : Lro::formatParamValue (row, value);
            EXPECT_EQ (text, expected) << spec.id;
        }
        else
        {
            // LV2 carries no value text of the plug-in's own: the host shows the plain value, which it
            // normalises linearly over the port's range.
            const float plain = spec.min + param->getValue() * (spec.max - spec.min);
            EXPECT_NEAR (text.getFloatValue(), plain, std::abs (plain) * 1e-3f + 1e-3f) << spec.id << " " << text;
        }
    }
}

TEST_P (HostedPlugin, LatencyIsTheLimiterLookAhead)
{
    // An LV2 instance keeps the rate it was made with, so each rate gets its own instance. A VST3 host
    // hears of a latency change through the message thread and an LV2 host reads it from the latency
    // port after a run: play a few blocks, then let messages through until the report is in.
    for (const auto& [rate, latency] : { std::pair { 44100.0, 66 }, std::pair { 48000.0, 72 } })
    {
        auto atRate = instantiate (rate);
        ASSERT_NE (atRate, nullptr);
        atRate->enableAllBuses();
        atRate->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            atRate->processBlock (buffer, midi);
        LroHost::waitForLatency (*atRate, latency);
        EXPECT_EQ (atRate->getLatencySamples(), latency) << rate;
        atRate->releaseResources();
    }
}

TEST_P (HostedPlugin, NotesRenderFiniteAudio)
{
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < 200; ++block)
    {
        midi.clear();
        if (block == 1)
            for (int note : { 48, 55, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 17 * note % 512);
        if (block == 120)
            for (int note : { 48, 55, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float x = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x)) << "block " << block;
                ASSERT_LE (std::abs (x), 1.0f);
                peak = std::max (peak, std::abs (x));
            }
    }
    instance->releaseResources();
    RecordProperty ("peak", std::to_string (peak));
}

TEST_P (HostedPlugin, NineProgramsByName)
{
    LroHost::Checker checks;
    LroHost::checkPrograms (checks, *instance, GetParam() == Form::vst3);
    EXPECT_EQ (checks.failed, 0);
}

TEST_P (HostedPlugin, AProgramChosenByTheHostShowsItsValues)
{
    LroHost::Checker checks;
    LroHost::checkProgramChange (checks, *instance, 4, GetParam() == Form::vst3, 48000.0);
    EXPECT_EQ (checks.failed, 0);
}

TEST_P (HostedPlugin, NaNAndInfinityFromTheHostNeverReachTheOutput)
{
    LroHost::Checker checks;
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
        LroHost::checkNonFiniteValues (checks, *instance, bad, 48000.0);
    EXPECT_EQ (checks.failed, 0);
}

TEST_P (HostedPlugin, StateRestoresIntoAFreshInstance)
{
    auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    LroHost::Checker checks;
    // An LV2 host has no way to ask a plug-in which program it is on: the program travels in the state
    // but only a VST3 host can show it.
    LroHost::checkStateRoundTrip (checks, *instance, *fresh, 48000.0, GetParam() == Form::vst3);
    EXPECT_EQ (checks.failed, 0);
}

INSTANTIATE_TEST_SUITE_P (Forms, HostedPlugin, testing::Values (Form::lv2, Form::vst3), LroHost::formName);
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
