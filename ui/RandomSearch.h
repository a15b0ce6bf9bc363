#pragma once

#include "engine/sound/Audition.h"
#include "engine/sound/PatchSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

// What the randomiser does off the message thread: draw or vary up to ten candidates, audition each,
// keep the first that passes, and level and name it. Plain functions, free of threads and windows.
namespace LroUi
{

constexpr int maxCandidates = 10;
constexpr float loudnessTargetDb = -25.0f;
constexpr float lowestLevel = 0.03f;
constexpr float highestLevel = 4.0f;
constexpr float randomisedLevel = 0.7f; // the level a Randomise candidate is auditioned at

// Why a candidate was turned down, in the order the rules are tried.
enum class Verdict
{
    accepted,
    unstable,          // some rendered sample was not finite
    tooQuiet,          // below -40 dB
    tooHarsh,          // brighter than its character allows
    hangsAfterRelease, // fell less than 30 dB after its notes were released
};

juce::String verdictReason (Verdict verdict);

// The brightest a sound of a character (0 Any ... 7 Wild) may be, in Hz.
float brightnessLimit (int character);

// The first rule that turns the measures down, or accepted.
Verdict judgeCandidate (const Lro::SoundMeasures& measures, int character);

// The level that brings a sound measured at `loudnessDb` to the loudness target, within 0.03 to 4.
float normalisedLevel (float level, float loudnessDb);

// The lit lock buttons as group bits; none lit means every group.
int32_t effectiveLockMask (int32_t lockMask);

// The position of a character name in characterNames, or 0 ("Any") when it is not there.
int characterNumberOf (const juce::String& characterName);

// Auditions a candidate (all its rows set, volume at 1); `bass` selects the low test notes.
using Audition = std::function<Lro::SoundMeasures (const Lro::PatchSnapshot& candidate, bool bass)>;

// judgeSound, stopping within one block when `stopRequest` becomes true. The candidates it auditions
// share one chain, built at the first: call it from one thread at a time (a copy has a chain of its own).
Audition offlineAudition (const std::atomic<bool>& stopRequest);

struct SearchResult
{
    enum class Outcome
    {
        accepted,       // a candidate passed; its level is normalised
        lastStable,     // none passed: the last one that played finite sound, at its audition level
        noStableSound,  // every candidate was unstable: the current sound stays
        stopped,        // an exit was requested: nothing to post
    };

    Outcome outcome = Outcome::stopped;
    Lro::PatchSnapshot sound;  // named, with its character and the snapshot's volume
    int candidates = 0;        // how many were auditioned
};

// Randomise (vary false) draws the lit groups anew for `category` (0 Any picks one of the seven);
// Vary nudges the lit groups of the snapshot and keeps its character. Each candidate starts from
// the snapshot.
SearchResult searchForSound (const Lro::PatchSnapshot& snapshot, int category, int32_t lockMask, bool vary,
                             juce::Random& random, const std::atomic<bool>& stopRequest, const Audition& audition);

} // namespace LroUi
