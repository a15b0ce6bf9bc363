/*
 * Looks for a usable sound by trial: build a candidate from the snapshot, audition it, judge its
 * measures, and repeat until one passes or the tries run out. The character is settled once before
 * the loop, so the candidates of a search share the same test notes and brightness limit. The
 * audition is passed in as a function, and one random generator serves the draws and the name. The
 * stop flag is polled around each audition.
 */
#include "ui/RandomSearch.h"

#include "engine/sound/CandidateGenerators.h"
#include "engine/sound/Tones.h"
#include "ui/SoundNames.h"

#include <cmath>
#include <memory>
#include <optional>

namespace LroUi
{

namespace
{
    using Lro::PatchSnapshot;

    constexpr float quietestDb = -40.0f;
    constexpr float leastDecayDb = 30.0f;
    // Indexed by character number, so the order must follow the character list. An entry left out
    // would be 0 and turn down every sound with a brightness above that.
    constexpr std::array<float, Lro::numCharacters> brightnessLimits { 4500, 2600, 1500, 1400, 4500, 900, 1800, 4000 };

    using Generator = void (*) (PatchSnapshot&, int, juce::Random&);

    struct GroupGenerator
    {
        int32_t bit;
        Generator draw;
    };

    // In the order the groups are drawn.
    constexpr GroupGenerator groupGenerators[] {
        { Lro::Group::strike, Lro::drawStrike }, { Lro::Group::string, Lro::drawString },
        { Lro::Group::motion, Lro::drawMotion }, { Lro::Group::shape, Lro::drawShape },
        { Lro::Group::effects, Lro::drawEffects },
    };

    // Works on a copy, so groups outside the mask go into the post rules with the snapshot's
    // values. Those rules run after the drawing or varying because they act on its outcome.
    PatchSnapshot makeCandidate (const PatchSnapshot& snapshot, int character, int32_t mask, bool vary,
                                 juce::Random& random)
    {
        PatchSnapshot candidate = snapshot;

        if (vary)
        {
            Lro::varySound (candidate, mask, random);
        }
        else
        {
            for (const auto& group : groupGenerators)
                if ((mask & group.bit) != 0)
                    group.draw (candidate, character, random);

            // Replaces the snapshot's level, so an extreme setting there does not decide whether a
            // new sound passes. A varied sound is not reset like this.
            candidate.values[Lro::Row::level] = randomisedLevel;
        }

        Lro::applyPostRules (candidate, character, random);
        // The user's volume would otherwise count in the loudness, and a low one could fail every
        // candidate as too quiet. searchForSound puts it back.
        candidate.values[Lro::Row::master] = 1.0f; // auditioned at full volume
        return candidate;
    }

    int targetCharacter (const PatchSnapshot& snapshot, int category, bool vary, juce::Random& random)
    {
        // Vary ignores the category. An unknown character name gives 0, which is kept as it is,
        // not replaced by a random character.
        if (vary)
            return characterNumberOf (snapshot.character);

        // An out-of-range category goes to the nearest end. For Any, nextInt counts from 0, so
        // adding 1 skips Any itself.
        const int chosen = juce::jlimit (0, Lro::numCharacters - 1, category);
        return chosen == Lro::Character::any ? random.nextInt (Lro::numDrawnCharacters) + 1 : chosen;
    }
} // namespace

juce::String verdictReason (Verdict verdict)
{
    switch (verdict)
    {
        case Verdict::accepted: return "accepted";
        case Verdict::unstable: return "unstable";
        case Verdict::tooQuiet: return "too quiet";
        case Verdict::tooHarsh: return "too harsh";
        case Verdict::hangsAfterRelease: return "hangs after release";
    }
    return {};
}

float brightnessLimit (int character)
{
    return brightnessLimits[(size_t) juce::jlimit (0, Lro::numCharacters - 1, character)];
}

Verdict judgeCandidate (const Lro::SoundMeasures& measures, int character)
{
    // Must come first: NaN compares false with each limit below, so a sound with such measures
    // would end up accepted.
    if (! measures.valid)
        return Verdict::unstable;
    // A measure exactly on a limit passes, here and in the two rules below.
    if (measures.loudnessDb < quietestDb)
        return Verdict::tooQuiet;
    if (measures.brightnessHz > brightnessLimit (character))
        return Verdict::tooHarsh;
    if (measures.decayDb < leastDecayDb)
        return Verdict::hangsAfterRelease;
    return Verdict::accepted;
}

float normalisedLevel (float level, float loudnessDb)
{
    // Level scales amplitude, hence the 20. A level of 0.7 measured at -31 dB needs +6 dB: the
    // gain is about 2 and the new level about 1.4. At -40 dB, the quietest that passes, the gain
    // is about 5.6, so a level above about 0.71 meets the upper limit.
    const float gain = std::pow (10.0f, (loudnessTargetDb - loudnessDb) / 20.0f);
    const float levelled = level * gain;
    if (levelled < lowestLevel)
        return lowestLevel;
    if (levelled > highestLevel)
        return highestLevel;
    return levelled;
}

int32_t effectiveLockMask (int32_t lockMask)
{
    // Stray bits go first, so a mask holding nothing else also counts as none lit.
    const int32_t mask = lockMask & Lro::Group::all;
    return mask == 0 ? Lro::Group::all : mask;
}

int characterNumberOf (const juce::String& characterName)
{
    return juce::jmax (0, Lro::characterNames().indexOf (characterName));
}

namespace
{
// An audition chain built at its first use and kept for the candidates after it. A copy starts without
// one, so two copies of an audition never share a chain.
class KeptChain
{
public:
    KeptChain() = default;
    // std::function needs a callable that can be copied, which the unique_ptr alone would prevent.
    KeptChain (const KeptChain&) {}
    KeptChain& operator= (const KeptChain&) { return *this; }

