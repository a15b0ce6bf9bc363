#include "EffectTestSignals.h"
#include "engine/effects/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using EffectTest::Stereo;

Stereo noise (int n) { return EffectTest::noise (n, 777u); }

struct Settings
{
    float size = 0.6f, damping = 0.4f, shiftCents = 6.0f, space = 0.3f, width = 0.8f;
};

Lro::ReverbState preparedAt (float rate)
{
    Lro::ReverbState reverb;
    Lro::prepareReverb (reverb, rate);
    return reverb;
}

// Configures before every 256-sample block and processes, as block processing does.
void run (Lro::ReverbState& reverb, Stereo& s, const Settings& p)
{
    for (int done = 0; done < s.size(); done += 256)
    {
        Lro::configureReverb (reverb, p.size, p.damping, p.shiftCents, p.space);
        Lro::processReverb (reverb, s.left.data() + done, s.right.data() + done, std::min (256, s.size() - done),
                            p.space, p.width);
    }
}

float designT60 (float size, float space) { return (7.0f * size * size + 0.6f) * (1.6f * space * space + 1.0f); }
} // namespace

TEST (Reverb, PreparedStateStartsAtTheDefaultRoom)
{
    const auto reverb = preparedAt (44100.0f);
    // int(prime * 1.13): size 0.6 at the rate the primes were chosen for.
    const int lengths[] = { 1165, 1499, 1720, 2114, 2319, 2611, 2869, 3167 };
    for (int i = 0; i < Lro::reverbLines; ++i)
    {
        EXPECT_EQ (reverb.delayLines[i].size(), 32768u);
        EXPECT_EQ (reverb.length[i], lengths[i]) << i;
        // 60 dB in 3.12 s.
        EXPECT_NEAR (20.0 * std::log10 (reverb.gain[i]) * 44100.0 * 3.12 / reverb.length[i], -60.0, 1.0e-3) << i;
        EXPECT_EQ (reverb.writePos[i], 0u);
    }
    EXPECT_FLOAT_EQ (reverb.dampCoef, 0.8f * 0.4f + 0.05f);
    EXPECT_EQ (reverb.shiftCents, 6.0f);
}

TEST (Reverb, LineLengthsScaleWithSizeAndRate)
{
    // int(prime * (1.3 size + 0.35) * rate / 44100); at 192 kHz the longest is 20135 (2803 * 7.1837 = 20135.8).
    const struct { float rate, size; int shortest, longest; } cases[] = {
        { 48000.0f, 1.0f, 1851, 5033 },   { 192000.0f, 1.0f, 7406, 20135 }, { 44100.0f, 0.0f, 360, 981 },
        { 32000.0f, 0.6f, 845, 2298 },    { 96000.0f, 0.5f, 2244, 6101 },
    };
    for (const auto& c : cases)
    {
        auto reverb = preparedAt (c.rate);
        Lro::configureReverb (reverb, c.size, 0.4f, 6.0f, 0.0f);
        EXPECT_EQ (reverb.length[0], c.shortest) << c.rate << " " << c.size;
        EXPECT_EQ (reverb.length[7], c.longest) << c.rate << " " << c.size;
        EXPECT_TRUE (std::is_sorted (std::begin (reverb.length), std::end (reverb.length)));
    }
}

TEST (Reverb, SpaceZeroPassesTheInputBitExactly)
{
    const Settings cases[] = { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 30.0f, 0.0f, 1.0f },
                               { 0.6f, 0.4f, 6.0f, 0.0f, 0.8f }, { 1.0f, 0.0f, 0.05f, 0.0f, 0.5f } };
    for (const auto& p : cases)
    {
        auto reverb = preparedAt (48000.0f);
        const auto input = noise (48000);
        auto s = input;
        run (reverb, s, p);
        EXPECT_EQ (s.left, input.left) << p.size << " " << p.damping << " " << p.shiftCents << " " << p.width;
        EXPECT_EQ (s.right, input.right);
        // The network is still fed, so raising Space later reveals a tail already there.
        EXPECT_NE (reverb.dampState[0], 0.0f);
    }
}

