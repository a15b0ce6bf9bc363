#include "support/AllocationProbe.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
namespace Row = Lro::Row;

// Fills the chorus ring and the reverb lines with noise, so the effects have sound to work on without
// any voice playing.
void fillEffectsWithNoise (Lirondo4Processor& processor)
{
    uint32_t seed = 4242;
    auto next = [&seed]
    {
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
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
        EXPECT_EQ (host->chorus.writePos, runs ? 300u : 0u) << mix;
        EXPECT_EQ (host->chorus.phase1 != 0.0f, runs) << mix;
    }
}

TEST (EffectsBlock, ReverbIsConfiguredEvenByAnEmptyBlock)
{
    ProcessorHarness host;
    host.setParam (Row::size, 1.0f);
    host.setParam (Row::tailShift, 30.0f);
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
        host.buffer.setSize (2, n, false, false, true);
        AllocationProbe probe;
        host->processBlock (host.buffer, host.midi);
        ASSERT_EQ (probe.count(), 0u) << "block of " << n;
    }
    EXPECT_NE (host->reverb.shifters[0].writePos, 0u);
    EXPECT_NE (host->chorus.writePos, 0u);
}
