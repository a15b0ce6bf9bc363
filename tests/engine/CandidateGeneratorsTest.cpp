/*
 * Checks that random sound generators stay inside the tables of CandidateSheet, that variation
 * moves rows by a bounded step, and that the post rules turn arbitrary values into playable ones.
 * Most tests copy a factory-based start sound, run a generator on the copy and compare the two,
 * row by row. The helpers parse a sheet cell into a draw, accept a value if some branch of that
 * draw could give it, and collect the rows they checked so that a test can prove its coverage.
 * Seeds are fixed, so the statistical tests give the same result on each run.
 */
#include "CandidateSheet.h"
#include "engine/sound/CandidateGenerators.h"
#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/Tones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace
{
using namespace Lro::Row;
using Lro::Draw;
using Lro::Law;
using Lro::PatchSnapshot;

// Multiplied by the number of characters, this is the sample size behind the morph rate test, so
// lowering it makes that test's tolerance too tight.
constexpr int seedsPerCharacter = 300;

// juce::Random's first numbers follow a small seed closely: spread the seeds over its 48 bits.
juce::Random seeded (int n)
{
    // The product wraps modulo 2^64, which is well defined for unsigned numbers, and the shift
    // keeps its upper 48 bits. Adding 1 keeps seed 0 from collapsing to zero.
    return juce::Random ((juce::int64) (0x9e3779b97f4a7c15ull * (juce::uint64) (n + 1) >> 16));
}

// Returns -1 for an unknown id. The callers index the value arrays with the result directly, so an
// id in the sheet has to match one in paramSpecs exactly.
int rowOf (const char* id)
{
    for (int row = 0; row < Lro::numParams; ++row)
        if (std::strcmp (Lro::paramSpecs[row].id, id) == 0)
            return row;
    return -1;
}

// A factory sound with a name and a character, as the job's snapshot would hold it.
PatchSnapshot startSound (int seed)
{
    const auto& programs = Lro::factoryPrograms();
    const auto& program = programs[(size_t) seed % programs.size()];
    PatchSnapshot sound;
    std::copy (std::begin (program.values), std::end (program.values), std::begin (sound.values));
    sound.shape = program.shape;
    sound.shape.curveOT[3] = 0.25f; // curves that are not flat, to see that they stay
    sound.shape.curveF[5] = -0.5f;
    sound.tone = program.tone;
    sound.name = program.name;
    sound.character = "Any";
    return sound;
}

// Decides whether one law could have produced v. Fixed, kept and picked values must match exactly,
// because they are copied and not computed; ranges get some slack.
bool lawAllows (const Law& law, float v, float kept)
{
    switch (law.kind)
    {
        case Law::Kind::keep: return v == kept;
        case Law::Kind::value: return v == law.a;
        case Law::Kind::uniform:
        case Law::Kind::logUniform:
        {
            // The slack grows with the larger bound, since float rounding does: a range of 10 to
            // 1000 allows 0.01 beyond each end, a range of 0 to 1 allows 0.00001. The min and max
            // below let a range be written with its ends in either order.
            const float slack = 1e-5f * std::max ({ 1.0f, std::abs (law.a), std::abs (law.b) });
            return v >= std::min (law.a, law.b) - slack && v <= std::max (law.a, law.b) + slack;
        }
        case Law::Kind::pick:
            // The search ends at numChoices, so array entries beyond the used ones never make a
            // value acceptable.
            return std::find (law.choices.begin(), law.choices.begin() + law.numChoices, v)
                   != law.choices.begin() + law.numChoices;
    }
    return false;
}

// True when a cell of the sheet could have produced v for a row that held `kept`.
bool cellAllows (const char* cell, float v, float kept)
{
    // The branches are joined by "or", and their percentages are ignored. A cell meaning "1 with
    // 30 %, otherwise 0" accepts both 0 and 1; how often each comes up is tested separately in
    // DrawsFollowTheirNotation.
    const Draw draw = CandidateSheet::parseDraw (cell);
    for (int i = 0; i < draw.numChances; ++i)
        if (lawAllows (draw.chances[(size_t) i].law, v, kept))
            return true;
    return lawAllows (draw.otherwise, v, kept);
}

template <size_t N>
void expectRowsInCells (const PatchSnapshot& drawn, const PatchSnapshot& before,
                        const CandidateSheet::Row (&sheet)[N], int character, std::set<int>& checked)
{
    for (const auto& sheetRow : sheet)
    {
        const int row = rowOf (sheetRow.id);
        // Characters count from 1 and the columns from 0, so character 0 must not be passed here.
        const char* cell = sheetRow.cells[(size_t) character - 1];
        EXPECT_TRUE (cellAllows (cell, drawn.values[row], before.values[row]))
            << sheetRow.id << " = " << drawn.values[row] << " outside " << cell << " for character " << character;
        checked.insert (row);
    }
}

// Overload for tables with a single cell per row that holds for all characters; the array type of
// the sheet selects it.
template <size_t N>
void expectRowsInCells (const PatchSnapshot& drawn, const PatchSnapshot& before,
                        const CandidateSheet::Entry (&sheet)[N], std::set<int>& checked)
{
    for (const auto& entry : sheet)
    {
        const int row = rowOf (entry.id);
        EXPECT_TRUE (cellAllows (entry.cell, drawn.values[row], before.values[row]))
            << entry.id << " = " << drawn.values[row] << " outside " << entry.cell;
        checked.insert (row);
    }
}

// Compares curves always and bars on request, because a strike draw may rewrite the bars but must
// leave the curves. sizeof gives the full size only while these members are true arrays.
void expectSameShape (const Lro::ShapeData& a, const Lro::ShapeData& b, bool withBars)
{
    EXPECT_EQ (std::memcmp (a.curveOT, b.curveOT, sizeof (a.curveOT)), 0);
    EXPECT_EQ (std::memcmp (a.curveF, b.curveF, sizeof (a.curveF)), 0);
    if (withBars)
    {
        EXPECT_EQ (std::memcmp (a.barsA, b.barsA, sizeof (a.barsA)), 0);
        EXPECT_EQ (std::memcmp (a.barsB, b.barsB, sizeof (a.barsB)), 0);
    }
}

// Rows outside [first, last] and outside `alsoChanged`, the names and (unless allowed) the shape and
// tone stay exactly as they were.
void expectOnlyRowsChanged (const PatchSnapshot& drawn, const PatchSnapshot& before, int first, int last,
                            const std::set<int>& alsoKept, bool shapeMayChange)
{
    // A row must be unchanged if it lies outside the range, or if it lies inside but is listed in
    // alsoKept. The strike test passes partials to dethump with pluck in the list, so pluck is
    // held fixed although its neighbours may move.
    for (int row = 0; row < Lro::numParams; ++row)
        if (row < first || row > last || alsoKept.count (row) > 0)
        {
            EXPECT_EQ (drawn.values[row], before.values[row]) << Lro::paramSpecs[row].id;
        }

    // Permission to change the shape frees just the bars; the curves are compared either way.
    expectSameShape (drawn.shape, before.shape, ! shapeMayChange);
    if (! shapeMayChange)
    {
        EXPECT_EQ (drawn.tone, before.tone);
    }
    EXPECT_EQ (drawn.name, before.name);
    EXPECT_EQ (drawn.character, before.character);
}

// Runs a generator for every character and many seeds.
void forEveryCharacterAndSeed (const std::function<void (int character, const PatchSnapshot& before,
                                                        juce::Random& random)>& check)
{
    for (int character = Lro::Character::pluck; character <= Lro::Character::wild; ++character)
        for (int seed = 0; seed < seedsPerCharacter; ++seed)
        {
            // The trace lasts for one iteration and adds the character and seed to a failure
            // message, which is all that is needed to repeat the draw.
            SCOPED_TRACE (testing::Message() << "character " << character << " seed " << seed);
            // Characters are smaller than 31, so each pair of seed and character gets its own
            // number and no two runs share a random sequence.
            auto random = seeded (seed * 31 + character);
            check (character, startSound (seed), random);
        }
}

// What a tone writes over `before`: the reference for the rows the strike draw may keep.
PatchSnapshot withTone (const PatchSnapshot& before, int tone)
{
    PatchSnapshot reference = before;
    Lro::applyTone (reference.values, reference.shape, tone);
    return reference;
}

TEST (CandidateGenerators, StrikeDrawsStayInsideTheirCells)
{
    forEveryCharacterAndSeed ([] (int c, const PatchSnapshot& before, juce::Random& random)
    {
        PatchSnapshot drawn = before;
        Lro::drawStrike (drawn, c, random);
        const bool custom = drawn.tone < 0;
        // A tone list can hold null entries, which is why both searches test the pointer before
        // they compare text.
        const auto& tones = CandidateSheet::toneLists[(size_t) c - 1];

        if (custom)
            EXPECT_NE (std::find_if (tones.begin(), tones.end(),
                                     [] (const char* n) { return n != nullptr && std::strcmp (n, "custom") == 0; }),
                       tones.end());
        else
            EXPECT_NE (std::find_if (tones.begin(), tones.end(),
                                     [&drawn] (const char* n)
                                     { return n != nullptr && Lro::toneNames()[drawn.tone] == n; }),
                       tones.end())
                << "tone " << drawn.tone;

        // The rows a tone (or a drawn spectrum) writes; stretch and the formant may then be redrawn.
        const PatchSnapshot toned = custom ? before : withTone (before, drawn.tone);
        if (! custom)
        {
            EXPECT_EQ (drawn.values[partials], toned.values[partials]);
            EXPECT_EQ (drawn.values[sieve], toned.values[sieve]);
            // Compared with the start sound and not with the toned one: choosing a tone must leave
            // the seed row alone.
            EXPECT_EQ (drawn.values[seed], before.values[seed]);
            EXPECT_EQ (std::memcmp (drawn.shape.barsA, toned.shape.barsA, sizeof (toned.shape.barsA)), 0);
        }
        EXPECT_EQ (drawn.values[oddEven], 0.0f);

        // Entered by hand, as no sheet table used here covers these rows. For a custom spectrum,
        // partials, sieve and seed are checked in the test of drawn spectra.
        std::set<int> checked { partials, oddEven, sieve, seed };
        PatchSnapshot keptStretch = before;
        // A "keep" cell for stretch refers to the value after the tone step, not to the start
        // sound: 0 for a custom spectrum, otherwise whatever the tone wrote.
        keptStretch.values[stretch] = custom ? 0.0f : toned.values[stretch];
        expectRowsInCells (drawn, keptStretch, CandidateSheet::strikeByCharacter, c, checked);
        expectRowsInCells (drawn, before, CandidateSheet::strikeForAll, checked);

        const float fGainKept = custom ? 0.0f : toned.values[fGain];
        // Whether a formant was drawn is read off the gain: if it differs from its base, the
        // formant rows must fit their cells; if not, they must equal the values left by the tone
        // step.
        const bool formant = drawn.values[fGain] != fGainKept;
        for (const auto& entry : CandidateSheet::strikeFormant)
        {
            const int row = rowOf (entry.id);
            const float kept = row == fGain ? fGainKept : toned.values[row];
            if (formant)
                EXPECT_TRUE (cellAllows (entry.cell, drawn.values[row], kept)) << entry.id << " " << drawn.values[row];
            else
                EXPECT_EQ (drawn.values[row], kept) << entry.id;
            checked.insert (row);
        }

        for (const auto& entry : CandidateSheet::strikeMorph)
        {
            const int row = rowOf (entry.id);
            // Zero is accepted next to the cell because a sound without a morph has these rows
            // cleared.
            EXPECT_TRUE (drawn.values[row] == 0.0f || cellAllows (entry.cell, drawn.values[row], 0.0f)) << entry.id;
            checked.insert (row);
        }

        const float d = drawn.values[detune];
        const auto& intervals = CandidateSheet::detuneIntervals;
        // Three outcomes are legal: no detune, one of the listed intervals, or a whole number from
        // -40 to 40. A value such as 12.5 passes only if it is listed.
        EXPECT_TRUE (d == 0.0f || std::find (intervals.begin(), intervals.end(), d) != intervals.end()
                     || (d == std::round (d) && std::abs (d) <= 40.0f))
            << "detune " << d;
        checked.insert (detune);

        // Every strike row but the pluck point is accounted for.
        for (int row = 0; row <= dethump; ++row)
            if (row != pluck)
            {
                // Fails when a strike row is added that neither the tables nor the lists above
                // mention, so a new row cannot slip by unchecked.
                EXPECT_EQ (checked.count (row), 1u) << Lro::paramSpecs[row].id;
            }

        expectOnlyRowsChanged (drawn, before, partials, dethump, { pluck }, true);
    });
}

TEST (CandidateGenerators, StringDrawsStayInsideTheirCells)
{
    forEveryCharacterAndSeed ([] (int c, const PatchSnapshot& before, juce::Random& random)
    {
        PatchSnapshot drawn = before;
        Lro::drawString (drawn, c, random);
        std::set<int> checked;
        expectRowsInCells (drawn, before, CandidateSheet::stringByCharacter, c, checked);
        expectRowsInCells (drawn, before, CandidateSheet::stringForAll, checked);

        // The bite range depends on the edge value drawn in the same call, so the choice must use
        // the drawn sound and not the start sound. An edge exactly at the limit takes the lower
        // table.
        const char* bite = drawn.values[edge] > CandidateSheet::biteEdge ? CandidateSheet::biteAboveEdge
                                                                        : CandidateSheet::biteBelowEdge;
        // The full name is needed because the local string called bite hides the row constant.
        EXPECT_TRUE (cellAllows (bite, drawn.values[Lro::Row::bite], 0.0f)) << drawn.values[Lro::Row::bite];

        const float g = drawn.values[glide];
        // Without a glide the hold is cleared but the time keeps its old value; with one, both
        // must come from their cells.
        if (g == 0.0f)
        {
            EXPECT_EQ (drawn.values[glideHold], 0.0f);
            EXPECT_EQ (drawn.values[glideTime], before.values[glideTime]);
        }
        else
        {
            EXPECT_EQ (g, std::round (g));
            // For bass the negated glide has to fit the cell, so its sign matters. For other
            // characters the size alone is compared, and either direction passes.
            if (c == Lro::Character::bass)
                EXPECT_TRUE (cellAllows (CandidateSheet::bassGlide, -g, 0.0f)) << g;
            else
                EXPECT_TRUE (cellAllows (CandidateSheet::otherGlide, std::abs (g), 0.0f)) << g;
            EXPECT_TRUE (cellAllows (CandidateSheet::glideTime, drawn.values[glideTime], 0.0f));
            EXPECT_TRUE (cellAllows (CandidateSheet::glideHold, drawn.values[glideHold], 0.0f));
        }

        expectOnlyRowsChanged (drawn, before, edge, glideTime, {}, false);
        // groupBitOfRow counts this row as part of the string group, yet the string generator must
        // not draw it.
        EXPECT_EQ (drawn.values[bendRange], before.values[bendRange]);
    });
}

TEST (CandidateGenerators, MotionShapeAndEffectsDrawsStayInsideTheirCells)
{
    forEveryCharacterAndSeed ([] (int c, const PatchSnapshot& before, juce::Random& random)
    {
        std::set<int> checked;

        // Each of the three generators gets a fresh copy of the start sound, so a row changed by
        // the wrong one is caught and not blamed on another. The set of checked rows is shared,
        // because coverage is judged for the three together.
        PatchSnapshot motion = before;
        Lro::drawMotion (motion, c, random);
        expectRowsInCells (motion, before, CandidateSheet::motionByCharacter, c, checked);
        expectOnlyRowsChanged (motion, before, lines, driftRate, {}, false);

        PatchSnapshot shape = before;
        Lro::drawShape (shape, c, random);
        expectRowsInCells (shape, before, CandidateSheet::shapeByCharacter, c, checked);
        expectRowsInCells (shape, before, CandidateSheet::shapeForAll, checked);
        expectOnlyRowsChanged (shape, before, mA, volVel, {}, false);

        PatchSnapshot effects = before;
        Lro::drawEffects (effects, c, random);
        expectRowsInCells (effects, before, CandidateSheet::effectsByCharacter, c, checked);
        expectRowsInCells (effects, before, CandidateSheet::effectsForAll, checked);
        expectOnlyRowsChanged (effects, before, chorusMix, mix, {}, false);

        // Every row of the three groups is drawn.
        for (int row : { lines, spread, lineWidth, couple, swirl, drift, driftRate })
            EXPECT_EQ (checked.count (row), 1u) << row;
        for (int row = mA; row <= volVel; ++row)
            EXPECT_EQ (checked.count (row), 1u) << row;
        for (int row = chorusMix; row <= mix; ++row)
            EXPECT_EQ (checked.count (row), 1u) << row;
    });
}

TEST (CandidateGenerators, AllGroupsKeepPluckBendVolumeAndCurvesAndFlattenCurveDepths)
{
    forEveryCharacterAndSeed ([] (int c, const PatchSnapshot& before, juce::Random& random)
    {
        PatchSnapshot drawn = before;
        // All five run on the same sound one after another, which shows that a later generator
        // does not undo what an earlier one must preserve.
        Lro::drawStrike (drawn, c, random);
        Lro::drawString (drawn, c, random);
        Lro::drawMotion (drawn, c, random);
        Lro::drawShape (drawn, c, random);
        Lro::drawEffects (drawn, c, random);

        for (int row : { pluck, bendRange, level, master })
            EXPECT_EQ (drawn.values[row], before.values[row]) << Lro::paramSpecs[row].id;
        EXPECT_EQ (drawn.values[curveDepth], 0.0f);
        EXPECT_EQ (drawn.values[filterCurveDepth], 0.0f);
        // The bars are left out since the strike draw may have replaced them; the bent curves set
        // by startSound must still be there.
        expectSameShape (drawn.shape, before.shape, false);
    });
}

TEST (CandidateGenerators, DrawnSpectraStartStrongAndHoldEightToThirtyOnePartials)
{
    // The starting values lie outside the expected span of 8 to 31, so the first spectrum found
    // replaces both.
    int drawnSpectra = 0, fewest = 99, most = 0, allSets = 0;

    for (int c : { Lro::Character::pluck, Lro::Character::pad, Lro::Character::wild })
        for (int trial = 0; trial < 3000; ++trial)
        {
            auto random = seeded (trial);
            const PatchSnapshot before = startSound (trial);
            PatchSnapshot drawn = before;
            Lro::drawStrike (drawn, c, random);
            // Sounds that received a named tone are skipped; a tone of -1 marks a drawn spectrum.
            if (drawn.tone != -1)
                continue;

            ++drawnSpectra;
            const int count = (int) drawn.values[partials];
            fewest = std::min (fewest, count);
            most = std::max (most, count);
            allSets += drawn.values[sieve] == 0.0f ? 1 : 0;

            EXPECT_GE (drawn.shape.barsA[0], 0.5f);
            for (int n = 1; n <= Lro::numBars; ++n)
            {
                const float bar = drawn.shape.barsA[n - 1];
                EXPECT_GE (bar, 0.0f);
                EXPECT_LE (bar, 1.0f);
                // Bars are stored in hundredths: 0.37 passes, 0.375 does not.
                EXPECT_FLOAT_EQ (bar, std::round (bar * 100.0f) / 100.0f) << "bar " << n;
                if (n > count)
                {
                    EXPECT_EQ (bar, 0.0f) << "bar " << n << " of " << count;
                }
            }

            // Without a morph the second spectrum must be a copy of the first. With one it holds a
            // tone recipe instead, which the next test checks.
            const bool morphed = drawn.values[morph] > 0.0f;
            if (! morphed)
            {
                EXPECT_EQ (std::memcmp (drawn.shape.barsA, drawn.shape.barsB, sizeof (drawn.shape.barsA)), 0);
            }

            EXPECT_TRUE (drawn.values[sieve] >= 0 && drawn.values[sieve] <= 5);
            EXPECT_EQ (drawn.values[seed], std::round (drawn.values[seed]));
            EXPECT_TRUE (drawn.values[seed] >= 1 && drawn.values[seed] <= 99);
            if (drawn.values[fGain] != 0.0f)
            {
                EXPECT_TRUE (drawn.values[fGain] >= 6.0f && drawn.values[fGain] <= 18.0f); // only a drawn formant
            }
        }

    // An assertion that ends the test, because the extremes and the ratio below mean little on a
    // small sample and the ratio would divide by zero on an empty one.
    ASSERT_GT (drawnSpectra, 1000);
    EXPECT_EQ (fewest, 8);
    EXPECT_EQ (most, 31);
    // "All" is three times as likely as each other partial set: 3 in 8.
    EXPECT_NEAR ((double) allSets / drawnSpectra, 0.375, 0.04);
}

TEST (CandidateGenerators, MorphGivesSpectrumBAToneRecipeAndKeepsAAndTheTone)
{
    // One reference per tone, in tone order, because the check of spectrum A below uses the drawn
    // tone as the index. The loop therefore has to cover every tone that a strike draw can choose.
    std::vector<PatchSnapshot> recipes;
    for (int t = 0; t < 8; ++t)
        recipes.push_back (withTone (startSound (0), t));

    int morphs = 0, sounds = 0;
    forEveryCharacterAndSeed ([&] (int c, const PatchSnapshot& before, juce::Random& random)
    {
        PatchSnapshot drawn = before;
        Lro::drawStrike (drawn, c, random);
        ++sounds;

        if (drawn.values[morph] == 0.0f)
        {
            EXPECT_EQ (drawn.values[morphTime], 0.0f);
            EXPECT_EQ (drawn.values[velMorph], 0.0f);
            EXPECT_EQ (std::memcmp (drawn.shape.barsA, drawn.shape.barsB, sizeof (drawn.shape.barsA)), 0);
            // Leaves the lambda, not the test: the next seed follows. The sound has already been
            // counted, so it still lowers the morph rate.
            return;
        }

        ++morphs;
        const bool isRecipe = std::any_of (recipes.begin(), recipes.end(), [&drawn] (const PatchSnapshot& r)
                                           { return std::memcmp (r.shape.barsB, drawn.shape.barsB, sizeof (r.shape.barsB)) == 0; });
        EXPECT_TRUE (isRecipe);

        // Spectrum A and the tone are those of the tone step.
        if (drawn.tone >= 0)
            EXPECT_EQ (std::memcmp (drawn.shape.barsA, recipes[(size_t) drawn.tone].shape.barsA, sizeof (drawn.shape.barsA)), 0);
        else
            EXPECT_GE (drawn.shape.barsA[0], 0.5f);
    });

    // With 2100 sounds, 300 for each of seven characters, the standard deviation of a 30 % rate is
    // about 0.01, so the tolerance is three of them.
    EXPECT_NEAR ((double) morphs / sounds, 0.30, 0.03);
}

TEST (CandidateGenerators, DrawsFollowTheirNotation)
{
    using namespace Lro::DrawNotation;
    auto random = seeded (7);
    constexpr int n = 20000;

    int taken = 0;
    int picks[6] {};
    std::vector<float> logs;
    for (int i = 0; i < n; ++i)
    {
        // The old value 5 is neither branch's result, so a draw that wrongly kept it would not
        // count as taken.
        taken += Lro::drawValue (chance (30, value (1), value (0)), 5.0f, random) == 1.0f ? 1 : 0;
        // The drawn value is used directly as an index, so this array needs one slot for each
        // possible sieve value, 0 to 5.
        picks[(int) Lro::drawValue (Lro::customSpectrum.sieve, 0.0f, random)]++;
        logs.push_back (Lro::drawValue (L (10, 1000), 0.0f, random));
        const float u = Lro::drawValue (U (-6, 4), 0.0f, random);
        ASSERT_TRUE (u >= -6.0f && u <= 4.0f);
    }

    EXPECT_NEAR ((double) taken / n, 0.30, 0.015);
    EXPECT_NEAR ((double) picks[0] / n, 3.0 / 8.0, 0.015);
    for (int set = 1; set < 6; ++set)
        EXPECT_NEAR ((double) picks[set] / n, 1.0 / 8.0, 0.01) << set;

    // Log-uniform: the median is the geometric mean, a quarter lies below a (b / a)^0.25.
    std::sort (logs.begin(), logs.end());
    // The geometric mean of 10 and 1000 is 100, and the quarter point is 10 * 100^0.25, about
    // 31.6. An evenly spread draw would have its median near 505.
    EXPECT_NEAR (logs[n / 2], 100.0f, 5.0f);
    EXPECT_NEAR (logs[n / 4], 10.0f * std::pow (100.0f, 0.25f), 2.0f);
    EXPECT_EQ (Lro::drawValue (keep(), 5.0f, random), 5.0f);
}

// Position of a value in its row's range, logarithmic for log rows.
float positionInRange (int row, float v)
{
    const auto& spec = Lro::paramSpecs[row];
    return spec.logSkew ? std::log (v / spec.min) / std::log (spec.max / spec.min) : (v - spec.min) / (spec.max - spec.min);
}

TEST (CandidateGenerators, VaryMovesContinuousRowsByAtMostAStepAndKeepsTheRest)
{
    int moved = 0;
    for (int seedValue = 0; seedValue < 500; ++seedValue)
    {
        auto random = seeded (seedValue);
        const PatchSnapshot before = startSound (seedValue);
        PatchSnapshot varied = before;
        Lro::varySound (varied, Lro::Group::all, random);

        for (int row = 0; row < Lro::numParams; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            // Whole-number rows and the two volume rows are exempt from variation and must be bit
            // for bit what they were, even with every group selected.
            if (spec.integer || row == level || row == master)
            {
                EXPECT_EQ (varied.values[row], before.values[row]) << spec.id;
                continue;
            }

            EXPECT_GE (varied.values[row], spec.min) << spec.id;
            EXPECT_LE (varied.values[row], spec.max) << spec.id;
            const float step = positionInRange (row, varied.values[row]) - positionInRange (row, before.values[row]);
            // A row may move by at most 18 % of its range, measured on its own scale; the extra
            // 0.0001 absorbs rounding in the logarithms.
            EXPECT_LE (std::abs (step), 0.18f + 1e-4f) << spec.id;
            moved += varied.values[row] != before.values[row] ? 1 : 0;
        }

        expectSameShape (varied.shape, before.shape, true);
        EXPECT_EQ (varied.tone, before.tone);
        EXPECT_EQ (varied.name, before.name);
    }
    // Guards against a variation that does nothing, which would pass all the checks above: 25000
    // moves over 500 sounds is an average of more than 50 rows per sound.
    EXPECT_GT (moved, 500 * 50);
}

TEST (CandidateGenerators, VaryChangesOnlyTheGroupsInItsMask)
{
    struct MaskCase
    {
        int32_t mask;
        std::vector<const char*> groups;
    };
    // Pairs each mask with the group names used in paramSpecs. The shape bit stands for two names,
    // "env" and "filter", and the last case shows that bits can be combined.
    const MaskCase cases[] = {
        { Lro::Group::strike, { "strike" } },
        { Lro::Group::string, { "string" } },
        { Lro::Group::motion, { "motion" } },
        { Lro::Group::shape, { "env", "filter" } },
        { Lro::Group::effects, { "fx" } },
        { Lro::Group::string | Lro::Group::effects, { "string", "fx" } },
    };

    for (const auto& mask : cases)
    {
        // Collected over all 50 seeds, as a row need not move in each single draw.
        std::set<int> changedRows;
        for (int s = 0; s < 50; ++s)
        {
            auto random = seeded (s);
            const PatchSnapshot before = startSound (s);
            PatchSnapshot varied = before;
            Lro::varySound (varied, mask.mask, random);

            for (int row = 0; row < Lro::numParams; ++row)
            {
                const bool inMask = std::any_of (mask.groups.begin(), mask.groups.end(), [row] (const char* g)
                                                 { return std::strcmp (Lro::paramSpecs[row].group, g) == 0; });
                if (! inMask)
                    EXPECT_EQ (varied.values[row], before.values[row]) << mask.mask << " " << Lro::paramSpecs[row].id;
                else if (varied.values[row] != before.values[row])
                    changedRows.insert (row);
            }
        }

        // Every eligible row of the groups moved at least once.
        for (int row = 0; row < Lro::numParams; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            const bool eligible = ! spec.integer && row != level && row != master
                                  && (Lro::groupBitOfRow (row) & mask.mask) != 0;
            // Works both ways: an eligible row has to have moved at least once, and an exempt one
            // never. Eligibility comes from groupBitOfRow while the check above uses the group
            // names, so the two must agree as well.
            EXPECT_EQ (changedRows.count (row) > 0, eligible) << mask.mask << " " << spec.id;
        }
    }
}

TEST (CandidateGenerators, GroupBitsFollowTheParameterGroups)
{
    for (int row = 0; row < Lro::numParams; ++row)
    {
        // Rows lie in consecutive blocks, so the last row of each block is enough to tell them
        // apart. The comparisons must stay in ascending order, because the first match wins; what
        // follows level belongs to the effects.
        int32_t expected = Lro::Group::effects;
        if (row <= dethump)
            expected = Lro::Group::strike;
        else if (row <= driftRate)
            expected = Lro::Group::motion;
        else if (row <= bendRange)
            expected = Lro::Group::string;
        else if (row <= level)
            expected = Lro::Group::shape;
        EXPECT_EQ (Lro::groupBitOfRow (row), expected) << Lro::paramSpecs[row].id;
    }
}

// One table entry for the post rules: the values to write, the values that must come out and,
// where the result is not a fixed number, the span for the sustain. Entries that leave out the
// span get the -1 pair, which switches that check off.
struct PostRuleCase
{
    const char* name;
    int character;
    std::vector<std::pair<int, float>> set;       // rows written into a default sound first
    std::vector<std::pair<int, float>> expected;  // rows as they must come out
    std::pair<float, float> sustainRange { -1.0f, -1.0f }; // vS must land here when not (-1, -1)
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const PostRuleCase postRuleCases[] = {
    { "one line has no spread or coupling", 1, { { lines, 1.4f }, { spread, 5 }, { couple, 0.3f } },
      { { lines, 1 }, { spread, 0 }, { couple, 0 } } },
    { "no line at all is one line", 3, { { lines, -3 }, { spread, 12 }, { couple, 0.5f } },
      { { lines, 1 }, { spread, 0 }, { couple, 0 } } },
    { "two lines keep their spread", 3, { { lines, 1.5f }, { spread, 5 }, { couple, 0.3f } },
      { { lines, 2 }, { spread, 5 }, { couple, 0.3f } } },
    { "lines that are not a number take the default", 3, { { lines, nan }, { spread, 5 } },
      { { lines, 2 }, { spread, 5 } } },
    { "a bowed Pad sustains", 3, { { bow, 0.3f }, { vS, 0.1f } }, { { bow, 0.3f } }, { 0.5f, 0.9f } },
    { "a bowed sound of any character sustains", 0, { { bow, 0.06f }, { vS, 0.0f } }, {}, { 0.5f, 0.9f } },
    { "a bowed Wild sound sustains", 7, { { bow, 1 }, { vS, 0.29f } }, {}, { 0.5f, 0.9f } },
    { "a bowed Pluck may die away", 1, { { bow, 0.3f }, { vS, 0.1f } }, { { vS, 0.1f } } },
    { "a bowed Bell may die away", 4, { { bow, 0.9f }, { vS, 0.0f } }, { { vS, 0.0f } } },
    { "a barely bowed sound keeps its sustain", 2, { { bow, 0.05f }, { vS, 0.1f } }, { { vS, 0.1f } } },
    { "a sustained bowed sound keeps its sustain", 2, { { bow, 0.5f }, { vS, 0.3f } }, { { vS, 0.3f } } },
    { "non-finite values take their defaults", 2,
      { { tilt, nan }, { cutoff, inf }, { vR, -inf }, { master, nan }, { seed, nan } },
      { { tilt, 0 }, { cutoff, 3500 }, { vR, 900 }, { master, 0.8f }, { seed, 7 } } },
    { "values outside their ranges are clamped", 2,
      { { cutoff, 1e9f }, { tilt, -40 }, { mix, 1.5f }, { vA, 0 }, { detune, -5000 } },
      { { cutoff, 16000 }, { tilt, -12 }, { mix, 1 }, { vA, 1 }, { detune, -1200 } } },
    { "whole rows round half away from zero", 2,
      { { partials, 6.5f }, { sieve, 2.5f }, { seed, 1.5f }, { bendRange, 2.49f }, { lines, 2.5f } },
      { { partials, 7 }, { sieve, 3 }, { seed, 2 }, { bendRange, 2 }, { lines, 3 } } },
    { "whole rows are clamped before they round", 2, { { partials, 40.7f }, { sieve, -0.7f } },
      { { partials, 32 }, { sieve, 0 } } },
};

TEST (CandidateGenerators, PostRulesMakeEveryCandidatePlayable)
{
    for (const auto& test : postRuleCases)
    {
        SCOPED_TRACE (test.name);
        PatchSnapshot sound;
        for (int row = 0; row < Lro::numParams; ++row)
            sound.values[row] = Lro::paramSpecs[row].def;
        // High enough that the sustain rule stays quiet unless a case lowers it. The case's own
        // values are written afterwards and so take precedence.
        sound.values[vS] = 0.8f;
        for (const auto& [row, v] : test.set)
            sound.values[row] = v;

        // Seeded anew for each case, so adding or reordering cases does not change the others.
        auto random = seeded (3);
        Lro::applyPostRules (sound, test.character, random);

        for (const auto& [row, v] : test.expected)
            EXPECT_EQ (sound.values[row], v) << Lro::paramSpecs[row].id;
        if (test.sustainRange.first >= 0.0f)
        {
            EXPECT_GE (sound.values[vS], test.sustainRange.first);
            EXPECT_LE (sound.values[vS], test.sustainRange.second);
        }
    }
}

TEST (CandidateGenerators, PostRulesLeaveEveryRowFiniteAndInRange)
{
    // A separate generator for the input, kept across all trials; the one given to the post rules
    // is made anew for each trial.
    auto values = seeded (11);
    for (int trial = 0; trial < 200; ++trial)
    {
        PatchSnapshot sound;
        for (auto& v : sound.values)
        {
            const float picks[] { nan, inf, -inf, 1e30f, -1e30f, 0.5f, (values.nextFloat() - 0.5f) * 40000.0f };
            // Picks one of the seven entries: three non-finite values, two huge ones, 0.5, or a
            // random number from -20000 up to 20000.
            v = picks[values.nextInt (7)];
        }

        auto random = seeded (trial);
        // Cycles through characters 0 to 7, so the case of no particular character is covered too.
        Lro::applyPostRules (sound, trial % 8, random);

        for (int row = 0; row < Lro::numParams; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            const float v = sound.values[row];
            ASSERT_TRUE (std::isfinite (v)) << spec.id;
            EXPECT_GE (v, spec.min) << spec.id;
            EXPECT_LE (v, spec.max) << spec.id;
            if (spec.integer)
            {
                EXPECT_EQ (v, std::round (v)) << spec.id;
            }
        }
        // The rules have to hold together: clamping and rounding may themselves produce a single
        // line, and then spread and couple must still be cleared.
        if (sound.values[lines] == 1.0f)
        {
            EXPECT_EQ (sound.values[spread], 0.0f);
            EXPECT_EQ (sound.values[couple], 0.0f);
        }
    }
}
} // namespace
