#include "engine/sound/Audition.h"
#include "engine/sound/CandidateGenerators.h"
#include "engine/sound/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

// A chain shared by renders one after another must measure every sound exactly as a newly built chain
// does, whatever the renders before it left in its voices, lines and effects.

namespace
{
using Lro::PatchSnapshot;
using Lro::SoundMeasures;

PatchSnapshot factorySound (int index)
{
    const auto& program = Lro::factoryPrograms()[(size_t) index];
    PatchSnapshot sound;
    std::copy (std::begin (program.values), std::end (program.values), std::begin (sound.values));
    sound.shape = program.shape;
    return sound;
}

// Randomised sounds of every character: up to three lines, LFOs, drift, chorus and long rooms.
PatchSnapshot drawnSound (int character, int seed)
{
    PatchSnapshot sound = factorySound (0);
    juce::Random random (seed);
    for (const auto draw : { Lro::drawStrike, Lro::drawString, Lro::drawMotion, Lro::drawShape, Lro::drawEffects })
        draw (sound, character, random);
    Lro::applyPostRules (sound, character, random);
    sound.values[Lro::Row::master] = 1.0f;
    return sound;
}

::testing::AssertionResult sameMeasures (const SoundMeasures& shared, const SoundMeasures& fresh)
{
    if (shared.valid == fresh.valid && std::memcmp (&shared.loudnessDb, &fresh.loudnessDb, sizeof (float)) == 0
        && std::memcmp (&shared.brightnessHz, &fresh.brightnessHz, sizeof (float)) == 0
        && std::memcmp (&shared.decayDb, &fresh.decayDb, sizeof (float)) == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "valid " << shared.valid << " / " << fresh.valid << ", loudness "
                                         << shared.loudnessDb << " / " << fresh.loudnessDb << ", brightness "
                                         << shared.brightnessHz << " / " << fresh.brightnessHz << ", decay "
                                         << shared.decayDb << " / " << fresh.decayDb;
}

SoundMeasures judgeAlone (const PatchSnapshot& sound, bool bass)
{
    return Lro::judgeSound (sound.values, sound.shape, bass);
}

SoundMeasures judgeOn (Lro::AuditionChain& chain, const PatchSnapshot& sound, bool bass)
{
    return Lro::judgeSound (sound.values, sound.shape, bass, nullptr, &chain);
}

// Holds a chord for half a minute on the chain and stops it from another thread after `afterMs`: the
// chain is left in the middle of a render, its voices sounding.
std::chrono::steady_clock::duration stopMidway (Lro::AuditionChain& chain, const PatchSnapshot& sound, int afterMs)
{
    const int chord[] { 48, 55, 60, 64 };
    std::atomic<bool> stop { false };
    SoundMeasures record;
    float loudness = 0.0f, brightness = 0.0f, decay = 0.0f;

    std::thread audition ([&]
    {
        Lro::renderAudition (sound.values, sound.shape, chord, 4, 30.0f, 1.0f, record, loudness, brightness, decay,
                             &stop, &chain);
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (afterMs));
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    audition.join();
    EXPECT_FALSE (record.valid);
    return std::chrono::steady_clock::now() - asked;
}
} // namespace

TEST (AuditionChainReuse, AChainThatRenderedOtherSoundsMeasuresLikeANewOne)
{
    std::vector<PatchSnapshot> sounds;
    for (int i = 0; i < (int) Lro::factoryPrograms().size(); ++i)
        sounds.push_back (factorySound (i));
    for (int character = 1; character <= 7; ++character)
        sounds.push_back (drawnSound (character, 0x5eed + character));

    Lro::AuditionChain chain;
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        SCOPED_TRACE (i);
        const bool bass = i % 3 == 2;
        EXPECT_TRUE (sameMeasures (judgeOn (chain, sounds[i], bass), judgeAlone (sounds[i], bass)));
    }
}

TEST (AuditionChainReuse, AChainLeftNonFiniteMeasuresLikeANewOne)
{
    // A sound whose lines fill with NaN, then a sound that reads those lines' buffers again.
    PatchSnapshot unstable = drawnSound (2, 7);
    unstable.values[Lro::Row::level] = std::numeric_limits<float>::quiet_NaN();
    unstable.values[Lro::Row::bow] = std::numeric_limits<float>::quiet_NaN();
    const PatchSnapshot after = drawnSound (2, 8);

    Lro::AuditionChain chain;
    EXPECT_FALSE (judgeOn (chain, unstable, false).valid);
    const auto reused = judgeOn (chain, after, false);
    EXPECT_TRUE (reused.valid);
    EXPECT_TRUE (sameMeasures (reused, judgeAlone (after, false)));
}

TEST (AuditionChainReuse, AStoppedRenderEndsAtOnceAndLeavesTheChainFitForTheNext)
{
    const PatchSnapshot held = drawnSound (3, 11);
    const PatchSnapshot next = drawnSound (6, 12);
    const auto fresh = judgeAlone (next, false);

    Lro::AuditionChain chain;
    for (const int afterMs : { 0, 15, 40 })
    {
        SCOPED_TRACE (afterMs);
        EXPECT_LT (stopMidway (chain, held, afterMs), std::chrono::milliseconds (250));
        EXPECT_TRUE (sameMeasures (judgeOn (chain, next, false), fresh));
    }
}
