/*
 * Fills a PatchSnapshot's rows and spectra with random values, one parameter group per function,
 * by walking the data tables. Each public draw function hands its tables to drawRows, which turns
 * each table entry into a value through the two drawValue overloads. The functions keep no state
 * of their own: the snapshot and the random source passed in carry everything. Order therefore
 * matters twice, because some draws read rows written just before them, and because an added,
 * removed or moved draw changes the random numbers that later ones receive. applyPostRules belongs
 * last, since it settles the rules between rows and the final ranges.
 */
#include "engine/sound/CandidateGenerators.h"

#include "engine/sound/Tones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lro
{

namespace
{
    // The table column of a character: 0 for Pluck ... 6 for Wild.
    size_t columnOf (int character)
    {
        // Clamped before the subtraction, so 0 ("Any") reads the Pluck column instead of wrapping
        // to a huge index; Bell, 4, gives column 3.
        return (size_t) (juce::jlimit ((int) Character::pluck, (int) Character::wild, character) - 1);
    }

    // nextFloat stays below 1, so 0 percent never succeeds and 100 percent always does. Each call
    // uses up one random number, whatever the outcome.
    bool chanceTaken (float percent, juce::Random& random) { return random.nextFloat() < percent / 100.0f; }

    template <size_t N>
    void drawRows (PatchSnapshot& candidate, const std::array<RowDraw, N>& rows, juce::Random& random)
    {
        // The row's present value goes in as `current`, which is how a keep law leaves it
        // unchanged.
        for (const auto& rule : rows)
            candidate.values[rule.row] = drawValue (rule.draw, candidate.values[rule.row], random);
    }

    template <size_t N>
    void drawRows (PatchSnapshot& candidate, const std::array<CharacterDraw, N>& rows, int character,
                   juce::Random& random)
    {
        const auto column = columnOf (character);
        for (const auto& rule : rows)
            candidate.values[rule.row] = drawValue (rule.byCharacter[column], candidate.values[rule.row], random);
    }

    void drawTone (PatchSnapshot& candidate, int character, juce::Random& random)
    {
        // Lists shorter than six names end in null pointers, so the index is drawn below `count`
        // and strcmp never meets one.
        const auto& choices = strikeTones[columnOf (character)];
        const char* choice = choices.names[(size_t) random.nextInt (choices.count)];

        // A drawn spectrum sets its own bars and marks the tone as -1, so it must skip the name
        // lookup below.
        if (std::strcmp (choice, customSpectrumChoice) == 0)
        {
            drawCustomSpectrum (candidate, random);
            return;
        }

        candidate.tone = toneNames().indexOf (choice);
        applyTone (candidate.values, candidate.shape, candidate.tone);
    }

    // Spectrum B may become the recipe of any tone, for the sound to morph to; A and the tone stay.
    void drawMorph (PatchSnapshot& candidate, juce::Random& random)
    {
        // Cleared before the chance is tried, so a morph left in the snapshot from earlier does
        // not survive when the chance fails.
        for (const auto& rule : strikeMorph)
            candidate.values[rule.row] = 0.0f;

        if (! chanceTaken (morphPercent, random))
            return;

        // applyTone is given both values and shape, so it works on a copy; only the copy's
        // spectrum B is brought back.
        PatchSnapshot target = candidate;
        applyTone (target.values, target.shape, random.nextInt (toneNames().size()));
        std::copy (std::begin (target.shape.barsB), std::end (target.shape.barsB), std::begin (candidate.shape.barsB));
        drawRows (candidate, strikeMorph, random);
    }

    float drawDetune (int character, juce::Random& random)
    {
        if (! chanceTaken (detunePercent[columnOf (character)], random))
            return 0.0f;

        // One choice more than there are intervals: with six, 0 to 5 pick an interval and 6 falls
        // through to the fine offset, each one time in seven.
        const auto choice = (size_t) random.nextInt ((int) detuneIntervals.size() + 1);
        if (choice < detuneIntervals.size())
            return detuneIntervals[choice];

        return std::round (drawValue (detuneFine, 0.0f, random));
    }

    void drawGlide (PatchSnapshot& candidate, int character, juce::Random& random)
    {
        auto& values = candidate.values;
        // No glide is the default. glideTime is left alone here and keeps its old value unless a
        // glide is drawn.
        values[Row::glide] = 0.0f;
        values[Row::glideHold] = 0.0f;

        if (! chanceTaken (glidePercent[columnOf (character)], random))
            return;

        // The drawn size is positive, so the sign sets the direction: Bass always starts below the
        // note, while the others go either way with equal chance.
        if (character == Character::bass)
            values[Row::glide] = -std::round (drawValue (bassGlide, 0.0f, random));
        else
            values[Row::glide] = std::round (drawValue (otherGlide, 0.0f, random)) * (random.nextBool() ? 1.0f : -1.0f);

        values[Row::glideTime] = drawValue (glideTime, values[Row::glideTime], random);
        values[Row::glideHold] = drawValue (glideHold, 0.0f, random);
    }
} // namespace

int32_t groupBitOfRow (int row)
{
    const char* group = paramSpecs[row].group;

    if (std::strcmp (group, "strike") == 0)
        return Group::strike;
    if (std::strcmp (group, "string") == 0)
        return Group::string;
    if (std::strcmp (group, "motion") == 0)
        return Group::motion;
    if (std::strcmp (group, "env") == 0 || std::strcmp (group, "filter") == 0)
        return Group::shape;
    // The fallback: a row whose group name matches none of the above counts as effects.
    return Group::effects;
}

// Keep and value use no random number, the other kinds use one. A logUniform law needs two nonzero
// bounds of the same sign: L (30, 200) at r = 0.5 gives 30 x 6.67^0.5, about 77, where a uniform
// draw would give 115.
float drawValue (const Law& law, float current, juce::Random& random)
{
    switch (law.kind)
    {
        case Law::Kind::keep: return current;
        case Law::Kind::value: return law.a;
        case Law::Kind::uniform: return law.a + (law.b - law.a) * random.nextFloat();
        case Law::Kind::logUniform: return law.a * std::pow (law.b / law.a, random.nextFloat());
        case Law::Kind::pick: return law.choices[(size_t) random.nextInt (law.numChoices)];
    }

    return current;
}

// Later chances are tried only after earlier ones fail, so their percentages apply to what
// remains: 50% then 20% gives shares of 50%, 10% and 40% for `otherwise`.
float drawValue (const Draw& draw, float current, juce::Random& random)
{
    for (int i = 0; i < draw.numChances; ++i)
        if (chanceTaken (draw.chances[(size_t) i].percent, random))
            return drawValue (draw.chances[(size_t) i].law, current, random);

    return drawValue (draw.otherwise, current, random);
}

void drawStrike (PatchSnapshot& candidate, int character, juce::Random& random)
{
    // The tone first: the stretch draw may keep the stretch it brings.
    drawTone (candidate, character, random);
    drawRows (candidate, strikeByCharacter, character, random);

    // When the chance fails, the formant rows stay as the tone left them.
    if (chanceTaken (formantPercent, random))
        drawRows (candidate, strikeFormant, random);

    // Must follow the tone, because a drawn spectrum copies A over B and would erase the morph
    // target.
    drawMorph (candidate, random);
    candidate.values[Row::detune] = drawDetune (character, random);
    drawRows (candidate, strikeForAll, random);
}

void drawCustomSpectrum (PatchSnapshot& candidate, juce::Random& random)
{
    auto& values = candidate.values;
    auto& bars = candidate.shape.barsA;
    // The cast drops the fraction, and the cap leaves at least the last bar at zero.
    const int count = std::min (numBars - 1, (int) drawValue (customSpectrum.count, 0.0f, random));
    const float slope = drawValue (customSpectrum.exponent, 0.0f, random);

    for (int n = 1; n <= numBars; ++n)
    {
        float bar = 0.0f;
        // With n = 4, a slope of 1 and r = 0.5 this is 0.25 x 0.33 = 0.082, stored as 0.08. Only
        // bars up to `count` use a random number.
        if (n <= count)
            bar = std::round (std::pow ((float) n, -slope) * std::pow (random.nextFloat(), customSpectrum.barShape)
                              * 100.0f) / 100.0f;
        bars[n - 1] = bar;
    }

    // Raised before the copy, so both spectra share the floor: a first bar of 0.31 becomes 0.5 in
    // A and B.
    bars[0] = std::max (bars[0], customSpectrum.firstBarFloor);
    std::copy (std::begin (bars), std::end (bars), std::begin (candidate.shape.barsB));

    values[Row::partials] = (float) count;
    values[Row::sieve] = drawValue (customSpectrum.sieve, values[Row::sieve], random);
    values[Row::seed] = std::round (drawValue (customSpectrum.seed, values[Row::seed], random));
    // Resets what an earlier tone may have set. In drawStrike, a stretch draw that keeps its value
    // then keeps this 0.
    values[Row::oddEven] = 0.0f;
    values[Row::stretch] = 0.0f;
    values[Row::fGain] = 0.0f;
    candidate.tone = -1;
}

void drawString (PatchSnapshot& candidate, int character, juce::Random& random)
{
    auto& values = candidate.values;
    drawRows (candidate, stringByCharacter, character, random);
    // Reads the edge that stringByCharacter has just drawn, so it cannot move above that call. An
    // edge of exactly 0.3 takes the lower law.
    values[Row::bite] = drawValue (values[Row::edge] > biteEdge ? biteAboveEdge : biteBelowEdge, values[Row::bite],
                                   random);
    drawRows (candidate, stringForAll, random);
    drawGlide (candidate, character, random);
}

void drawMotion (PatchSnapshot& candidate, int character, juce::Random& random)
{
    // Spread and couple are drawn even when the line count comes out as 1; applyPostRules zeroes
    // them then.
    drawRows (candidate, motionByCharacter, character, random);
}

void drawShape (PatchSnapshot& candidate, int character, juce::Random& random)
{
    drawRows (candidate, shapeByCharacter, character, random);
    drawRows (candidate, shapeForAll, random);
}

void drawEffects (PatchSnapshot& candidate, int character, juce::Random& random)
{
    drawRows (candidate, effectsByCharacter, character, random);
    drawRows (candidate, effectsForAll, random);
}

void varySound (PatchSnapshot& candidate, int32_t mask, juce::Random& random)
{
    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        if (spec.integer || row == Row::level || row == Row::master || (mask & groupBitOfRow (row)) == 0)
            continue;

        float& v = candidate.values[row];
        // The row's position in its range, from 0 to 1, so one step size suits all units. On a log
        // row from 20 to 20000, a value of 200 sits at 1/3, and a step of +0.06 takes it to about
        // 303.
        float t = spec.logSkew ? std::log (v / spec.min) / std::log (spec.max / spec.min)
                               : (v - spec.min) / (spec.max - spec.min);

        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        const float r3 = random.nextFloat();
        // The sum of three uniform numbers gathers around 1.5, so small steps are likelier than
        // large ones: 0.9, 0.8 and 0.7 give 0.12 x 0.9 = 0.108.
        t += varyStep * ((r1 + r2) + r3 - 1.5f);
        // A step past either end stops at that end rather than reflecting back.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);

        v = spec.logSkew ? spec.min * std::pow (spec.max / spec.min, t) : spec.min + t * (spec.max - spec.min);
    }
}

void applyPostRules (PatchSnapshot& candidate, int character, juce::Random& random)
{
    auto& values = candidate.values;

    // Rounded before the test, so 1.4 counts as one line and loses its spread and coupling.
    values[Row::lines] = std::round (values[Row::lines]);
    if (values[Row::lines] <= 1.0f)
    {
        values[Row::lines] = 1.0f;
        values[Row::spread] = 0.0f;
        values[Row::couple] = 0.0f;
    }

    // The bowed characters' own tables start vS at 0.3 or higher, so this acts on sustains that
    // were kept or varied rather than freshly drawn.
    if (values[Row::bow] > bowedThreshold && values[Row::vS] < bowedSustainFloor && character != Character::pluck
        && character != Character::bell)
        values[Row::vS] = drawValue (bowedSustain, values[Row::vS], random);

    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        float& v = values[row];
        // The finite test comes first because clamp would let a NaN through. Rounding after the
        // clamp stays in range as long as an integer row has whole bounds.
        v = std::isfinite (v) ? std::clamp (v, spec.min, spec.max) : spec.def;
        if (spec.integer)
            v = std::round (v);
    }
}

} // namespace Lro
