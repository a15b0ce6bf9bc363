/*
 * Checks how a random search draws candidate sounds from a snapshot, has each one auditioned and
 * judged, and settles on a result. Most tests swap the audition for a scripted one, so the
 * measurements are chosen by the test and no audio is rendered. Search ties that script to a stop
 * flag and a generator with a fixed seed, which makes runs repeatable. What was auditioned is read
 * from the script's heard list and what came out from SearchResult, and many tests compare the
 * two. The last test uses the real offline audition.
 */
#include "engine/sound/CandidateGenerators.h"
#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/Tones.h"
#include "ui/RandomSearch.h"
#include "ui/SoundNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace
{
using LroUi::SearchResult;
using LroUi::Verdict;
using Lro::PatchSnapshot;
using Outcome = SearchResult::Outcome;

Lro::SoundMeasures measures (bool valid, float loudness, float brightness, float decay)
{
    Lro::SoundMeasures m;
    m.valid = valid;
    m.loudnessDb = loudness;
    m.brightnessHz = brightness;
    m.decayDb = decay;
    return m;
}

juce::StringArray words (const char* const* list, size_t count) { return juce::StringArray (list, (int) count); }
juce::StringArray adjectives() { return words (LroUi::nameAdjectives.data(), LroUi::nameAdjectives.size()); }
// Lists count from 0 and have none for "Any", so character c takes its nouns from list c - 1.
juce::StringArray nouns (size_t list) { return words (LroUi::nameNouns[list].data(), LroUi::nameNouns[list].size()); }

// Passes for every character: 500 Hz is below the lowest brightness limit, 900. At -25 dB it also
// sits on the loudness target, so levelling leaves the level alone.
const Lro::SoundMeasures goodSound = measures (true, -25.0f, 500.0f, 60.0f);
// Fails on loudness alone. It is still valid, so a search may fall back on it.
const Lro::SoundMeasures quietSound = measures (true, -60.0f, 500.0f, 60.0f);
// Loud, dark and decaying enough to pass; only the valid flag rejects it.
const Lro::SoundMeasures brokenSound = measures (false, -20.0f, 500.0f, 60.0f);

PatchSnapshot factorySound (int index, const char* character = "Any")
{
    const auto& program = Lro::factoryPrograms()[(size_t) index];
    PatchSnapshot sound;
    std::copy (std::begin (program.values), std::end (program.values), std::begin (sound.values));
    sound.values[Lro::Row::master] = 1.3f; // the listener's volume, which no result may change
    sound.shape = program.shape;
    sound.tone = program.tone;
    sound.name = program.name;
    sound.character = character;
    return sound;
}

// An audition that answers from a list (the last answer repeats) and keeps what it was given.
struct ScriptedAudition
{
    // Needs at least one entry before the audition runs, because the index is worked out as a size
    // minus 1.
    std::vector<Lro::SoundMeasures> answers;
    std::vector<PatchSnapshot> heard;
    std::vector<bool> bassNotes;

    // The returned function points back at this object, which has to stay alive and in place while
    // a search uses it.
    LroUi::Audition function()
    {
        return [this] (const PatchSnapshot& candidate, bool bass)
        {
            heard.push_back (candidate);
            bassNotes.push_back (bass);
            // The candidate is already in heard, so the count starts at 1. With four answers, call
            // 2 reads index 1 and call 7 reads min (7, 4) - 1 = 3, the last.
            return answers[std::min (heard.size(), answers.size()) - 1];
        };
    }
};

// Two runs on one Search continue the same random sequence and add to the same heard list, so
// front() is then still the first run's candidate.
struct Search
{
    ScriptedAudition audition;
    std::atomic<bool> stop { false };
    juce::Random random { 0x1234567890ll };

    SearchResult run (const PatchSnapshot& snapshot, int category, int32_t lockMask, bool vary)
    {
        return LroUi::searchForSound (snapshot, category, lockMask, vary, random, stop, audition.function());
    }
};

TEST (RandomSearch, TheFirstFailingRuleGivesTheReason)
{
    struct Case
    {
        Lro::SoundMeasures measured;
        int character;
        Verdict verdict;
    };
    // The rows walk through the rules in order: valid, loudness, brightness, decay. Characters 2,
    // 5 and 0 have limits of 1500, 900 and 4500 Hz, and the values sit on a limit or just past it
    // to show that the limit itself still passes.
    const Case cases[] = {
        { measures (true, -25, 1000, 60), 2, Verdict::accepted },
        { measures (false, -80, 9000, 5), 2, Verdict::unstable },           // every rule fails: the first wins
        { measures (true, -41, 9000, 5), 2, Verdict::tooQuiet },
        { measures (true, -40, 1501, 5), 2, Verdict::tooHarsh },           // -40 is loud enough
        { measures (true, -40, 1500, 29.9f), 2, Verdict::hangsAfterRelease }, // 1500 is not too bright
        { measures (true, -40, 1500, 30), 2, Verdict::accepted },
        { measures (true, -25, 900, 60), 5, Verdict::accepted },
        { measures (true, -25, 901, 60), 5, Verdict::tooHarsh },
        { measures (true, -25, 4500, 60), 0, Verdict::accepted },
        { measures (true, -25, 4501, 60), 0, Verdict::tooHarsh },
    };

    for (const auto& test : cases)
        EXPECT_EQ (LroUi::judgeCandidate (test.measured, test.character), test.verdict)
            << LroUi::verdictReason (test.verdict) << " " << test.measured.loudnessDb << " dB "
            << test.measured.brightnessHz << " Hz " << test.measured.decayDb << " dB, character " << test.character;

    EXPECT_EQ (LroUi::verdictReason (Verdict::unstable), "unstable");
    EXPECT_EQ (LroUi::verdictReason (Verdict::tooQuiet), "too quiet");
    EXPECT_EQ (LroUi::verdictReason (Verdict::tooHarsh), "too harsh");
    EXPECT_EQ (LroUi::verdictReason (Verdict::hangsAfterRelease), "hangs after release");
}

TEST (RandomSearch, BrightnessLimitsByCharacter)
{
    // Indexed by character number, with 0 for "Any" and 5 for the bass, which has the lowest
    // limit.
    const float limits[] { 4500, 2600, 1500, 1400, 4500, 900, 1800, 4000 };
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ (LroUi::brightnessLimit (c), limits[c]) << Lro::characterNames()[c];
}

TEST (RandomSearch, LevelIsNormalisedToTheLoudnessTargetWithinItsLimits)
{
    // The gain is the distance to the -25 dB target: from -38 dB that is 13 dB, a factor of about
    // 4.47, and 0.7 * 4.47 = 3.13.
    EXPECT_NEAR (LroUi::normalisedLevel (0.7f, -38.0f), 0.7f * std::pow (10.0f, 13.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (LroUi::normalisedLevel (0.7f, -38.0f), 3.13f, 0.005f);
    // 10 dB short gives 2.0 * 3.16 = 6.3, which is cut to the upper limit of 4.
    EXPECT_EQ (LroUi::normalisedLevel (2.0f, -35.0f), 4.0f);   // 6.3 is too loud a level
    // 35 dB too loud gives 0.7 * 0.0178 = 0.012, which is raised to the lower limit of 0.03.
    EXPECT_EQ (LroUi::normalisedLevel (0.7f, 10.0f), 0.03f);   // 0.012 is too soft
    EXPECT_FLOAT_EQ (LroUi::normalisedLevel (0.7f, -25.0f), 0.7f);
}

TEST (RandomSearch, LitLocksAreTheGroupsThatChange)
{
    // The five group bits 1, 2, 4, 8 and 16 add up to 31. Mask 0 is read as all of them, and the
    // other masks tried here come back unchanged.
    EXPECT_EQ (LroUi::effectiveLockMask (0), 31);
    EXPECT_EQ (LroUi::effectiveLockMask (31), 31);
    EXPECT_EQ (LroUi::effectiveLockMask (4), 4);
    EXPECT_EQ (LroUi::effectiveLockMask (1 | 16), 17);

    // Only the Motion group lit: only motion rows are drawn (level is always set for Randomise).
    Search search;
    search.audition.answers = { goodSound };
    const auto before = factorySound (1);
    const auto found = search.run (before, 3, Lro::Group::motion, false);
    ASSERT_EQ (found.outcome, Outcome::accepted);

    const auto& heard = search.audition.heard.front();
    for (int row = 0; row < Lro::numParams; ++row)
    {
        // Neither can be compared with the snapshot: candidates are auditioned with level 0.7 and
        // master 1.0, whatever the snapshot holds.
        if (row == Lro::Row::level || row == Lro::Row::master)
            continue;
        if (Lro::groupBitOfRow (row) != Lro::Group::motion)
        {
            EXPECT_EQ (heard.values[row], before.values[row]) << Lro::paramSpecs[row].id;
        }
    }
    // Shape and tone have no row in the loop above, so they are checked separately. memcmp asks
    // for identical bytes, not merely close values.
    EXPECT_EQ (std::memcmp (&heard.shape, &before.shape, sizeof (heard.shape)), 0);
    EXPECT_EQ (heard.tone, before.tone);
}

TEST (RandomSearch, NoLitLockChangesEveryGroupAsAllLitDoes)
{
    for (const int32_t mask : { 0, 31 })
    {
        // A new Search for each mask starts from the same seed, so both masks see the same random
        // sequence.
        Search search;
        search.audition.answers = { goodSound };
        const auto before = factorySound (0);
        search.run (before, 7, mask, false);
        const auto& heard = search.audition.heard.front();

        int changedGroups = 0;
        for (const int32_t group : { 1, 2, 4, 8, 16 })
        {
            bool changed = false;
            // One changed row is enough to count a group. Level is left out because Randomise sets
            // it even when its group is not lit, which would make that group look drawn.
            for (int row = 0; row < Lro::Row::master; ++row)
                changed |= Lro::groupBitOfRow (row) == group && row != Lro::Row::level
                           && heard.values[row] != before.values[row];
            changedGroups += changed ? 1 : 0;
        }
        EXPECT_EQ (changedGroups, 5) << mask;
    }
}

TEST (RandomSearch, AnAcceptedRandomiseIsLevelledNamedAndKeepsTheVolume)
{
    Search search;
    // 13 dB below the target, so the result has to come out louder than the candidate that was
    // heard.
    search.audition.answers = { measures (true, -38.0f, 500.0f, 60.0f) };
    const auto before = factorySound (0);
    const auto found = search.run (before, 2, 31, false);

    ASSERT_EQ (found.outcome, Outcome::accepted);
    EXPECT_EQ (found.candidates, 1);
    const auto& heard = search.audition.heard.front();
    EXPECT_EQ (heard.values[Lro::Row::master], 1.0f);   // auditioned at full volume
    EXPECT_EQ (heard.values[Lro::Row::level], 0.7f);
    EXPECT_NEAR (found.sound.values[Lro::Row::level], 3.13f, 0.005f);
    EXPECT_EQ (found.sound.values[Lro::Row::master], 1.3f);
    EXPECT_EQ (found.sound.character, "Bowed");
    // Stops before level, the row that levelling changes; the rows ahead of it have to come out
    // exactly as auditioned.
    for (int row = 0; row < Lro::Row::level; ++row)
        EXPECT_EQ (found.sound.values[row], heard.values[row]) << Lro::paramSpecs[row].id;

    // Cuts at the first space only, so a noun of two words such as "Low Wire" stays whole. List 1
    // belongs to character 2, "Bowed".
    EXPECT_TRUE (nouns (1).contains (found.sound.name.fromFirstOccurrenceOf (" ", false, false))) << found.sound.name;
}

TEST (RandomSearch, AnyBecomesOneOfTheSevenCharacters)
{
    std::set<juce::String> seen;
    for (int job = 0; job < 200; ++job)
    {
        Search search;
        // Seeds run 17, 7936, 15855 and so on. They are fixed, so the set of characters seen is
        // the same on every run.
        search.random.setSeed (job * 7919 + 17);
        search.audition.answers = { goodSound };
        const auto found = search.run (factorySound (0), 0, 31, false);
        ASSERT_NE (found.sound.character, "Any");
        EXPECT_TRUE (Lro::characterNames().contains (found.sound.character));
        // Category 0 went in, so the bass flag has to follow the character that was drawn, not the
        // one asked for.
        EXPECT_EQ (search.audition.bassNotes.front(), found.sound.character == "Bass");
        seen.insert (found.sound.character);
    }
    // Holds all seven names; the check inside the loop has already ruled out "Any".
    EXPECT_EQ (seen.size(), 7u);
}

TEST (RandomSearch, VaryKeepsTheCharacterAndAuditionsItsWay)
{
    {
        Search search;
        search.audition.answers = { measures (true, -25, 950, 60), goodSound };
        // Vary takes the character from the snapshot and not from the category: under category 0
        // the limit would be 4500 Hz, and 950 Hz would pass at the first try.
        const auto found = search.run (factorySound (4, "Bass"), 0, 31, true);
        EXPECT_EQ (found.candidates, 2);                 // 950 Hz is too bright for a bass
        EXPECT_TRUE (search.audition.bassNotes.front());
        EXPECT_EQ (found.sound.character, "Bass");
    }
    {
        Search search;
        search.audition.answers = { measures (true, -25, 4400, 60) };
        // An unknown character name counts as "Any". Had category 3 been used, its limit of 1400
        // Hz would have rejected 4400 Hz.
        const auto found = search.run (factorySound (4, "Growler"), 3, 31, true);
        EXPECT_EQ (found.outcome, Outcome::accepted);   // "Any" allows 4500 Hz
        EXPECT_FALSE (search.audition.bassNotes.front());
        EXPECT_EQ (found.sound.character, "Any");
    }
}

TEST (RandomSearch, EveryCandidateStartsFromTheSnapshot)
{
    Search search;
    search.audition.answers = { quietSound };
    const auto before = factorySound (5, "Pad");
    const auto found = search.run (before, 0, 31, true);
    // Quiet answers reject every candidate, so the search runs to its limit of ten and gives ten
    // candidates to measure.
    ASSERT_EQ (search.audition.heard.size(), 10u);

    // Vary steps at most 0.18 of a range from the snapshot, never from an earlier candidate.
    for (const auto& heard : search.audition.heard)
    {
        for (int row = 0; row < Lro::Row::level; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            // Logarithmic rows are measured in logarithms: over a range of 20 to 20000, say, a
            // doubling is log 2 / log 1000, or about 0.10 of the range. The others use the plain
            // difference divided by the range.
            const float step = spec.logSkew ? std::log (heard.values[row] / before.values[row]) / std::log (spec.max / spec.min)
                                            : (heard.values[row] - before.values[row]) / (spec.max - spec.min);
            // The extra 0.0001 leaves room for float rounding. Steps that built on earlier
            // candidates could add up to more than 0.18.
            EXPECT_LE (std::abs (step), 0.1801f) << spec.id;
        }
    }
    EXPECT_EQ (found.sound.name, before.name);
}

TEST (RandomSearch, NamesComeFromTheCharactersWords)
{
    juce::Random random (99);
    for (int c = 0; c <= 7; ++c)
        for (int i = 0; i < 50; ++i)
        {
            const auto name = LroUi::makeSoundName (c, random);
            const auto adjective = name.upToFirstOccurrenceOf (" ", false, false);
            const auto noun = name.fromFirstOccurrenceOf (" ", false, false);
            EXPECT_TRUE (adjectives().contains (adjective)) << name;

            bool inList = false;
            // Character 0 may draw from any list, so every list counts for it; the others have to
            // match list c - 1.
            for (size_t list = 0; list < LroUi::nameNouns.size(); ++list)
                inList |= (c == 0 || (int) list == c - 1) && nouns (list).contains (noun);
            EXPECT_TRUE (inList) << name << " for character " << c;
        }

    // Spot checks of size and position: a word added, removed or moved ahead of one of these
    // entries shifts it and fails here.
    EXPECT_EQ (adjectives().size(), 24);
    EXPECT_EQ (adjectives()[0], "Copper");
    EXPECT_EQ (adjectives()[23], "Night");
    EXPECT_EQ (nouns (4)[1], "Low Wire");
    EXPECT_EQ (nouns (6)[4], "Spiral");
}

TEST (RandomSearch, VaryKeepsANameAndNamesAnUnnamedSound)
{
    Search search;
    search.audition.answers = { goodSound };
    auto named = factorySound (2, "Pad");
    EXPECT_EQ (search.run (named, 0, 31, true).sound.name, named.name);

    auto unnamed = named;
    unnamed.name = {};
    const auto renamed = search.run (unnamed, 0, 31, true).sound.name;
    // A made-up name joins adjective and noun with a space, so a space shows that the empty name
    // was replaced.
    EXPECT_TRUE (renamed.containsChar (' ')) << renamed;

    // Randomise always gives a new name.
    EXPECT_NE (search.run (named, 3, 31, false).sound.name, named.name);
}

TEST (RandomSearch, TenRejectionsKeepTheLastStableCandidateUnlevelled)
{
    Search search;
    // Candidate 1 is too quiet, 2 too harsh (9000 Hz against 1400 for character 4), 3 too quiet,
    // and 4 to 10 repeat the last answer, unstable.
    search.audition.answers = { quietSound, measures (true, -20, 9000, 60), quietSound, brokenSound };
    const auto before = factorySound (0);
    const auto found = search.run (before, 4, 31, false);

    ASSERT_EQ (search.audition.heard.size(), 10u);
    EXPECT_EQ (found.outcome, Outcome::lastStable);
    // Candidates 4 to 10 were unstable: the third is the one that stays.
    const auto& third = search.audition.heard[2];
    // Unlike the accepted case, this range includes level, because a fallback sound is not
    // levelled.
    for (int row = 0; row < Lro::Row::master; ++row)
        EXPECT_EQ (found.sound.values[row], third.values[row]) << Lro::paramSpecs[row].id;
    // Levelling from -60 dB would have raised it to the upper limit of 4.
    EXPECT_EQ (found.sound.values[Lro::Row::level], 0.7f);
    // The listener's volume comes back even for a fallback, although the candidate was heard at
    // 1.0.
    EXPECT_EQ (found.sound.values[Lro::Row::master], 1.3f);
    EXPECT_EQ (found.sound.character, "Bell");
    EXPECT_EQ (std::memcmp (&found.sound.shape, &third.shape, sizeof (third.shape)), 0);
}

TEST (RandomSearch, TenStableRejectionsKeepTheTenth)
{
    Search search;
    search.audition.answers = { quietSound };
    const auto found = search.run (factorySound (0), 1, 31, false);
    ASSERT_EQ (search.audition.heard.size(), 10u);
    EXPECT_EQ (found.outcome, Outcome::lastStable);
    // back() is the tenth candidate: a later stable one replaces an earlier one, even though both
    // were rejected.
    EXPECT_EQ (found.sound.values[Lro::Row::tilt], search.audition.heard.back().values[Lro::Row::tilt]);
}

TEST (RandomSearch, AnUnstableCandidateNeverComesOut)
{
    Search search;
    search.audition.answers = { brokenSound };
    const auto before = factorySound (3);
    const auto found = search.run (before, 5, 31, false);

    EXPECT_EQ (search.audition.heard.size(), 10u);
    EXPECT_EQ (found.outcome, Outcome::noStableSound);
    // With nothing stable to fall back on, the snapshot's own values are returned, the volume of
    // 1.3 included.
    EXPECT_EQ (std::memcmp (found.sound.values, before.values, sizeof (before.values)), 0);
}

TEST (RandomSearch, AStopRequestEndsTheSearchWithoutAResult)
{
    {
        Search search;
        search.audition.answers = { quietSound };
        // Set before the run, so the flag has to be looked at before the first audition and not
        // only between candidates.
        search.stop = true;
        EXPECT_EQ (search.run (factorySound (0), 1, 31, false).outcome, Outcome::stopped);
        EXPECT_TRUE (search.audition.heard.empty());
    }
    {
        // Asked during the third audition: nothing more is auditioned and nothing comes out.
        Search search;
        search.audition.answers = { quietSound };
        const auto inner = search.audition.function();
        const LroUi::Audition stopsOnThird = [&] (const PatchSnapshot& candidate, bool bass)
        {
            // The count is still 2 when the third call begins, because inner adds the candidate
            // only afterwards.
            if (search.audition.heard.size() == 2)
                search.stop = true;
            return inner (candidate, bass);
        };
        // Calls the search directly, since Search::run would pass the plain scripted audition and
        // not this wrapper.
        const auto found = LroUi::searchForSound (factorySound (0), 1, 31, false, search.random, search.stop, stopsOnThird);
        EXPECT_EQ (found.outcome, Outcome::stopped);
        EXPECT_EQ (search.audition.heard.size(), 3u);
    }
}

// The real audition, briefly: a job of a named character finds a sound that passes its own rules.
TEST (RandomSearch, ARealJobFindsAStableSoundForEveryCharacter)
{
    // Goes to both the search and the offline audition. It stays false here, so a stopped outcome
    // would be an error.
    std::atomic<bool> stop { false };
    // Starts at 1 because 0, "Any", would be swapped for a drawn character and the name check
    // below could not hold.
    for (int c = 1; c <= 7; ++c)
    {
        juce::Random random (c * 1000003ll);
        const auto found = LroUi::searchForSound (factorySound (0), c, 31, false, random, stop, LroUi::offlineAudition (stop));
        // Both accepted and lastStable satisfy these two checks, so ten rejections still pass if
        // one candidate was stable.
        EXPECT_NE (found.outcome, Outcome::noStableSound) << c;
        EXPECT_NE (found.outcome, Outcome::stopped) << c;
        EXPECT_EQ (found.sound.character, Lro::characterNames()[c]);
        EXPECT_EQ (found.sound.values[Lro::Row::master], 1.3f);
        // Measures the sound as it was returned, with its final level and the volume of 1.3, and
        // not as the search heard it at 1.0.
        const auto measured = Lro::judgeSound (found.sound.values, found.sound.shape, c == Lro::Character::bass);
        EXPECT_TRUE (measured.valid) << c;
    }
}
} // namespace
