#include "engine/sound/CandidateGenerators.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Undo and reloading a patch put a captured sound back through the host parameters: every row must
// return bit for bit, or the notes it plays are not the ones it played before.
TEST (SnapshotRestore, ACapturedSoundReturnsBitForBit)
{
    ProcessorHarness harness (0.0);
    const auto start = harness->captureSnapshot();
    int differing = 0;

    for (int trial = 0; trial < 1000; ++trial)
    {
        // Sounds with values anywhere in their ranges, as the randomiser makes them.
        juce::Random random ((juce::int64) (0x9e3779b97f4a7c15ull * (juce::uint64) (trial + 1) >> 16));
        const int character = 1 + trial % 7;
        auto sound = start;
        Lro::drawStrike (sound, character, random);
        Lro::drawString (sound, character, random);
        Lro::drawMotion (sound, character, random);
        Lro::drawShape (sound, character, random);
        Lro::drawEffects (sound, character, random);
        Lro::varySound (sound, Lro::Group::all, random);
        Lro::applyPostRules (sound, character, random);

        harness->applySnapshot (sound);
        const auto captured = harness->captureSnapshot();
        harness->applySnapshot (start);
        harness->applySnapshot (captured);
        const auto restored = harness->captureSnapshot();

        for (int row = 0; row < Lro::Row::master; ++row)
        {
            if (std::memcmp (&restored.values[row], &captured.values[row], sizeof (float)) != 0)
            {
                ++differing;
                ADD_FAILURE() << Lro::paramSpecs[row].id << " " << captured.values[row] << " came back as "
                              << restored.values[row];
            }
        }
    }

    EXPECT_EQ (differing, 0);
}

// A value the parameter cannot hold still lands on the nearest one it can.
TEST (SnapshotRestore, ValuesBetweenStepsStillSnap)
{
    ProcessorHarness harness (0.0);
    auto sound = harness->captureSnapshot();
    sound.values[Lro::Row::partials] = 6.4f;
    sound.values[Lro::Row::cutoff] = 1234.5678f;
    sound.values[Lro::Row::tilt] = 40.0f;
    harness->applySnapshot (sound);
    const auto applied = harness->captureSnapshot();

    EXPECT_EQ (applied.values[Lro::Row::partials], 6.0f);
    EXPECT_NEAR (applied.values[Lro::Row::cutoff], 1234.5678f, 0.01f);
    EXPECT_EQ (applied.values[Lro::Row::tilt], 12.0f);
}
} // namespace