TEST (Reverb, FirstReflectionArrivesLengthZeroSamplesAfterTheOnset)
{
    for (float size : { 0.0f, 0.6f, 1.0f })
    {
        auto reverb = preparedAt (48000.0f);
        Stereo s (6000);
        const int onset = 300;
        s.left[(size_t) onset] = 1.0f;
        run (reverb, s, { size, 0.4f, 6.0f, 1.0f, 0.8f });

        const int first = onset + reverb.length[0];
        for (int i = onset + 1; i < first; ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f) << size << " at " << i;
        EXPECT_GT (std::abs (s.left[(size_t) first]), 0.01f) << size;
    }
}

TEST (Reverb, HalfSpaceIsAnEqualPowerCrossfade)
{
    // Space 0.5: the dry share is cos (pi / 4) until the first reflection, which then arrives at
    // sin (pi / 4) times the first line's damped, attenuated input, split between the sides by width.
    const float share = std::cos (0.25f * juce::MathConstants<float>::pi);
    for (const float width : { 0.8f, 0.3f })
    {
        const Settings p { 0.6f, 0.4f, 6.0f, 0.5f, width };
        auto reverb = preparedAt (48000.0f);
        auto s = noise (4096);
        std::fill (s.left.begin() + 1, s.left.end(), 0.0f); // one impulse on the left, noise on the right
        const float impulse = s.left[0];
        const auto dryRight = s.right;
        run (reverb, s, p);

        // Before the first reflection only the dry signal is there.
        const int first = reverb.length[0];
        EXPECT_NEAR (s.left[0], impulse * share, 1e-6f);
        for (int i = 1; i < first; ++i)
            ASSERT_NEAR (s.left[(size_t) i], 0.0f, 1e-6f) << i;
        for (int i = 0; i < first; ++i)
            ASSERT_NEAR (s.right[(size_t) i], dryRight[(size_t) i] * share, 1e-6f) << i;

        // Line 0 is the shortest and fed from the left: out_0 = (1 - h) * 0.35 * impulse * gain_0, and
        // the even half E = out_0 / 2 goes (1 + width) / 2 left and (1 - width) / 2 right.
        const float h = 0.8f * p.damping + 0.05f;
        const float gain = std::pow (10.0f, -3.0f * (float) first / (48000.0f * designT60 (p.size, p.space)));
        const float even = 0.5f * (1.0f - h) * 0.35f * impulse * gain;
        EXPECT_NEAR (s.left[(size_t) first], (0.5f + 0.5f * width) * even * share, 1e-4f * std::abs (even));
        EXPECT_NEAR (s.right[(size_t) first] - dryRight[(size_t) first] * share, (0.5f - 0.5f * width) * even * share,
                     1e-4f * std::abs (even));
    }
}

TEST (Reverb, LeftInputEntersOnlyTheEvenLines)
{
    auto reverb = preparedAt (48000.0f);
    Lro::configureReverb (reverb, 0.6f, 0.4f, 6.0f, 0.5f);
    float left = 1.0f, right = 0.0f;
    Lro::processReverb (reverb, &left, &right, 1, 0.5f, 0.8f);
    for (int i = 0; i < Lro::reverbLines; ++i)
        EXPECT_EQ (reverb.delayLines[i][0], i % 2 == 0 ? 0.35f : 0.0f) << i;
}

TEST (Reverb, WidthOneKeepsEvenLinesLeftAndOddLinesRight)
{
    // Sound waiting at the read point of the even lines only, then of the odd lines only.
    for (int parity : { 0, 1 })
    {
        auto reverb = preparedAt (48000.0f);
        Lro::configureReverb (reverb, 0.6f, 0.4f, 0.0f, 1.0f);
        for (int i = parity; i < Lro::reverbLines; i += 2)
            reverb.delayLines[i][(size_t) (32768 - reverb.length[i])] = 1.0f;

        float left = 0.0f, right = 0.0f;
        Lro::processReverb (reverb, &left, &right, 1, 1.0f, 1.0f);
        EXPECT_EQ (parity == 0 ? right : left, 0.0f) << parity;
        EXPECT_GT (std::abs (parity == 0 ? left : right), 0.1f) << parity;
    }
}

