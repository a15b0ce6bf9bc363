#pragma once

#include "engine/text/ParamTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The sound designers' tables from which the randomiser draws candidate sounds, kept as data: each
// group has one table of draws by character and one of draws shared by every character. The
// generators in CandidateGenerators read them; nothing else about a draw lives in code.
namespace Lro
{

// The randomiser's targets, by position in characterNames.
namespace Character
{
    enum : int { any = 0, pluck, bowed, pad, bell, bass, lead, wild };
}

constexpr int numCharacters = 8;
constexpr int numDrawnCharacters = 7; // Pluck to Wild: the columns of every table below

// How one value is drawn from r, a uniform float in [0, 1).
struct Law
{
    enum class Kind : uint8_t
    {
        keep,       // the value the row already holds
        value,      // a
        uniform,    // a + (b - a) r
        logUniform, // a (b / a)^r
        pick        // one of the choices, each equally likely (a choice listed twice is twice as likely)
    };

    static constexpr int maxChoices = 8;

    Kind kind = Kind::keep;
    float a = 0.0f;
    float b = 0.0f;
    std::array<float, maxChoices> choices {};
    int32_t numChoices = 0;
};

// A law taken with a chance, or a law taken always. The chances are tried in order, each with a
// fresh r, and the first whose r lies below its percentage decides; with none, `otherwise` does.
struct Draw
{
    struct Chance
    {
        float percent = 0.0f;
        Law law;
    };

    static constexpr int maxChances = 2;

    constexpr Draw() = default;
    constexpr Draw (const Law& always) : otherwise (always) {} // NOLINT: a law reads as a draw

    std::array<Chance, maxChances> chances {};
    int32_t numChances = 0;
    Law otherwise;
};

// One parameter row drawn differently for each character (columns Pluck to Wild).
struct CharacterDraw
{
    int32_t row;
    std::array<Draw, numDrawnCharacters> byCharacter;
};

// One parameter row drawn the same way for every character.
struct RowDraw
{
    int32_t row;
    Draw draw;
};

// The notation of the tables: U(a, b), L(a, b), a fixed value, Pick{...}, "p%: X else Y".
namespace DrawNotation
{
    constexpr Law keep() { return {}; }
    constexpr Law value (float v) { return { Law::Kind::value, v, 0.0f, {}, 0 }; }
    constexpr Law U (float a, float b) { return { Law::Kind::uniform, a, b, {}, 0 }; }
    constexpr Law L (float a, float b) { return { Law::Kind::logUniform, a, b, {}, 0 }; }

    template <size_t N>
    constexpr Law pick (const float (&entries)[N])
    {
        static_assert (N > 0 && N <= (size_t) Law::maxChoices, "a pick lists one to eight entries");
        Law law { Law::Kind::pick, 0.0f, 0.0f, {}, (int32_t) N };
        for (size_t i = 0; i < N; ++i)
            law.choices[i] = entries[i];
        return law;
    }

    constexpr Draw chance (float percent, const Law& then, const Draw& otherwise)
    {
        Draw draw = otherwise;
        for (int i = draw.numChances; i > 0; --i)
            draw.chances[(size_t) i] = draw.chances[(size_t) i - 1];
        draw.chances[0] = { percent, then };
        ++draw.numChances;
        return draw;
    }
} // namespace DrawNotation

// A tone list of the Strike group: tone names, or "custom" for a drawn spectrum.
struct ToneChoices
{
    std::array<const char*, 6> names;
    int32_t count;
};

constexpr const char* customSpectrumChoice = "custom";

// ---- Strike (rows 0-25 and the spectra) ----
extern const std::array<ToneChoices, numDrawnCharacters> strikeTones;
extern const std::array<CharacterDraw, 7> strikeByCharacter;  // tilt, stretch, track, noise, attack, decay, bow
extern const std::array<RowDraw, 7> strikeForAll;             // otPitch, curveDepth, velPitch, otLevel, velLevel, direct, dethump

// The formant rows change together or not at all.
constexpr float formantPercent = 35.0f;
extern const std::array<RowDraw, 3> strikeFormant;            // fGain, fFreq, fWidth

// With this chance spectrum B takes a random tone's bars and the morph rows these draws; else all 0.
constexpr float morphPercent = 30.0f;
extern const std::array<RowDraw, 3> strikeMorph;              // morph, morphTime, velMorph

// Detune, with a chance by character: one of the intervals or a fine offset round (U(-40, 40)).
extern const std::array<float, numDrawnCharacters> detunePercent;
extern const std::array<float, 6> detuneIntervals;
extern const Law detuneFine;

// A drawn spectrum.
struct CustomSpectrumDraws
{
    Law count;          // integer part: 8 to 31 partials
    Law exponent;       // bar n = round (n^-p r^1.6 x 100) / 100
    float barShape;     // the 1.6 above
    float firstBarFloor;
    Law sieve;
    Law seed;           // rounded
};
extern const CustomSpectrumDraws customSpectrum;

// ---- String (rows 33-53; bendRange keeps its value) ----
extern const std::array<CharacterDraw, 6> stringByCharacter;  // t60, damp, edge, vibDepth, lfoAAmt, lfoBAmt
extern const std::array<RowDraw, 11> stringForAll;            // tunnel, tune2-4, move2-4, lfoARate, lfoBRate, vibRate, vibDelay

// Bite follows the newly drawn edge.
constexpr float biteEdge = 0.3f;
extern const Law biteAboveEdge;
extern const Law biteBelowEdge;

// Glide, with a chance by character: a Bass note scoops up from round (bassGlide) cents below, the
// others from round (otherGlide) cents below or above.
extern const std::array<float, numDrawnCharacters> glidePercent;
extern const Law bassGlide;
extern const Law otherGlide;
extern const Draw glideTime;
extern const Draw glideHold;

// ---- Motion (rows 26-32) ----
extern const std::array<CharacterDraw, 7> motionByCharacter;  // lines, spread, lineWidth, couple, swirl, drift, driftRate

// ---- Shape (rows 55-69; level is set by the job) ----
extern const std::array<CharacterDraw, 7> shapeByCharacter;   // vA, vD, vS, vR, mA, cutoff, res
extern const std::array<RowDraw, 8> shapeForAll;              // mD, mS, mR, keyTrack, filterCurveDepth, envAmt, velAmt, volVel

// ---- Effects (rows 71-78; master keeps its value) ----
extern const std::array<CharacterDraw, 4> effectsByCharacter; // chorusMix, size, tailShift, mix
extern const std::array<RowDraw, 4> effectsForAll;            // chorusDepth, chorusRate, rdamp, width

// ---- Rules every candidate passes ----
// A bowed sound (bow above the threshold) with a sustain below the floor gets a sustain from
// bowedSustain, except for Pluck and Bell, which may die away.
constexpr float bowedThreshold = 0.05f;
constexpr float bowedSustainFloor = 0.3f;
extern const Law bowedSustain;

// Vary moves a row's position in its range by varyStep x (r1 + r2 + r3 - 1.5): at most 0.18 either way.
constexpr float varyStep = 0.12f;

} // namespace Lro
