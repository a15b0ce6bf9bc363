/*
 * Pins down the numbers that the audition meter, the length calculation and the sound judge
 * produce. Synthetic signals go block by block through meterSignal into a meter, and measure then
 * turns its frames into loudness, brightness and decay, with the first holdFrames frames as the
 * held part and the rest as the tail. Later tests check the sample arithmetic for usable and
 * unusable times, then run factory sounds through the whole judge for repeatability, NaN handling
 * and plausible levels.
 */
#include "engine/sound/Audition.h"
#include "engine/sound/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Lro::AuditionMeter;
using Lro::SoundMeasures;

struct Measured
{
    float loudness, brightness, decay;
};

Measured measure (const AuditionMeter& meter, int holdFrames)
{
    Measured m {};
    Lro::measureFrames (meter, holdFrames, m.loudness, m.brightness, m.decay);
    return m;
}

// Meters `seconds` of a signal given per sample, in the audition's 128-sample blocks.
template <typename Signal>
AuditionMeter meterSignal (double seconds, Signal signal, SoundMeasures& record)
{
    AuditionMeter meter;
    std::vector<float> left (Lro::auditionBlock), right (Lro::auditionBlock);
    const auto total = (int64_t) (seconds * Lro::auditionRate);

    // Whole blocks are metered, so a total that is not a multiple of the block size is rounded up
    // and the signal is asked for samples past it. At 32000 samples a second, 0.2 s gives 6400
    // samples, exactly 50 blocks.
    for (int64_t start = 0; start < total; start += Lro::auditionBlock)
    {
        for (int i = 0; i < Lro::auditionBlock; ++i)
            signal (start + i, left[(size_t) i], right[(size_t) i]);
        Lro::meterBlock (meter, left.data(), right.data(), Lro::auditionBlock, record);
    }

    return meter;
}

TEST (AuditionMeasures, SilenceMeasuresAsTheFloor)
{
    SoundMeasures record;
    const auto meter = meterSignal (3.84, [] (int64_t, float& l, float& r) { l = r = 0.0f; }, record);
    const auto m = measure (meter, 32);

    EXPECT_TRUE (record.valid);
    EXPECT_FLOAT_EQ (m.loudness, -120.0f);
    EXPECT_EQ (m.brightness, 0.0f);
    // 3.0103 is 10 * log10 (2): silence measures as a decay of a factor of two in power, not as 0
    // dB.
    EXPECT_NEAR (m.decay, 3.0103f, 1e-4f);

    // No frame at all gives the same floor.
    const auto none = measure (AuditionMeter {}, 32);
    EXPECT_FLOAT_EQ (none.loudness, -120.0f);
    EXPECT_EQ (none.brightness, 0.0f);
    EXPECT_NEAR (none.decay, 3.0103f, 1e-4f);
}

TEST (AuditionMeasures, SteadySineBrightnessIsItsFrequency)
{
    for (const double hz : { 110.0, 440.0, 1000.0, 5000.0, 12000.0 })
    {
        SoundMeasures record;
        const auto meter = meterSignal (2.0, [hz] (int64_t n, float& l, float& r)
        {
            l = r = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / Lro::auditionRate));
        }, record);
        const auto m = measure (meter, 32);

        // The tolerance is relative, 0.1 % of the frequency: 0.11 Hz at 110 Hz, 12 Hz at 12 kHz.
        // Two seconds make 40 frames of 1600 samples, so 8 tail frames remain after the 32 held
        // ones and the decay of a steady tone can be compared with 0.
        EXPECT_NEAR (m.brightness, hz, hz * 1e-3) << hz;
        EXPECT_NEAR (m.loudness, 10.0f * std::log10 (0.125f), 0.01f) << hz; // a 0.5 sine has power 0.125
        EXPECT_NEAR (m.decay, 0.0f, 0.01f) << hz;
    }
}

TEST (AuditionMeasures, OnlyFramesWithinThirtyDecibelsOfTheLoudestCount)
{
    // Held frames: 10 at power 1, then 22 at power 1e-4 (40 dB down); the tail is silent.
    AuditionMeter meter;
    for (int i = 0; i < 32; ++i)
        meter.frames.push_back ({ i < 10 ? 1.0 : 1e-4, 0.0 });
    for (int i = 0; i < 8; ++i)
        meter.frames.push_back ({ 0.0, 0.0 });

    const auto m = measure (meter, 32);
    // Just the ten frames at power 1 may count: their mean is 1, or 0 dB. Averaging all 32 would
    // give about 0.313, or -5 dB. The silent tail sits at the -120 dB floor, hence the decay of
    // 120.
    EXPECT_NEAR (m.loudness, 0.0f, 1e-4f);
    EXPECT_NEAR (m.decay, 120.0f, 1e-3f);
}

TEST (AuditionMeasures, NonFiniteSampleClearsValidAndIsSkipped)
{
    SoundMeasures record;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto meter = meterSignal (0.2, [nan] (int64_t n, float& l, float& r)
    {
        // One bad channel is enough to drop the stereo sample. The other 6399 fill three frames of
        // 1600 and leave 1599 pending, and a frame's energy is 0.25 squared, 0.0625, with no trace
        // of the gap.
        l = n == 100 ? nan : 0.25f;
        r = 0.25f;
    }, record);

    EXPECT_FALSE (record.valid);
    // 6400 samples, one skipped: three full frames, each of the finite samples only.
    ASSERT_EQ (meter.frames.size(), 3u);
    EXPECT_DOUBLE_EQ (meter.frames[0].energy, 0.0625);
    EXPECT_EQ (meter.count, 1599);
}

