#include "EffectTestSignals.h"
#include "engine/effects/Chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
using EffectTest::Stereo;

Stereo noise (int n) { return EffectTest::noise (n, 12345u); }

Lro::ChorusState preparedAt (float rate)
{
    Lro::ChorusState chorus;
    Lro::prepareChorus (chorus, rate);
    return chorus;
}

// Runs the chorus in blocks of 256, as block processing does.
void run (Lro::ChorusState& chorus, Stereo& s, float mix, float depthMs, float rateHz)
{
    for (int done = 0; done < s.size(); done += 256)
        Lro::processChorus (chorus, s.left.data() + done, s.right.data() + done, std::min (256, s.size() - done), mix,
                            depthMs, rateHz);
}
} // namespace

TEST (Chorus, RingIsThePowerOfTwoAboveSixtyMilliseconds)
{
    const std::pair<float, size_t> cases[] = { { 32000.0f, 2048 }, { 44100.0f, 4096 }, { 48000.0f, 4096 },
                                               { 96000.0f, 8192 }, { 192000.0f, 16384 }, { 10.0f, 1 } };
    for (const auto& [rate, size] : cases)
    {
        const auto chorus = preparedAt (rate);
        EXPECT_EQ (chorus.ring.size(), size) << rate;
        EXPECT_EQ (chorus.mask, (uint32_t) size - 1u);
        EXPECT_TRUE (std::all_of (chorus.ring.begin(), chorus.ring.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (Chorus, DrySignalIsScaledByOneOverOnePlusSixTenthsOfMix)
{
    // Before the shortest tap (11 ms) reaches the first sample, the output is the dry signal times norm.
    const int before = (int) (0.011f * 48000.0f) - 1;
    for (float mix : { 0.0f, 0.0011f, 0.5f, 1.0f })
    {
        auto chorus = preparedAt (48000.0f);
        const auto input = noise (before);
        auto s = input;
        run (chorus, s, mix, 8.0f, 3.0f);

        const float norm = 1.0f / (1.0f + 0.6f * mix);
        for (int i = 0; i < before; ++i)
        {
            ASSERT_EQ (s.left[(size_t) i], input.left[(size_t) i] * norm) << mix << " at " << i;
            ASSERT_EQ (s.right[(size_t) i], input.right[(size_t) i] * norm) << mix << " at " << i;
        }
    }
}

TEST (Chorus, MixZeroIsBitExactPassThrough)
{
    auto chorus = preparedAt (44100.0f);
    const auto input = noise (20000);
    auto s = input;
    run (chorus, s, 0.0f, 8.0f, 3.0f);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
}

TEST (Chorus, WetArrivesBetweenElevenAndThirtyTwoPointEightMilliseconds)
{
    // Impulses 60 ms apart at the deepest and fastest setting: every echo must fall inside the taps' range
    // of 11 ms to 2 * 8 ms + 16.8 ms, at every rate (a ring too small would alias an echo earlier).
    for (float rate : { 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        auto chorus = preparedAt (rate);
        const int spacing = (int) (0.06f * rate);
        const int impulses = 60;
        Stereo s (spacing * impulses);
        for (int k = 0; k < impulses; ++k)
            s.left[(size_t) (k * spacing)] = 1.0f;
        run (chorus, s, 1.0f, 8.0f, 3.0f);

        const int earliestAllowed = (int) std::floor (0.011 * rate) - 1;
        const int latestAllowed = (int) std::ceil (0.0328 * rate) + 2 + (int) (0.001 * rate); // plus low-pass ring-out
        int earliestSeen = spacing;
        int latestSeen = 0;
        for (int k = 0; k < impulses; ++k)
        {
            for (int t = 1; t < spacing; ++t)
            {
                const float l = s.left[(size_t) (k * spacing + t)];
                const float r = s.right[(size_t) (k * spacing + t)];
                const float level = std::max (std::abs (l), std::abs (r));
                if (t < earliestAllowed)
                {
                    // The low-passes may hold a residue near the smallest normal float.
                    ASSERT_LT (level, 1.0e-30f) << rate << " impulse " << k << " at " << t;
                }
                if (t > latestAllowed)
                {
                    ASSERT_LT (level, 1.0e-5f) << rate << " impulse " << k << " at " << t;
                }
                if (level > 1.0e-3f)
                {
                    earliestSeen = std::min (earliestSeen, t);
                    latestSeen = std::max (latestSeen, t);
                }
            }
        }
        // The LFOs must actually sweep most of the range, or the bounds above prove nothing.
        EXPECT_LT ((float) earliestSeen, 0.0125f * rate) << rate;
        EXPECT_GT ((float) latestSeen, 0.030f * rate) << rate;
    }
}

TEST (Chorus, MonoSourceGivesDifferentSides)
{
    auto chorus = preparedAt (48000.0f);
    auto s = noise (48000);
    s.right = s.left;
    run (chorus, s, 0.45f, 2.5f, 0.33f);

    float maxDiff = 0.0f;
    for (int i = 4800; i < s.size(); ++i)
        maxDiff = std::max (maxDiff, std::abs (s.left[(size_t) i] - s.right[(size_t) i]));
    EXPECT_GT (maxDiff, 0.05f);
}

TEST (Chorus, WritePositionWrapChangesNothing)
{
    // A state whose counter starts just before its 32-bit wrap, on the same ring slot, must give exactly the
    // output of a fresh one: only the masked bits may matter, and nothing may lose precision on the way.
    for (uint32_t start : { 0xffffffffu - 4095u - 2000u, 0x80000000u, 0x01000000u })
    {
        auto fresh = preparedAt (48000.0f);
        auto aged = preparedAt (48000.0f);
        aged.writePos = start - (start & aged.mask);

        auto a = noise (3 * 4096);
        auto b = a;
        run (fresh, a, 0.8f, 8.0f, 1.3f);
        run (aged, b, 0.8f, 8.0f, 1.3f);
        EXPECT_EQ (a.left, b.left) << start;
        EXPECT_EQ (a.right, b.right) << start;
    }
}

TEST (Chorus, SteadyInputComesOutAtTheDocumentedWetGain)
{
    // Once every tap reads the same steady value, the three taps and the low-passes pass it whole, so the
    // output is x (1 + 1.4 mix) / (1 + 0.6 mix): the dry x plus three taps at mix / 3 * 1.4, normalised.
    for (float mix : { 0.1f, 0.45f, 1.0f })
    {
        auto chorus = preparedAt (48000.0f);
        Stereo s (9600); // 0.2 s: past the longest tap and the low-passes' settling
        std::fill (s.left.begin(), s.left.end(), 0.5f);
        std::fill (s.right.begin(), s.right.end(), 0.5f);
        run (chorus, s, mix, 2.5f, 0.33f);

        const float expected = 0.5f * (1.0f + 1.4f * mix) / (1.0f + 0.6f * mix);
        EXPECT_NEAR (s.left.back(), expected, 1e-4f * expected) << mix;
        EXPECT_NEAR (s.right.back(), expected, 1e-4f * expected) << mix;
    }
}

TEST (Chorus, EchoTimesWithTheLfoFrozen)
{
    // At rate 0 both LFOs stay at phase 0, so each of the six taps is a fixed delay. An impulse comes back
    // once per tap, each echo at mix / 3 * 1.4 (normalised) and centred, once the two 3 kHz one-pole
    // low-passes have added their mean delay of (1 - c) / c samples each, on the tap's delay.
    const double pi = 3.14159265358979323846;
    for (const float rate : { 44100.0f, 48000.0f })
    {
        const float depthMs = 4.0f;
        const float mix = 0.6f;
        auto chorus = preparedAt (rate);
        Stereo s ((int) (0.05f * rate));
        s.left[0] = s.right[0] = 1.0f;
        run (chorus, s, mix, depthMs, 0.0f);

        const double depth = depthMs / 1000.0 * rate;
        const double c = 1.0 - std::exp (-2.0 * pi * 3000.0 / rate);
        const double smear = 2.0 * (1.0 - c) / c;
        const double echoLevel = mix / 3.0 * 1.4 / (1.0 + 0.6 * mix);

        for (int j = 0; j < 3; ++j)
        {
            const double left = (0.75 * std::sin (2.0 * pi * j / 3.0) + 0.25 * std::sin (1.7 * j) + 1.0) * depth
                              + (0.011 + 0.0023 * j) * rate;
            const double right = (1.0 - 0.75 * std::sin (2.0 * pi * j / 3.0 + 1.05) - 0.25 * std::sin (1.7 * j + 2.1)) * depth
                               + (0.011 + 0.0029 * j) * rate;

            for (const auto& [side, delay] : { std::pair { &s.left, left }, std::pair { &s.right, right } })
            {
                // The echo's area and centre within 40 samples of where it should be; the taps lie 100
                // or more samples apart, so each window holds one echo.
                double area = 0.0, moment = 0.0;
                for (int t = (int) delay - 40; t <= (int) delay + 40; ++t)
                {
                    area += (*side)[(size_t) t];
                    moment += (*side)[(size_t) t] * t;
                }
                EXPECT_NEAR (area, echoLevel, 1e-4 * echoLevel) << rate << " tap " << j;
                EXPECT_NEAR (moment / area, delay + smear, 0.02) << rate << " tap " << j;
            }
        }
    }
}
