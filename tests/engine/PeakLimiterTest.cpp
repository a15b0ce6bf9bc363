/*
 * Tests a look-ahead peak limiter that Lro::prepareLimiter sets up for a sample rate and
 * Lro::processLimiter runs in place on a left and a right buffer. Output comes limiter.length
 * samples after its input, so the tests compare shifted indexes and expect silence first. Peaks
 * above 0.891 are pulled down to that ceiling by a gain that later climbs back towards 1. Delay
 * and gain carry over between calls, so each test prepares a fresh limiter.
 */
#include "engine/effects/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
};

Lro::PeakLimiter preparedAt (double rate)
{
    Lro::PeakLimiter limiter;
    Lro::prepareLimiter (limiter, rate);
    return limiter;
}
} // namespace

TEST (PeakLimiter, LengthIsOnePointFiveMillisecondsAndAtLeastEight)
{
    // At 48000 Hz, 0.0015 * 48000 gives 72. At 4000 Hz it would give 6, so the minimum of 8 takes
    // over.
    const std::pair<double, int> cases[] = { { 44100, 66 }, { 48000, 72 }, { 88200, 132 }, { 96000, 144 },
                                             { 192000, 288 }, { 32000, 48 }, { 5666, 8 }, { 4000, 8 }, { 22050, 33 } };
    for (const auto& [rate, length] : cases)
    {
        const auto limiter = preparedAt (rate);
        EXPECT_EQ (limiter.length, length) << rate;
        EXPECT_EQ ((int) limiter.peaks.size(), length);
        EXPECT_EQ (limiter.gain, 1.0f);
    }
}

TEST (PeakLimiter, QuietSignalIsOnlyDelayed)
{
    auto limiter = preparedAt (48000);
    const int n = 1000;
    Stereo in (n);
    for (int i = 0; i < n; ++i)
    {
        // Swings up to the 0.891 ceiling but not past it, so the gain must stay at exactly 1 and
        // the outputs can be compared for equality.
        in.left[(size_t) i] = 0.891f * std::sin ((float) i * 0.05f);
        in.right[(size_t) i] = -0.5f * std::cos ((float) i * 0.031f);
    }

    Stereo out = in;
    Lro::processLimiter (limiter, out.left.data(), out.right.data(), n);

    for (int i = 0; i < n; ++i)
    {
        const float expectedL = i < 72 ? 0.0f : in.left[(size_t) (i - 72)];
        const float expectedR = i < 72 ? 0.0f : in.right[(size_t) (i - 72)];
        ASSERT_EQ (out.left[(size_t) i], expectedL) << i;
        ASSERT_EQ (out.right[(size_t) i], expectedR) << i;
    }
    EXPECT_EQ (limiter.gain, 1.0f);
}

TEST (PeakLimiter, ConstantTwoSettlesAtTheCeiling)
{
    auto limiter = preparedAt (48000);
    Stereo block (48000, 2.0f);
    Lro::processLimiter (limiter, block.left.data(), block.right.data(), 48000);

    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (block.left[(size_t) i], 0.0f);
    // 0.891 / 2.0 is 0.4455, the gain that brings the constant input down to the ceiling.
    EXPECT_NEAR (limiter.gain, 0.4455f, 1e-4f);
    EXPECT_NEAR (block.left.back(), 0.891f, 1e-4f);
    EXPECT_NEAR (block.right.back(), 0.891f, 1e-4f);
}

TEST (PeakLimiter, ImpulseLeavesTheDelayNearTheCeiling)
{
    auto limiter = preparedAt (48000);
    Stereo block (400);
    // Goes in at 100 and comes out at 100 + 72 = 172. The other inputs are zero, so their outputs
    // are zero whatever the gain.
    block.left[100] = 1.0f;
    Lro::processLimiter (limiter, block.left.data(), block.right.data(), 400);

    EXPECT_NEAR (block.left[172], 0.891f, 0.891f * 0.01f);
    for (int i = 0; i < 400; ++i)
    {
        if (i != 172)
        {
            EXPECT_EQ (block.left[(size_t) i], 0.0f) << i;
        }
    }
}

