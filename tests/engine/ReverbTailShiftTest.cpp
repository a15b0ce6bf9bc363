/*
 * Runs the reverb's pitch shifter alone, one sample per call, and inside the whole reverb,
 * checking buffer sizes, output frequency and the phase and write counters. The stand-alone tests
 * get a shifter from preparedShifter and drive it through readShiftedTap. Its buffer, phase and
 * writePos carry over from call to call, so each case prepares its own. The reverb tests prepare,
 * configure and process a ReverbState in that order and then inspect its shifters.
 */
#include "engine/effects/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

Lro::PitchShifter preparedShifter (float window)
{
    Lro::PitchShifter shifter;
    Lro::preparePitchShifter (shifter, rate, window);
    return shifter;
}

// Output frequency of a 2000 Hz sine through the shifter, from zero crossings after the buffer has filled.
// At 2000 Hz both windows' half lengths (25 ms and 21.5 ms) hold whole periods, so the two heads read in
// phase and their crossfade cannot cancel.
double shiftedFrequency (Lro::PitchShifter& shifter, float cents)
{
    const double inputHz = 2000.0;
    // 12000 samples, nearly three times the 4096-sample buffer that both windows get at 48 kHz.
    const int warmUp = (int) rate / 4;
    const int measured = 2 * (int) rate;
    int crossings = 0;
    float previous = 0.0f;
    for (int i = 0; i < warmUp + measured; ++i)
    {
        const auto x = (float) std::sin (2.0 * M_PI * inputHz * i / rate);
        const float y = Lro::readShiftedTap (shifter, x, cents);
        if (i > warmUp && (previous < 0.0f) != (y < 0.0f))
            ++crossings;
        previous = y;
    }
    // A sine crosses zero twice per period, so 8000 crossings in the two measured seconds give
    // 8000 / 2 / 2 = 2000 Hz.
    return crossings / 2.0 / (measured / (double) rate);
}
} // namespace

TEST (ReverbTailShift, BuffersAreSizedFromWindowAndRate)
{
    // Each size is the next power of two above the longer window: 0.05 s is 2400 samples at 48
    // kHz, hence 4096, and 1600 at 32 kHz, hence 2048. The shorter window gets the same size.
    const std::pair<float, size_t> cases[] = { { 48000.0f, 4096 }, { 44100.0f, 4096 }, { 96000.0f, 8192 },
                                               { 192000.0f, 16384 }, { 32000.0f, 2048 } };
    for (const auto& [sampleRate, size] : cases)
    {
        Lro::ReverbState reverb;
        Lro::prepareReverb (reverb, sampleRate);
        for (const auto& shifter : reverb.shifters)
        {
            EXPECT_EQ (shifter.buffer.size(), size) << sampleRate;
            // ANDing with size - 1 wraps an index only because the size is a power of two.
            EXPECT_EQ (shifter.mask, (uint32_t) size - 1u);
            EXPECT_EQ (shifter.phase, 0.0);
        }
        EXPECT_FLOAT_EQ (reverb.shifters[0].window, 0.05f);
        EXPECT_FLOAT_EQ (reverb.shifters[1].window, 0.043f);
    }
}

TEST (ReverbTailShift, ShiftsPitchByTheGivenCents)
{
    const struct { float window, cents; } cases[] = { { 0.05f, 30.0f }, { 0.05f, -30.0f }, { 0.043f, -30.0f },
                                                      { 0.043f, 12.0f }, { 0.05f, 0.0f } };
    for (const auto& c : cases)
    {
        auto shifter = preparedShifter (c.window);
        // 30 cents up gives 2000 * 2^0.025 = 2034.96 Hz, and 0 cents must leave 2000 Hz.
        const double expected = 2000.0 * std::pow (2.0, c.cents / 1200.0);
        // One cent is 1.2 Hz at 2 kHz; two seconds of crossings resolve 0.25 Hz.
        EXPECT_NEAR (shiftedFrequency (shifter, c.cents), expected, 0.6) << c.window << " " << c.cents;
    }
}

TEST (ReverbTailShift, TinyShiftStillMovesThePhaseNearOne)
{
    // Just above the 0.05-cent threshold the step is about 1.2e-8 per sample, less than half a float's
    // spacing near 1: the phase must still move at the rate the shift asks for.
    for (float cents : { 0.051f, -0.051f })
    {
        auto shifter = preparedShifter (0.05f);
        // An upward shift lowers the phase and a downward one raises it. Each start leaves room
        // for the 1.2e-5 covered in 1000 calls, so no wrap disturbs the difference.
        const double start = cents > 0.0f ? 0.999999 : 0.5000001;
        shifter.phase = start;
        const int calls = 1000;
        for (int i = 0; i < calls; ++i)
            Lro::readShiftedTap (shifter, 0.0f, cents);

        const double step = (1.0 - std::pow (2.0, cents / 1200.0)) / (0.05 * rate);
        EXPECT_NEAR (shifter.phase - start, calls * step, std::abs (calls * step) * 1.0e-3) << cents;
    }
}

TEST (ReverbTailShift, PhaseWrapsAroundBothWays)
{
    for (float cents : { 30.0f, -30.0f })
    {
        // At 30 cents the phase moves about 7.3e-6 per sample, so ten seconds take it round about
        // three and a half times in each direction.
        auto shifter = preparedShifter (0.05f);
        for (int i = 0; i < 10 * (int) rate; ++i)
        {
            Lro::readShiftedTap (shifter, 0.0f, cents);
            ASSERT_GE (shifter.phase, 0.0);
            ASSERT_LT (shifter.phase, 1.0);
        }
    }
}

TEST (ReverbTailShift, WritePositionWrapChangesNothing)
{
    auto fresh = preparedShifter (0.043f);
    auto aged = preparedShifter (0.043f);
    // Two buffer lengths below 2^32: the same slot as 0, since the size divides 2^32. The unsigned
    // counter overflows to 0 after 8192 of the 20480 samples.
    aged.writePos = 0u - 2u * (uint32_t) aged.buffer.size();

    uint32_t seed = 99;
    for (int i = 0; i < 5 * (int) aged.buffer.size(); ++i)
    {
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
        const float x = (float) (seed & 0xffff) / 32768.0f - 1.0f;
        ASSERT_EQ (Lro::readShiftedTap (fresh, x, -17.0f), Lro::readShiftedTap (aged, x, -17.0f)) << i;
    }
}

TEST (ReverbTailShift, ShiftersRunOnlyAboveFiveHundredthsOfACent)
{
    const struct { float cents; bool runs; } cases[] = { { 0.0f, false }, { 0.05f, false }, { 0.0501f, true },
                                                         { 30.0f, true } };
    for (const auto& c : cases)
    {
        Lro::ReverbState reverb;
        Lro::prepareReverb (reverb, rate);
        Lro::configureReverb (reverb, 0.6f, 0.4f, c.cents, 0.5f);
        std::vector<float> left (512, 0.5f), right (512, -0.5f);
        Lro::processReverb (reverb, left.data(), right.data(), 512, 0.5f, 0.8f);

        // writePos counts the samples written, so 0 shows that the shifter was bypassed for the
        // whole block. The threshold itself, 0.05, still counts as off.
        for (const auto& shifter : reverb.shifters)
            EXPECT_EQ (shifter.writePos, c.runs ? 512u : 0u) << c.cents;
    }
}
