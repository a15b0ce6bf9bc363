#include "engine/effects/Chorus.h"
#include "engine/effects/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
struct Corner
{
    float chorusMix, depthMs, rateHz, size, damping, shiftCents, space, width;
};

struct Chain
{
    Lro::ChorusState chorus;
    Lro::ReverbState reverb;
    uint32_t seed = 2024;

    explicit Chain (float rate)
    {
        Lro::prepareChorus (chorus, rate);
        Lro::prepareReverb (reverb, rate);
    }

    // Renders `blocks` blocks of 256 of noise at `level` (0 for silence) through chorus and reverb, as
    // block processing chains them, and returns the largest output magnitude (NaN if one appeared).
    float render (const Corner& c, int blocks, float level)
    {
        float left[256], right[256];
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 256; ++i)
            {
                seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
                left[i] = level * ((float) (seed & 0xffff) / 32768.0f - 1.0f);
                right[i] = level * ((float) (seed >> 16) / 32768.0f - 1.0f);
            }
            if (c.chorusMix > 0.001f)
                Lro::processChorus (chorus, left, right, 256, c.chorusMix, c.depthMs, c.rateHz);
            Lro::configureReverb (reverb, c.size, c.damping, c.shiftCents, c.space);
            Lro::processReverb (reverb, left, right, 256, c.space, c.width);
            for (int i = 0; i < 256; ++i)
            {
                if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                    return std::numeric_limits<float>::quiet_NaN();
                peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
            }
        }
        return peak;
    }
};

std::vector<Corner> corners()
{
    std::vector<Corner> all;
    for (float chorusMix : { 0.0f, 1.0f })
        for (float depthMs : { 0.2f, 8.0f })
            for (float size : { 0.0f, 1.0f })
                for (float damping : { 0.0f, 1.0f })
                    for (float shiftCents : { 0.0f, 0.0501f, 30.0f })
                        for (float space : { 0.0f, 1.0f })
                            all.push_back ({ chorusMix, depthMs, depthMs > 1.0f ? 3.0f : 0.05f, size, damping, shiftCents,
                                             space, space > 0.5f ? 1.0f : 0.0f });
    return all;
}
} // namespace

TEST (ReverbExtremeSettings, LoudNoiseAtEveryCornerStaysFiniteAndBounded)
{
    // A NaN that enters the lines would circulate for ever, so finite input must never make one.
    const juce::ScopedNoDenormals noDenormals;
    for (const auto& c : corners())
    {
        Chain chain (48000.0f);
        const float peak = chain.render (c, 200, 100.0f);
        ASSERT_TRUE (std::isfinite (peak)) << c.chorusMix << " " << c.depthMs << " " << c.size << " " << c.damping
                                           << " " << c.shiftCents << " " << c.space;
        EXPECT_LT (peak, 100.0f * 20.0f);
    }
}

TEST (ReverbExtremeSettings, LongestShiftedTailDecaysInsteadOfBuildingUp)
{
    // Size 1, Space 1, no damping and the widest shift: a 19.8 s tail with both shifters in the loop. After
    // 20 s of noise and 20 s of silence it must have fallen by about the 60 dB that T promises; a shifter
    // that added gain would make it hold or grow.
    const juce::ScopedNoDenormals noDenormals;
    for (float rate : { 32000.0f, 48000.0f, 96000.0f })
    {
        Chain chain (rate);
        const Corner c { 0.0f, 2.5f, 0.33f, 1.0f, 0.0f, 30.0f, 1.0f, 1.0f };
        const int second = (int) rate / 256;
        chain.render (c, 19 * second, 1.0f);
        const float loud = chain.render (c, second, 1.0f);
        chain.render (c, 19 * second, 0.0f);
        const float quiet = chain.render (c, second, 0.0f);
        EXPECT_GT (loud, 0.1f) << rate;
        EXPECT_LT (quiet, loud * 0.01f) << rate; // at least 40 dB down
    }
}