    Lro::AuditionChain& get()
    {
        if (chain == nullptr)
            chain = std::make_unique<Lro::AuditionChain>();
        return *chain;
    }

private:
    std::unique_ptr<Lro::AuditionChain> chain;
};
} // namespace

Audition offlineAudition (const std::atomic<bool>& stopRequest)
{
    // Holds the flag by reference, so the flag must outlive the returned function. It is mutable
    // because get() may build the chain.
    return [&stopRequest, chain = KeptChain {}] (const PatchSnapshot& candidate, bool bass) mutable
    {
        return Lro::judgeSound (candidate.values, candidate.shape, bass, &stopRequest, &chain.get());
    };
}

SearchResult searchForSound (const PatchSnapshot& snapshot, int category, int32_t lockMask, bool vary,
                             juce::Random& random, const std::atomic<bool>& stopRequest, const Audition& audition)
{
    const int32_t mask = effectiveLockMask (lockMask);
    const int character = targetCharacter (snapshot, category, vary, random);
    const bool bass = character == Lro::Character::bass;

    SearchResult result;
    std::optional<PatchSnapshot> kept; // the accepted candidate, else the last stable one
    bool accepted = false;

    while (result.candidates < maxCandidates && ! accepted)
    {
        if (stopRequest.load())
            return {};

        PatchSnapshot candidate = makeCandidate (snapshot, character, mask, vary, random);
        const auto measures = audition (candidate, bass);
        ++result.candidates;

        // An audition cut short has measured only part of the sound, so its figures must not be
        // judged. The empty result's outcome is stopped.
        if (stopRequest.load())
            return {};

        const auto verdict = judgeCandidate (measures, character);
        if (verdict == Verdict::accepted)
        {
            // The loudness was measured at the candidate's own level, so that is the level to
            // scale.
            candidate.values[Lro::Row::level] = normalisedLevel (candidate.values[Lro::Row::level], measures.loudnessDb);
            accepted = true;
        }

        // An unstable sound never reaches the live engine, not even as the best of a bad lot.
        if (verdict != Verdict::unstable)
            kept = std::move (candidate);
    }

    // Reached only when each candidate tried was unstable, as any other verdict fills kept.
    if (! kept.has_value())
    {
        result.outcome = SearchResult::Outcome::noStableSound;
        result.sound = snapshot;
        return result;
    }

    result.outcome = accepted ? SearchResult::Outcome::accepted : SearchResult::Outcome::lastStable;
    result.sound = std::move (*kept);
    // Undoes the full volume set for the audition.
    result.sound.values[Lro::Row::master] = snapshot.values[Lro::Row::master];
    result.sound.character = Lro::characterNames()[character];
    result.sound.name = vary && snapshot.name.isNotEmpty() ? snapshot.name : makeSoundName (character, random);
    return result;
}

} // namespace LroUi
