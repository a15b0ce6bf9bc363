/*
 * Checks the chorus, the reverb and the master volume as they run inside whole processor blocks.
 * The tests set parameters through ProcessorHarness, process blocks, and then look at the effects'
 * own positions and settings or at the output. fillEffectsWithNoise writes straight into the
 * effects' memories, so they can be exercised without a note.
 */
#include "support/AllocationProbe.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
namespace Row = Lro::Row;

// Fills the chorus ring and the reverb lines with noise, so the effects have sound to work on without
// any voice playing.
void fillEffectsWithNoise (Lirondo4Processor& processor)
{
    // The fixed seed gives the same noise on every run. This is a xorshift generator, so the seed
    // must not be zero, or every value would be zero.
    uint32_t seed = 4242;
    auto next = [&seed]
    {
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
        // The low 16 bits map to -1 up to just under 1: 0 gives -1, 32768 gives 0 and 65535 gives
        // about 0.99997.
        return (float) (seed & 0xffff) / 32768.0f - 1.0f;
    };
    for (auto& sample : processor.chorus.ring)
        sample = next();
    for (auto& line : processor.reverb.delayLines)
        for (auto& sample : line)
            sample = 0.2f * next();
}
} // namespace

TEST (EffectsBlock, ChorusIsSkippedAtOrBelowOneThousandth)
{
    // Skipped means untouched: the ring and the LFOs stand still, so mix 0.001 is bit-identical to mix 0.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.001f, false }, { 0.0011f, true }, { 1.0f, true } };
    for (const auto& [mix, runs] : cases)
    {
        ProcessorHarness host;
        host.setParam (Row::chorusMix, mix);
        host.run (300);
        // The write position moves one step per sample while the chorus runs, so 300 samples leave
        // it at 300.
        EXPECT_EQ (host->chorus.writePos, runs ? 300u : 0u) << mix;
        EXPECT_EQ (host->chorus.phase1 != 0.0f, runs) << mix;
    }
}

TEST (EffectsBlock, ReverbIsConfiguredEvenByAnEmptyBlock)
{
    ProcessorHarness host;
    host.setParam (Row::size, 1.0f);
    host.setParam (Row::tailShift, 30.0f);
    // A block of no samples must still pass through the reverb's setup. Length and shift take the
    // new values, while writePos stays at 0 because nothing was processed.
    host.run (0);
    EXPECT_EQ (host->reverb.length[7], 5033);
    EXPECT_EQ (host->reverb.shiftCents, 30.0f);
    EXPECT_EQ (host->reverb.writePos[0], 0u);
}

TEST (EffectsBlock, WetReverbReachesTheOutput)
{
    ProcessorHarness host;
    host.setParam (Row::mix, 1.0f);
    fillEffectsWithNoise (*host);
    host.run (512);
    EXPECT_GT (host.buffer.getMagnitude (0, 0, 512), 0.01f);
    EXPECT_GT (host.buffer.getMagnitude (1, 0, 512), 0.01f);
}

TEST (EffectsBlock, BothEffectsNeverAllocateAtAnyBlockSize)
{
    ProcessorHarness host (48000.0, 4096);
    const std::pair<int, float> settings[] = { { Row::chorusMix, 1.0f }, { Row::chorusDepth, 8.0f },
                                               { Row::chorusRate, 3.0f }, { Row::size, 1.0f },
                                               { Row::rdamp, 0.0f },      { Row::tailShift, 30.0f },
                                               { Row::width, 1.0f },      { Row::mix, 1.0f } };
    for (const auto& [row, value] : settings)
        host.setParam (row, value);
    fillEffectsWithNoise (*host);

    for (int n = 0; n <= 4096; ++n)
    {
        // The last argument lets the buffer keep its memory when it changes size. The resize also
        // comes before the probe exists, so it is not counted.
        host.buffer.setSize (2, n, false, false, true);
        AllocationProbe probe;
        host->processBlock (host.buffer, host.midi);
        ASSERT_EQ (probe.count(), 0u) << "block of " << n;
    }
    // Write positions that have moved show that both effects really ran; with either one skipped,
    // the loop would prove nothing about it.
    EXPECT_NE (host->reverb.shifters[0].writePos, 0u);
    EXPECT_NE (host->chorus.writePos, 0u);
}

TEST (EffectsBlock, MasterVolumeScalesBothChannels)
{
    // The same quiet note (the limiter never acts) through two processors whose volume differs from
    // their first block on: every sample of both channels scales with it.
    std::vector<float> left[2], right[2];
    const float volumes[] = { 1.0f, 0.35f };
    for (int k = 0; k < 2; ++k)
    {
        // Rate 0 leaves the processor unprepared, so the preparation below is the first to count.
        // It comes after the volume is set, and the gain therefore starts at its final value
        // instead of ramping.
        ProcessorHarness host (0.0);
        host.setParam (Row::master, volumes[k]);
        host.setParam (Row::level, 0.2f);
        host->prepareToPlay (48000.0, 4096);
        host.noteOn (57, 60);
        host.render (24000, 256, &left[k], &right[k]);
    }

    float peak = 0.0f;
    for (size_t i = 0; i < left[0].size(); ++i)
    {
        peak = std::max ({ peak, std::abs (left[0][i]), std::abs (right[0][i]) });
        // The tolerance has a fixed and a relative part: for a sample of 0.5 it is 1e-6 + 5e-5.
        ASSERT_NEAR (left[1][i], 0.35f * left[0][i], 1e-6f + 1e-4f * std::abs (left[0][i])) << i;
        ASSERT_NEAR (right[1][i], 0.35f * right[0][i], 1e-6f + 1e-4f * std::abs (right[0][i])) << i;
    }
    // The lower bound rules out a comparison of two silences; the upper one confirms that the note
    // stayed quiet.
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (peak, 0.891f);
}
