#include "support/AllocationProbe.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Peak of the last block, or NaN when any of its samples is not finite.
float peakOf (const ProcessorHarness& host)
{
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < host.buffer.getNumSamples(); ++i)
        {
            const float x = host.buffer.getSample (ch, i);
            if (! std::isfinite (x))
                return notANumber;
            peak = std::max (peak, std::abs (x));
        }
    return peak;
}

// The peak over `blocks` blocks of 256 samples, NaN as soon as one block is not finite.
float playedPeak (ProcessorHarness& host, int blocks)
{
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        host.run (256);
        const float blockPeak = peakOf (host);
        if (std::isnan (blockPeak))
            return notANumber;
        peak = std::max (peak, blockPeak);
    }
    return peak;
}

void setShape (Lirondo4Processor& p, float barValue)
{
    const juce::SpinLock::ScopedLockType lock (p.shapeLock);
    for (auto& bar : p.sharedShape.barsA)
        bar = barValue;
    p.shapeChanged = true;
}
} // namespace

TEST (NonFiniteValues, TypedTextNeverGivesTheHostParametersOne)
{
    Lirondo4Processor p;

    for (int row = 0; row < Lro::numParams; ++row)
    {
        auto* param = p.parameters.getParameter (Lro::paramSpecs[row].id);
        const float current = param->getValue();

        for (const char* text : { "nan", "inf", "-inf", "1e99999", "-5 Hz", "nan Hz", "" })
        {
            const float normalised = param->getValueForText (text);
            EXPECT_TRUE (std::isfinite (normalised)) << Lro::paramSpecs[row].id << " " << text;
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << Lro::paramSpecs[row].id << " " << text;
        }

        if (row == Lro::Row::sieve)
            continue; // a choice: text that names no choice gives the first

        // Not-a-number leaves the value as it is; the infinities give the range's ends.
        EXPECT_EQ (param->getValueForText ("nan"), current) << Lro::paramSpecs[row].id;
        EXPECT_EQ (param->getValueForText ("inf"), 1.0f) << Lro::paramSpecs[row].id;
        EXPECT_EQ (param->getValueForText ("-inf"), 0.0f) << Lro::paramSpecs[row].id;
    }

    auto* overtone = p.parameters.getParameter ("otPitch");
    EXPECT_EQ (overtone->getValueForText ("-5 Hz"), 0.0f);
    EXPECT_EQ (overtone->getValueForText ("0 Hz"), 0.0f);
    auto* bend = p.parameters.getParameter ("bendRange");
    EXPECT_EQ (bend->convertFrom0to1 (bend->getValueForText (juce::String::fromUTF8 ("\xc2\xb1" "7"))), 7.0f);
}

TEST (NonFiniteValues, ParametersAHostSendsAsNaNOrInfinityPlayAsTheirDefaults)
{
    for (const float bad : { notANumber, inf, -inf })
    {
        ProcessorHarness host;
        host.noteOn (60);
        host.run (256);

        // Straight into the values the audio thread reads, as any route from a host could leave them.
        for (int row = 0; row < Lro::numParams; ++row)
            host->paramValues[row]->store (bad);

        const float peak = playedPeak (host, 20);
        ASSERT_FALSE (std::isnan (peak)) << bad;
        EXPECT_GT (peak, 0.01f) << bad;
        for (int row = 0; row < Lro::numParams; ++row)
            EXPECT_EQ (host->blockParams[row], Lro::paramSpecs[row].def) << Lro::paramSpecs[row].id;

        // A good value afterwards counts from the next block on, and the note sounds on.
        host.setParam (Lro::Row::cutoff, 900.0f);
        host.run (256);
        EXPECT_EQ (host->blockParams[Lro::Row::cutoff], host->paramValues[Lro::Row::cutoff]->load());
        EXPECT_GT (peakOf (host), 0.01f) << bad;
    }
}

TEST (NonFiniteValues, ANonFiniteBlockLeavesAsSilenceAndTheNextNoteSoundsAgain)
{
    ProcessorHarness host;
    host.setParam (Lro::Row::chorusMix, 0.8f);
    host.setParam (Lro::Row::mix, 0.7f);

    // A shape the editor could write: the voices' output is NaN from its first sample.
    setShape (*host, notANumber);
    host.noteOn (60);
    for (int b = 0; b < 4; ++b)
    {
        AllocationProbe probe;
        host.run (256);
        EXPECT_EQ (probe.count(), 0u);
        EXPECT_EQ (host.buffer.getMagnitude (0, 0, 256), 0.0f) << "block " << b;
        EXPECT_EQ (host.buffer.getMagnitude (1, 0, 256), 0.0f) << "block " << b;
        for (const auto& voice : host->engine.voices)
            EXPECT_FALSE (voice.active);
    }
    EXPECT_TRUE (std::isfinite (host->outputPeak.load()));
    EXPECT_TRUE (std::isfinite (host->outputLevel.load()));

    // With a good shape the next note plays through a chorus and reverb that kept nothing of it.
    setShape (*host, 0.5f);
    host.noteOn (64);
    const float peak = playedPeak (host, 40);
    ASSERT_FALSE (std::isnan (peak));
    EXPECT_GT (peak, 0.01f);
}

TEST (NonFiniteValues, RatesThatAreNotFiniteAudioRatesAreIgnored)
{
    ProcessorHarness host (44100.0);
    for (const double rate : { (double) inf, -(double) inf, 1.0e6 + 1.0, 1.0e300, std::nan ("") })
    {
        host->prepareToPlay (rate, 512);
        EXPECT_EQ (host->sampleRate, 44100.0) << rate;
        EXPECT_EQ (host->getLatencySamples(), 66) << rate;
    }

    host.noteOn (60);
    const float peak = playedPeak (host, 8);
    ASSERT_FALSE (std::isnan (peak));
    EXPECT_GT (peak, 0.01f);

    host->prepareToPlay (Lirondo4Processor::maxSampleRate, 512);
    EXPECT_EQ (host->sampleRate, 1.0e6);
    EXPECT_EQ (host->getLatencySamples(), 1500);
}