TEST (AuditionLength, ReleaseAndLengthInSamples)
{
    struct Case { float release, space; float tail; int64_t total, blocks, frames; };
    // First case: 1.6 s held plus 2.24 s of tail is 122880 samples, 960 blocks, and 76.8 frames,
    // of which 76 are full. In the second, the float sum of 1.6 and 4.5 lies just under 6.1, so
    // truncation gives 195199 samples and not 195200; the block count rounds up to 1525.
    const Case cases[] = {
        { 900.0f, 0.3f, 2.24f, 122880, 960, 76 },
        { 10000.0f, 1.0f, 4.5f, 195199, 1525, 122 },
        { 0.0f, 0.0f, 0.8f, 76800, 600, 48 },
    };

    for (const auto& c : cases)
    {
        const float tail = Lro::auditionTailSeconds (c.release, c.space);
        EXPECT_NEAR (tail, c.tail, 1e-6f);
        const auto length = Lro::auditionLength (Lro::auditionHoldSeconds, tail);
        EXPECT_EQ (length.releaseSample, 51200);
        EXPECT_EQ (length.totalSamples, c.total) << c.release;
        EXPECT_EQ (length.blocks, c.blocks) << c.release;
        EXPECT_EQ (length.blocks * Lro::auditionBlock / Lro::auditionFrame, c.frames) << c.release;
        EXPECT_EQ (length.holdFrames, 32);
    }

    // The notes go off at the start of block 400, never inside a block.
    EXPECT_EQ (51200 % Lro::auditionBlock, 0);
}

TEST (AuditionLength, UnusableTimesNeverReachAnIntegerConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // NaN, either infinity and negative times all count as zero seconds. Converting such a NaN or
    // infinity to an integer would be undefined behaviour, so they must be sorted out while still
    // floating point.
    for (const float bad : { nan, inf, -inf, -1.0f })
    {
        const auto length = Lro::auditionLength (bad, bad);
        EXPECT_EQ (length.totalSamples, 0);
        EXPECT_EQ (length.blocks, 0);
        EXPECT_EQ (length.holdFrames, 0);
    }

    // A huge but finite time is capped at 120 s in total, unlike infinity, which gives a length of
    // zero.
    const auto capped = Lro::auditionLength (1e30f, 1e30f);
    EXPECT_EQ (capped.totalSamples, (int64_t) (120.0 * Lro::auditionRate));

    // A render of nothing measures as silence.
    const auto& program = Lro::factoryPrograms()[0];
    SoundMeasures record;
    float loudness = 1.0f, brightness = 1.0f, decay = 1.0f;
    const int note = 60;
    Lro::renderAudition (program.values, program.shape, &note, 1, nan, -5.0f, record, loudness, brightness, decay);
    // An empty render is still a completed one: it stays valid and overwrites the outputs with the
    // floor, whereas a stopped render is invalid and leaves them alone.
    EXPECT_TRUE (record.valid);
    EXPECT_FLOAT_EQ (loudness, -120.0f);
}

bool sameMeasures (const SoundMeasures& a, const SoundMeasures& b)
{
    // Bits are compared because == would call two equal NaNs different and would let 0 pass for
    // -0.
    return a.valid == b.valid && std::memcmp (&a.loudnessDb, &b.loudnessDb, sizeof (float)) == 0
        && std::memcmp (&a.brightnessHz, &b.brightnessHz, sizeof (float)) == 0
        && std::memcmp (&a.decayDb, &b.decayDb, sizeof (float)) == 0;
}

TEST (AuditionJudge, RepeatableAndIdenticalOnTwoThreadsAtOnce)
{
    const auto& program = Lro::factoryPrograms()[0];
    const auto alone = Lro::judgeSound (program.values, program.shape, false);

    SoundMeasures first, second;
    // Each thread writes its own record, so a difference from the lone run can come only from
    // state shared inside the judge.
    std::thread a ([&] { first = Lro::judgeSound (program.values, program.shape, false); });
    std::thread b ([&] { second = Lro::judgeSound (program.values, program.shape, false); });
    a.join();
    b.join();

    EXPECT_TRUE (sameMeasures (first, alone));
    EXPECT_TRUE (sameMeasures (second, alone));
}

// The limiter's final clip lets NaN through, so a chain that goes non-finite is caught at the meter.
TEST (AuditionJudge, NonFiniteOutputMarksTheCandidateInvalid)
{
    const auto& program = Lro::factoryPrograms()[0];
    float values[Lro::numParams];
    std::copy (std::begin (program.values), std::end (program.values), values);
    // The factory program is const, so a copy is spoiled. Both settings of the judge's last
    // argument must report the NaN.
    values[Lro::Row::master] = std::numeric_limits<float>::quiet_NaN();

    EXPECT_FALSE (Lro::judgeSound (values, program.shape, false).valid);
    EXPECT_FALSE (Lro::judgeSound (values, program.shape, true).valid);
}

// Needs sounding voices: a factory sound is finite, clearly audible and dies away after release.
TEST (AuditionJudge, FactorySoundIsValidAudibleAndDecays)
{
    const auto& program = Lro::factoryPrograms()[0];
    const auto m = Lro::judgeSound (program.values, program.shape, false);

    EXPECT_TRUE (m.valid);
    EXPECT_GT (m.loudnessDb, -60.0f);
    EXPECT_LT (m.loudnessDb, 0.0f);
    EXPECT_GT (m.brightnessHz, 50.0f);
    EXPECT_LT (m.brightnessHz, 14982.0f);
    // More than 10 dB means the tail has less than a tenth of the held power.
    EXPECT_GT (m.decayDb, 10.0f);
}

} // namespace