TEST (Reverb, WidthZeroGivesBothSidesTheSameWet)
{
    auto reverb = preparedAt (48000.0f);
    auto s = noise (4096);
    std::fill (s.right.begin(), s.right.end(), 0.0f);
    run (reverb, s, { 0.6f, 0.4f, 6.0f, 1.0f, 0.0f });
    for (int i = reverb.length[0]; i < s.size(); ++i)
        ASSERT_NEAR (s.left[(size_t) i], s.right[(size_t) i], 1.0e-6f) << i; // the dry share is cos 90 deg
}

TEST (Reverb, MeasuredT60MatchesTheDesignTimeAndGrowsWithSizeAndSpace)
{
    // Every line's gain loses 60 dB per T seconds of its own delay and the Householder matrix is lossless,
    // so every path through the network decays at 60 dB per T wherever the damping low-pass is transparent.
    // At damping 0 (coefficient 0.05) that low-pass costs under 0.0004 dB per trip at 300 Hz, against the
    // 0.1 to 2 dB per trip of the design: a bias below 0.1 %. So the tail is measured below 300 Hz, by
    // Schroeder's backward integral of the low-passed impulse response and a line fitted from -5 to -35 dB.
    // What remains is the scatter of fitting a decay made of finitely many modes (tens to hundreds in that
    // band), well under 1 % here; 2 % allows for it. A gain from the wrong length or the wrong T, or a
    // matrix that leaks, misses by far more.
    const juce::ScopedNoDenormals noDenormals;
    const float rate = 48000.0f;
    const std::pair<float, float> cases[] = { { 0.0f, 0.5f }, { 0.3f, 0.5f }, { 0.6f, 0.25f }, { 0.6f, 0.5f },
                                              { 0.6f, 1.0f }, { 1.0f, 0.5f }, { 1.0f, 1.0f } };
    std::vector<std::pair<float, double>> designAndMeasured;
    for (const auto& [size, space] : cases)
    {
        const float t60 = designT60 (size, space);
        auto reverb = preparedAt (rate);
        Stereo s ((int) (1.2f * t60 * rate));
        s.left[0] = 1.0f;
        s.right[0] = 1.0f;
        run (reverb, s, { size, 0.0f, 0.0f, space, 0.8f });

        // Four one-poles at 300 Hz on the wet tail (sample 0 holds the dry impulse).
        const float c = 1.0f - std::exp (-2.0f * (float) M_PI * 300.0f / rate);
        float z[4] {};
        std::vector<double> energy ((size_t) s.size(), 0.0);
        for (int i = 1; i < s.size(); ++i)
        {
            float x = s.left[(size_t) i] + s.right[(size_t) i];
            for (auto& stage : z)
                x = stage += (x - stage) * c;
            energy[(size_t) i] = (double) x * x;
        }
        for (int i = s.size() - 2; i >= 0; --i)
            energy[(size_t) i] += energy[(size_t) i + 1];

        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        int count = 0;
        for (int i = 0; i < s.size(); ++i)
        {
            const double db = 10.0 * std::log10 (energy[(size_t) i] / energy[0]);
            if (db > -5.0 || db < -35.0)
                continue;
            const double t = i / (double) rate;
            sx += t; sy += db; sxx += t * t; sxy += t * db;
            ++count;
        }
        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        const double measured = -60.0 / slope;
        EXPECT_NEAR (measured, t60, 0.02 * t60) << "size " << size << " space " << space;
        designAndMeasured.emplace_back (t60, measured);
    }

    std::sort (designAndMeasured.begin(), designAndMeasured.end());
    for (size_t i = 1; i < designAndMeasured.size(); ++i)
        EXPECT_GT (designAndMeasured[i].second, designAndMeasured[i - 1].second) << designAndMeasured[i].first;
}