TEST (PeakLimiter, NeverLeavesFullScaleAndRecoversWithoutOvershoot)
{
    auto limiter = preparedAt (44100);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wild (-50.0f, 50.0f);
    Stereo loud (20000);
    for (int i = 0; i < 20000; ++i)
    {
        // The left channel alternates 1500 loud and 1500 quiet samples, while the right has bursts
        // of 10 in every 700, so the gain has to fall and recover many times.
        loud.left[(size_t) i] = wild (random) * (i % 3000 < 1500 ? 1.0f : 0.001f);
        loud.right[(size_t) i] = wild (random) * (i % 700 < 10 ? 1.0f : 0.01f);
    }

    // The block size is no multiple of the 66-sample delay, so peaks and delayed samples must
    // survive from one call to the next. The last block holds the remaining 60 samples.
    for (int offset = 0; offset < 20000; offset += 997)
    {
        const int n = std::min (997, 20000 - offset);
        Lro::processLimiter (limiter, loud.left.data() + offset, loud.right.data() + offset, n);
        EXPECT_LE (limiter.gain, 1.0f);
    }

    for (int i = 0; i < 20000; ++i)
    {
        // The bound tested is full scale, 1.0, and not the 0.891 ceiling.
        ASSERT_LE (std::abs (loud.left[(size_t) i]), 1.0f);
        ASSERT_LE (std::abs (loud.right[(size_t) i]), 1.0f);
    }
}

TEST (PeakLimiter, NaNPassesTheFinalClip)
{
    // An unstable sound must stay detectable after the limiter.
    auto limiter = preparedAt (32000);
    Stereo block (100);
    block.left[0] = std::numeric_limits<float>::quiet_NaN();
    Lro::processLimiter (limiter, block.left.data(), block.right.data(), 100);
    // The delay is 48 samples at 32000 Hz, so the NaN put in at 0 comes out at 48.
    EXPECT_TRUE (std::isnan (block.left[48]));
}

TEST (PeakLimiter, GainRecoversWithA120MillisecondTimeConstant)
{
    // Held down at 0.891 / 2 by a long stretch at 2.0, then a quiet 0.1: once the loud peaks have left
    // the look-ahead window the gain rises towards 1 as 1 - (1 - g0) e^(-t / 0.12 s).
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto limiter = preparedAt (rate);
        const int n = limiter.length;
        const int loud = (int) rate; // one second: the gain has long settled
        // Half a second of quiet leaves room for the later reading, 0.24 s after the first rise.
        const int total = loud + (int) (0.5 * rate);
        Stereo s (total, 0.1f);
        std::fill (s.left.begin(), s.left.begin() + loud, 2.0f);
        std::fill (s.right.begin(), s.right.begin() + loud, 2.0f);
        Lro::processLimiter (limiter, s.left.data(), s.right.data(), total);

        const double held = 0.891 / 2.0;
        // The last loud output leaves while the window still holds the last loud input.
        EXPECT_NEAR (s.left[(size_t) (loud + n - 2)] / 2.0, held, 1e-5) << rate;

        // The first rise comes with the input that pushes the last loud peak out of the window.
        const int firstRise = loud + n - 1;
        for (const double seconds : { 0.06, 0.24 })
        {
            const int at = firstRise + (int) std::round (seconds * rate);
            // The gain has already taken one step at firstRise, hence the + 1. At 48000 Hz and
            // 0.06 s, at is firstRise + 2880, steps is 2881 and the expected gain is 1 - 0.5545 *
            // exp (-2881 / 5760), about 0.664.
            const double steps = at - firstRise + 1;
            const double gain = 1.0 - (1.0 - held) * std::exp (-steps / (0.12 * rate));
            // By now the delayed input is the quiet 0.1, so dividing by it turns the output sample
            // into the gain applied.
            EXPECT_NEAR (s.left[(size_t) at] / 0.1, gain, 1e-4) << rate << " at " << seconds << " s";
            EXPECT_NEAR (s.right[(size_t) at] / 0.1, gain, 1e-4) << rate << " at " << seconds << " s";
        }
    }
}
